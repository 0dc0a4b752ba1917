// The JSON Lines protocol: one request object per line, one answer object per line.
//
// The requests and their answers are described in docs/json-protocol.md. A line that is
// not a request answers {"bad_request":REASON} and leaves the instance untouched; a call
// that fails answers {"failed":KIND,...,"reason":REASON} and the instance goes on.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/calculator.hpp"
#include "cli/input_lines.hpp"

namespace vandrelcalc::cli {

// How much a JSON host keeps prepared at once: a prepare past either bound answers a
// failed line, and a release frees its share. A prepared expression takes about 0.7 KB
// and up to 20 times its text (docs/json-protocol.md has the figures), so the defaults
// keep the worst case near 240 MB.
struct PreparedBound {
  std::size_t count = 100'000;         // ~70 MB of short texts
  std::size_t text_bytes = 8'388'608;  // 8 MiB of texts, UTF-8 as sent: ~170 MB at most
};

// How much a JSON host keeps bound at once: each bound variable is charged its name as
// sent and a fixed share for its handle; a bind past the bound answers a failed line, and
// an unbind frees its share.
struct BindingBound {
  std::size_t bytes = 4'194'304;  // 4 MiB: ~40,000 short names, ~6 MB of memory
};

// One JSON Lines conversation with one calculator, and what it keeps between lines.
class JsonHost {
 public:
  explicit JsonHost(Calculator& calc, PreparedBound bound = {}, BindingBound bindings = {});
  ~JsonHost();
  JsonHost(const JsonHost&) = delete;
  JsonHost& operator=(const JsonHost&) = delete;

  // The answer to one request line, as one line of JSON without its line end; nullopt
  // for a blank line, which is skipped. Never throws, whatever the line holds.
  std::optional<std::string> AnswerLine(std::string_view line);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Answers every line of in on out, flushing each answer at once; a line too large to hold
// in memory answers {"bad_request":"line too large"}. Returns 0; 2 after a read error,
// which gets a note on err, and at once when an answer cannot be written.
int RunJsonMode(InputLines& in, std::ostream& out, std::ostream& err, JsonHost& host);

}  // namespace vandrelcalc::cli
