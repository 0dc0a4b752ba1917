// Fuzz target: the JSON Lines reader of the command-line host. Each input line goes to one
// instance served through the control shell; every answer must be one JSON object on one
// line, of a shape the protocol knows, with a consistent error state; a failed one says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/calculator.hpp"
#include "cli/json_protocol.hpp"
#include "invariants.hpp"

namespace vandrelcalc::fuzz {
namespace {

// A missing member or a wrong type makes at() or get() throw, and nothing here catches it, so the
// run stops on that as well. The number -1 goes with false, 0 to 9 with true.
void CheckErrorState(const nlohmann::json& answer) {
  const auto number = answer.at("error_number").get<int>();
  const bool captured = answer.at("error_captured").get<bool>();
  Require(number >= -1 && number <= 9, "error_number outside -1..9");
  Require(captured == (number != -1), "error_captured disagrees with error_number");
}

void CheckAnswer(const std::string& answer, std::string_view request) {
  Require(answer.find('\n') == std::string::npos, "an answer spans several lines");
  const nlohmann::json json = nlohmann::json::parse(answer, nullptr, false);
  Require(json.is_object(), "an answer is not a JSON object");
  if (json.contains("result") && !json.contains("exp")) {
    // A named formula's value: its text and number, and an error's number when it failed.
    Require(json.at("result").is_string() && json.at("numerical").is_number(),
            "a formula's value without its text or number");
    if (json.contains("error_number")) {
      const auto number = json.at("error_number").get<int>();
      Require(number >= 0 && number <= 9, "a formula's error_number outside 0..9");
    }
  } else if (json.contains("result")) {
    CheckErrorState(json);
    // An eval's Exp is its input folded and cut; a prepared one's (run) was sent earlier.
    const nlohmann::json request_json = nlohmann::json::parse(request, nullptr, false);
    const std::string exp = json.at("exp").get<std::string>();
    if (request_json.contains("exp") && request_json.value("op", "") == "eval") {
      const std::string sent = request_json.at("exp").get<std::string>();
      Require(Utf8ToUtf16(exp).size() <= Utf8ToUtf16(sent).size(),
              "Exp grew longer than the input");
    }
  } else if (json.contains("failed")) {
    // Only a failed evaluation tells the state it left.
    if (json.contains("exp")) CheckErrorState(json);
    const std::string kind = json.at("failed").get<std::string>();
    Require(kind == "overflow" || kind == "invalid" || kind == "cycle" || kind == "cancelled",
            "an unknown failure kind");
    Require(!json.at("reason").get<std::string>().empty(), "a failed answer without a reason");
    if (kind == "cycle") {
      const nlohmann::json& cycle = json.at("cycle");
      Require(cycle.size() >= 2 && cycle.front() == cycle.back(), "a cycle that does not close");
    }
  } else if (json.contains("reads")) {
    for (const char* kind : {"reads", "assigns", "functions", "constants"}) {
      Require(json.at(kind).size() == json.at("spans").at(kind).size(),
              "the names and their spans differ in number");
    }
  } else if (json.contains("prepared")) {
    // A prepare with inputs names them as the variables keep them: lower case, never empty.
    if (json.contains("inputs")) {
      Require(json.at("inputs").is_array(), "a prepare's inputs are not an array");
      for (const nlohmann::json& name : json.at("inputs")) {
        Require(name.is_string() && !name.get<std::string>().empty(),
                "a prepare's input is not a name");
      }
    }
  } else if (json.contains("width")) {
    Require(json.at("width") == 660 && json.at("height") == 660, "the control is not 660 x 660");
  } else if (json.contains("numerical")) {
    CheckErrorState(json);
  } else {
    Require(json.contains("ok") || json.contains("value") || json.contains("store") ||
                json.contains("caption") || json.contains("prepared") ||
                json.contains("bound") || json.contains("defs") || json.contains("bad_request"),
            "an answer of unknown shape");
  }
}

}  // namespace
}  // namespace vandrelcalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vandrelcalc;
  const std::string_view input{reinterpret_cast<const char*>(data), size};
  cli::Calculator calc;
  // A small bound, so that inputs reach it and releases free it.
  cli::JsonHost host{calc, {.count = 4, .text_bytes = 256}};
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    const auto answer = host.AnswerLine(line);
    if (answer) fuzz::CheckAnswer(*answer, line);
    start = end + 1;
  }
  return 0;
}
