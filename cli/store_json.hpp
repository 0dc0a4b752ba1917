// Property stores as JSON objects, the form both the JSON Lines protocol and the --form
// file use: a Boolean as true or false, a text as a string, a number as a number.
#pragma once

#include <optional>
#include <string>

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

}  // namespace vandrelcalc::cli
