// Command-line options of vandrelcalc, and the texts of --help and --version.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrelcalc::cli {

struct Options {
  bool help = false;
  bool version = false;
  bool json = false;
  bool show_error_box = true;  // --no-error-box clears it
  bool history = true;         // --no-history clears it
  bool extras = false;         // --extras: the extra functions on the instance
  bool strict = false;         // --strict: strict names on the instance
  // --explain-errors: true, --quiet-errors: false; unset: when standard error is a terminal.
  std::optional<bool> explain_errors;
  // --ans: true, --no-ans: false; unset: ans is offered at the prompt only.
  std::optional<bool> ans;
  std::optional<std::string> caption;  // --caption TEXT
  std::optional<std::string> form;     // --form FILE: where the two settings are kept
  // --max-prepared COUNT,BYTES: how much the --json host keeps prepared at once.
  std::optional<std::pair<std::size_t, std::size_t>> max_prepared;
  std::vector<std::string_view> expressions;  // views into the argument vector
};

struct ParsedArguments {
  Options options;
  std::string error;  // empty when the arguments were understood
};

// Reads the arguments after the program name. "--" ends the options; "-" followed by
// anything but a known short option is an expression (a negative number), so
// `vandrelcalc -5+1` works.
ParsedArguments ParseArguments(std::span<const char* const> arguments);

std::string_view UsageText();
std::string VersionText();

}  // namespace vandrelcalc::cli
