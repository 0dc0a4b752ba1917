// Property stores to and from JSON objects.
#include "cli/store_json.hpp"

#include <cmath>

namespace vandrelcalc::cli {

// Old contents go first, so after a refusal the store holds just the members before the refused
// one; nlohmann::json walks them sorted by name, not as written.
std::optional<std::string> ReadStoreJson(const nlohmann::json& object, PropertyStore& store) {
  store.clear();
  store.reserve(object.size());
  for (const auto& [name, value] : object.items()) {
    if (value.is_boolean()) {
      store.emplace_back(name, value.get<bool>());
    } else if (value.is_number()) {
      // Integers land here too and become doubles: 9007199254740993 reads as 9007199254740992.
      store.emplace_back(name, value.get<double>());
    } else if (value.is_string()) {
      store.emplace_back(name, value.get<std::string>());
    } else {
      return "store value " + name + " must be a Boolean, a number or a string";
    }
  }
  return std::nullopt;
}

nlohmann::ordered_json StoreToJson(const PropertyStore& store) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [name, value] : store) {
    // Appends a null member for a new name; a repeated name would reuse its slot, so the last
    // value wins.
    nlohmann::ordered_json& slot = object[name];
    if (const bool* flag = std::get_if<bool>(&value)) {
      slot = *flag;
    } else if (const double* number = std::get_if<double>(&value)) {
      slot = JsonNumber(*number);
    } else {
      slot = std::get<std::string>(value);
    }
  }
  return object;
}

nlohmann::ordered_json JsonNumber(double value) {
  // nullptr becomes JSON null, which ReadStoreJson refuses as a store value.
  if (!std::isfinite(value)) return nullptr;
  return value;
}

}  // namespace vandrelcalc::cli
