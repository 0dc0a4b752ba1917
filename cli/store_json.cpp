// Property stores to and from JSON objects, and the members of an object's text set in
// place.
#include "cli/store_json.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace vandrelcalc::cli {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";  // the parser skips one too
constexpr std::size_t NOT_FOUND = std::string_view::npos;
// Members given to an empty object are laid out as a new --form file is written.
constexpr int EMPTY_OBJECT_INDENT = 2;

// The store value a JSON value stands for; nullopt for null, an object or an array.
std::optional<PropertyValue> StoreValue(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

nlohmann::ordered_json ValueToJson(const PropertyValue& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  if (const double* number = std::get_if<double>(&value)) return JsonNumber(*number);
  return std::get<std::string>(value);
}

// JSON on one line, its text as UTF-8 (not \u escapes), as the form file writes it.
std::string Compact(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

// Whether the JSON text of a value stands for value: such a member keeps its text.
bool HoldsValue(std::string_view json, const PropertyValue& value) {
  try {
    return StoreValue(nlohmann::json::parse(json)) == value;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

// The scanner below walks text that the parser has taken already; it only finds where
// things are, and gives up (NOT_FOUND) rather than guess at anything else.

constexpr bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t SkipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && IsJsonSpace(text[at])) ++at;
  return at;
}

// Expects: text[at] is a string's opening quote. Returns the index past its closing one.
std::size_t SkipString(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;  // the escaped character, a quote or a backslash among them, closes nothing
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return NOT_FOUND;
}

// Returns the index past the value at text[at]: a string, an object or an array to its
// matching bracket (brackets in strings not counted), or a literal or number to the next
// delimiter.
std::size_t SkipValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) return NOT_FOUND;
  if (text[at] == '"') return SkipString(text, at);
  if (text[at] == '{' || text[at] == '[') {
    std::size_t depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        at = SkipString(text, at);
        if (at == NOT_FOUND) return NOT_FOUND;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return at + 1;
      }
      ++at;
    }
    return NOT_FOUND;
  }
  const std::size_t begin = at;
  while (at < text.size() && !IsJsonSpace(text[at]) && text[at] != ',' && text[at] != '}' &&
         text[at] != ']') {
    ++at;
  }
  return at == begin ? NOT_FOUND : at;
}

// A top-level member of an object's text, as offsets into that text:
//   {lead "key" colon value, ...}
struct MemberSpan {
  std::string name;
  std::size_t lead = 0;  // past the '{' or ',' before it: the space that sets it apart
  std::size_t key_begin = 0;
  std::size_t key_end = 0;
  std::size_t value_begin = 0;
  std::size_t value_end = 0;
};

struct ObjectSpans {
  std::size_t open = 0;   // at the '{'
  std::size_t close = 0;  // at the '}'
  std::vector<MemberSpan> members;
};

// object -> [byte-order mark] space "{" space [member {"," space member}] "}" space
// member -> string space ":" space value space
std::optional<ObjectSpans> ScanObject(std::string_view text) {
  std::size_t at = SkipSpace(text, text.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0);
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  ObjectSpans object;
  object.open = at;
  std::size_t lead = at + 1;
  at = SkipSpace(text, lead);
  while (at < text.size() && text[at] != '}') {
    MemberSpan member;
    member.lead = lead;
    member.key_begin = at;
    if (text[at] != '"') return std::nullopt;
    member.key_end = SkipString(text, at);
    if (member.key_end == NOT_FOUND) return std::nullopt;
    try {  // the parser reads the name's escapes
      member.name =
          nlohmann::json::parse(text.substr(member.key_begin, member.key_end - member.key_begin))
              .get<std::string>();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
    at = SkipSpace(text, member.key_end);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    member.value_begin = SkipSpace(text, at + 1);
    member.value_end = SkipValue(text, member.value_begin);
    if (member.value_end == NOT_FOUND) return std::nullopt;
    at = SkipSpace(text, member.value_end);
    object.members.push_back(std::move(member));
    if (at < text.size() && text[at] == ',') {
      lead = at + 1;
      at = SkipSpace(text, lead);
      if (at < text.size() && text[at] == '}') return std::nullopt;  // no member after it
    } else if (at >= text.size() || text[at] != '}') {
      return std::nullopt;
    }
  }
  if (at >= text.size()) return std::nullopt;
  object.close = at;
  if (SkipSpace(text, at + 1) != text.size()) return std::nullopt;
  return object;
}

// A piece of the new text: text[begin, end) replaced by replacement.
struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string replacement;
};

}  // namespace

std::optional<std::string> ReadStoreJson(const nlohmann::json& object, PropertyStore& store) {
  store.clear();
  store.reserve(object.size());
  for (const auto& [name, value] : object.items()) {
    auto stored = StoreValue(value);
    if (!stored) return "store value " + name + " must be a Boolean, a number or a string";
    store.emplace_back(name, std::move(*stored));
  }
  return std::nullopt;
}

nlohmann::ordered_json StoreToJson(const PropertyStore& store) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& [name, value] : store) object[name] = ValueToJson(value);
  return object;
}

nlohmann::ordered_json JsonNumber(double value) {
  // nullptr becomes JSON null, which ReadStoreJson refuses as a store value.
  if (!std::isfinite(value)) return nullptr;
  return value;
}

std::optional<std::string> SetStoreJsonMembers(std::string_view text, const PropertyStore& store) {
  const std::optional<ObjectSpans> object = ScanObject(text);
  if (!object) return std::nullopt;
  std::vector<Edit> edits;
  PropertyStore missing;
  for (const auto& entry : store) {
    bool found = false;
    for (const MemberSpan& member : object->members) {
      if (member.name != entry.first) continue;
      found = true;
      const std::string_view value =
          text.substr(member.value_begin, member.value_end - member.value_begin);
      if (!HoldsValue(value, entry.second)) {
        edits.push_back({member.value_begin, member.value_end, Compact(ValueToJson(entry.second))});
      }
    }
    if (!found) missing.push_back(entry);
  }
  if (!missing.empty() && object->members.empty()) {
    edits.push_back({object->open, object->close + 1,
                     StoreToJson(missing).dump(EMPTY_OBJECT_INDENT, ' ', false,
                                               nlohmann::ordered_json::error_handler_t::strict)});
  } else if (!missing.empty()) {
    const MemberSpan& last = object->members.back();
    const std::string_view lead = text.substr(last.lead, last.key_begin - last.lead);
    const std::string_view colon = text.substr(last.key_end, last.value_begin - last.key_end);
    std::string added;
    for (const auto& [name, value] : missing) {
      added.append(",").append(lead).append(Compact(name)).append(colon);
      added += Compact(ValueToJson(value));
    }
    edits.push_back({last.value_end, last.value_end, std::move(added)});
  }
  // Into the text's order: the edits never overlap, as the members do not.
  std::ranges::sort(edits, {}, &Edit::begin);
  std::string edited;
  std::size_t kept = 0;
  for (const Edit& edit : edits) {
    edited.append(text.substr(kept, edit.begin - kept)).append(edit.replacement);
    kept = edit.end;
  }
  edited.append(text.substr(kept));
  return edited;
}

}  // namespace vandrelcalc::cli
