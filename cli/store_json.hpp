// Property stores as JSON objects, the form both the JSON Lines protocol and the --form
// file use: a Boolean as true or false, a text as a string, a number as a number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/calculator.hpp"

namespace vandrelcalc::cli {

// Reads the members of object into store. A member that no store value can hold (null, an
// object or an array) leaves store unfinished and comes back as the reason.
std::optional<std::string> ReadStoreJson(const nlohmann::json& object, PropertyStore& store);

// The store as a JSON object, its members in the store's order.
nlohmann::ordered_json StoreToJson(const PropertyStore& store);

// A double as a JSON number that reads back to the same double; null stands for a value
// that JSON has no number for (infinities, NaN).
nlohmann::ordered_json JsonNumber(double value);

// The JSON text of an object with store's values set in it, every other byte kept as
// written: a member named in store whose value differs gets store's value in its place
// (each member of that name, should the name come twice), and a name the object lacks is
// added after its last member, laid out as that member is. Other members keep their
// text, numbers' digits and order included. Expects: text is one JSON object, as the
// parser takes it (valid UTF-8, a byte-order mark allowed); nullopt when it is not one.
// Throws nlohmann::json::type_error for a text value that is not UTF-8.
std::optional<std::string> SetStoreJsonMembers(std::string_view text, const PropertyStore& store);

}  // namespace vandrelcalc::cli
