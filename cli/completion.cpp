// Completion at the prompt: prefix matches over the commands, functions, host names and
// variables.
#include "cli/completion.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "vandrelcalc/language.hpp"

namespace vandrelcalc::cli {
namespace {

// The built-in function names and aliases, in alphabetical order.
const std::vector<std::string_view>& SortedFunctionNames() {
  // Built on the first call and kept for the life of the program, because FunctionNames hands out
  // a span into this vector; changing it later could leave such a span dangling.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> sorted;
    for (const BuiltInFunction& function : BuiltInFunctions()) sorted.push_back(function.name);
    std::ranges::sort(sorted);
    return sorted;
  }();
  return names;
}

constexpr std::string_view BLANKS = " \t";
constexpr std::string_view GET_COMMAND = ":get";

// The size test comes first because std::equal reads prefix.size() characters of text without a
// bound of its own. An empty prefix matches every text.
bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // std::tolower is undefined for negative values, which a non-ASCII byte has where char
           // is signed, hence the casts.
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// Appends to what earlier calls found, keeping the order of words. A template, since the lists
// hold either std::string_view or std::string.
template <typename Words>
void AddMatches(std::vector<std::string>& matches, const Words& words, std::string_view word) {
  for (const auto& candidate : words) {
    const std::string_view text{candidate};
    // The prefix test ignores case but the repeat test does not: "Abs" and "abs" would both be
    // kept.
    if (StartsIgnoringCase(text, word) && std::ranges::find(matches, text) == matches.end()) {
      matches.emplace_back(text);
    }
  }
}

}  // namespace

std::span<const std::string_view> FunctionNames() { return SortedFunctionNames(); }

std::vector<std::string> Completions(std::string_view line_before, std::string_view word,
                                     std::span<const std::string_view> commands,
                                     std::span<const std::string> variables,
                                     std::span<const std::string> host_names) {
  // Leading blanks don't count: with "  :get " before the word, before becomes ":get " and the
  // command is still recognised.
  const std::size_t first = line_before.find_first_not_of(BLANKS);
  const std::string_view before =
      first == std::string_view::npos ? std::string_view{} : line_before.substr(first);
  std::vector<std::string> matches;
  if (before.empty() && word.starts_with(':')) {
    AddMatches(matches, commands, word);
  } else if (before.starts_with(':')) {
    // A command's argument: only :get takes one, a variable's name.
    const std::string_view command = before.substr(0, before.find_first_of(BLANKS));
    if (command == GET_COMMAND) AddMatches(matches, variables, word);
  } else {
    // The order of the calls is the order of the result, and a name found in an earlier list is
    // not added again from a later one.
    AddMatches(matches, SortedFunctionNames(), word);
    AddMatches(matches, host_names, word);
    AddMatches(matches, variables, word);
  }
  return matches;
}

}  // namespace vandrelcalc::cli
