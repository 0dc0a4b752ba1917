// New variables at the prompt: a name is assigned where it stands before a single "=".
#include "cli/new_variables.hpp"

#include <algorithm>
#include <cctype>

namespace vandrelcalc::cli {
namespace {

// The characters a name holds; every other ends it (symbols, spaces, TABs). Bytes of
// characters beyond ASCII count as a name's: a name is never cut inside one.
bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte) != 0 || c == '_' || c == '.';
}

bool SameIgnoringCase(std::string_view text, std::string_view name) {
  return std::ranges::equal(text, name, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == static_cast<unsigned char>(y);
  });
}

// Whether `name` stands somewhere in exp as a whole name directly before "=" (spaces and
// TABs between), and that "=" is no "==".
bool AssignedIn(std::string_view exp, std::string_view name) {
  for (std::size_t at = 0; at + name.size() <= exp.size(); ++at) {
    if (at > 0 && IsNameByte(exp[at - 1])) continue;
    if (!SameIgnoringCase(exp.substr(at, name.size()), name)) continue;
    std::size_t after = at + name.size();
    if (after < exp.size() && IsNameByte(exp[after])) continue;
    while (after < exp.size() && (exp[after] == ' ' || exp[after] == '\t')) ++after;
    if (after < exp.size() && exp[after] == '=' &&
        (after + 1 == exp.size() || exp[after + 1] != '=')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> CreatedByReading(std::string_view exp,
                                          std::span<const std::string> created) {
  std::vector<std::string> read;
  for (const std::string& name : created) {
    if (!AssignedIn(exp, name)) read.push_back(name);
  }
  return read;
}

}  // namespace vandrelcalc::cli
