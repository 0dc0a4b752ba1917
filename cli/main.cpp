// vandrelcalc: the command-line host. Picks the mode from the arguments and standard input.
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <span>

#include "cli/console.hpp"
#include "cli/calculator.hpp"
#include "cli/descriptor_output.hpp"
#include "cli/ending_signals.hpp"
#include "cli/exit_status.hpp"
#include "cli/history_file.hpp"
#include "cli/input_lines.hpp"
#include "cli/json_protocol.hpp"
#include "cli/kept_form.hpp"
#include "cli/line_mode.hpp"
#include "cli/line_source.hpp"
#include "cli/options.hpp"
#include "cli/repl.hpp"

namespace {

// Whether two descriptors reach the same file (or pipe): then their order matters.
bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return true;  // unsure: keep the order
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int RunMode(const vandrelcalc::cli::Options& options, vandrelcalc::cli::Calculator& calc) {
  using namespace vandrelcalc::cli;
  InputLines input{STDIN_FILENO};
  if (options.json) {
    PreparedBound bound;
    if (options.max_prepared) bound = {options.max_prepared->first, options.max_prepared->second};
    JsonHost host{calc, bound};
    return RunJsonMode(input, std::cout, std::cerr, host);
  }

  const bool interactive_out = isatty(STDOUT_FILENO) == 1;
  const bool interleave =
      interactive_out || isatty(STDERR_FILENO) == 1 || SameFile(STDOUT_FILENO, STDERR_FILENO);
  if (!interleave) std::cerr.unsetf(std::ios::unitbuf);  // notes buffered like results
  Console console(std::cout, std::cerr,
                  {.each_result = interactive_out, .around_notes = interleave});
  console.SetErrorGloss(options.explain_errors.value_or(isatty(STDERR_FILENO) == 1));
  if (isatty(STDERR_FILENO) == 1) console.SetGlossTerminal(STDERR_FILENO);
  // ans is the prompt's: argument and line mode answer each text alone unless --ans asks.
  const bool at_prompt = options.expressions.empty() && isatty(STDIN_FILENO) == 1;
  calc.OfferAnswer(options.ans.value_or(at_prompt));
  if (!options.expressions.empty()) {
    return RunArgumentMode(options.expressions, calc, console);
  }
  if (at_prompt) {
    const auto lines = MakeTerminalLineSource(PROMPT, HistoryFilePath(options.history));
    return RunRepl(*lines, calc, console, options.explain_errors.value_or(true));
  }
  return RunLineMode(input, calc, console);
}

int Run(const vandrelcalc::cli::Options& options) {
  using namespace vandrelcalc::cli;
  std::optional<KeptForm> form;
  std::unique_ptr<Calculator> calc;
  if (options.form) {
    form.emplace(*options.form);
    calc = form->PlaceInstance(std::cerr);
    if (!calc) return EXIT_RUN_FAILED;
    CatchEndingSignals();  // the settings are saved however the run ends, if it can be caught
  } else {
    calc = std::make_unique<Calculator>();
  }
  if (!options.show_error_box) calc->SetErrorShowEnabled(false);
  if (options.caption) calc->SetErrorWindowCaption(*options.caption);
  if (options.extras) calc->SetExtraFunctions(true);
  if (options.strict) calc->SetStrictNames(true);

  int status = RunMode(options, *calc);
  if (form && !form->Save(*calc, std::cerr)) status = EXIT_RUN_FAILED;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vandrelcalc::cli;
  std::ios::sync_with_stdio(false);  // line mode reads and writes through the stream buffers
  std::cin.tie(nullptr);

  const auto parsed = ParseArguments(
      std::span<const char* const>{argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)});
  if (!parsed.error.empty()) {
    std::cerr << "vandrelcalc: " << parsed.error << "\nTry 'vandrelcalc --help'.\n";
    return EXIT_RUN_FAILED;
  }
  if (parsed.options.help) {
    std::cout << UsageText();
  } else if (parsed.options.version) {
    std::cout << VersionText() << '\n';
  }
  if (parsed.options.help || parsed.options.version) {
    return std::cout.flush() ? 0 : EXIT_RUN_FAILED;
  }

  // Results and answers go through write(2) directly: see DescriptorOutput.
  DescriptorOutput standard_output{STDOUT_FILENO};
  std::streambuf* const stream_output = std::cout.rdbuf(&standard_output);
  int status = EXIT_RUN_FAILED;
  try {
    status = Run(parsed.options);
  } catch (const std::exception& failure) {  // the instance could not even be set up
    std::cerr << "vandrelcalc: " << failure.what() << '\n';
  }
  std::cerr.flush();
  if (const int signal = EndingSignal()) {
    std::cout.flush();  // what is still buffered may yet arrive
    EndBySignal(signal);
  }
  const bool written = static_cast<bool>(std::cout.flush());
  std::cout.rdbuf(stream_output);
  if (!written) {
    std::cerr << "vandrelcalc: standard output could not be written\n";
    return EXIT_RUN_FAILED;
  }
  return status;
}
