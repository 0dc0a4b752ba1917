// Command-line options: a small table of flags, then everything else is an expression.
#include "cli/options.hpp"

#include <array>
#include <charconv>
#include <system_error>

#include "vandrelcalc/utf.hpp"

#ifndef VANDRELCALC_VERSION
#error "VANDRELCALC_VERSION must be defined by the build"
#endif

namespace vandrelcalc::cli {
namespace {

// Turns the command-line arguments into one set of options, or into one error text that ends the
// parse. A flag is looked up in a table by its whole spelling, and a switch on the value found
// there sets the matching option. Flags that take a value can also be written with "=", and both
// forms go through the same Take function, which either stores the value and returns an empty text
// or returns an error and stores nothing. Combinations that exclude each other are checked once
// all arguments are read, so the order of the flags does not matter there.
enum class Flag {
  Help,
  Version,
  Json,
  NoErrorBox,
  NoHistory,
  Caption,
  Form,
  ExplainErrors,
  QuietErrors,
  MaxPrepared,
  Extras,
  Ans,
  NoAns,
  Strict
};

// One accepted spelling and what it stands for. Two spellings may share a flag, as --help and -h
// do.
struct FlagName {
  std::string_view name;
  Flag flag;
};

// A new flag needs an entry here, an enumerator and a case in the switch of ParseArguments.
// Without an entry its spelling would be refused as an unknown option or, with a single dash,
// taken for an expression. The order of the entries is free, since no spelling occurs twice.
constexpr std::array FLAG_NAMES = {
    FlagName{"--help", Flag::Help},
    FlagName{"-h", Flag::Help},
    FlagName{"--version", Flag::Version},
    FlagName{"--json", Flag::Json},
    FlagName{"--no-error-box", Flag::NoErrorBox},
    FlagName{"--caption", Flag::Caption},
    FlagName{"--explain-errors", Flag::ExplainErrors},
    FlagName{"--quiet-errors", Flag::QuietErrors},
    FlagName{"--form", Flag::Form},
    FlagName{"--no-history", Flag::NoHistory},
    FlagName{"--max-prepared", Flag::MaxPrepared},
    FlagName{"--extras", Flag::Extras},
    FlagName{"--ans", Flag::Ans},
    FlagName{"--no-ans", Flag::NoAns},
    FlagName{"--strict", Flag::Strict},
};

// The "=" belongs to the prefix, so the rest of the argument is the value, further "=" included:
// "--caption=a=b" gives the caption "a=b".
constexpr std::string_view CAPTION_EQUALS = "--caption=";
constexpr std::string_view FORM_EQUALS = "--form=";
constexpr std::string_view MAX_PREPARED_EQUALS = "--max-prepared=";
constexpr std::string_view END_OF_OPTIONS = "--";

// Matches whole spellings only, so an abbreviation such as "--vers" finds nothing. The result
// points into the constant table and stays valid; null means that the argument is no flag in this
// form.
const FlagName* FindFlag(std::string_view argument) {
  for (const FlagName& entry : FLAG_NAMES) {
    if (entry.name == argument) return &entry;
  }
  return nullptr;
}

// Sets the caption; returns an error text when it is not valid UTF-8.
std::string TakeCaption(Options& options, std::string_view caption) {
  // The test asks whether an offset was found, not whether it is nonzero: a bad first byte, offset
  // 0, is refused too.
  if (const auto offset = FindInvalidUtf8(caption)) {
    return "--caption: invalid UTF-8 at byte " + std::to_string(*offset);
  }
  // An empty caption that was given still differs from none: the host sets a caption whenever this
  // option holds a value.
  options.caption = std::string{caption};
  return {};
}

// Sets the form file; returns an error text when no file is named.
std::string TakeForm(Options& options, std::string_view path) {
  // Reached by "--form=" and by an empty argument after --form; a --form with nothing after it is
  // caught in ParseArguments.
  if (path.empty()) return "--form needs a file name";
  options.form = std::string{path};
  return {};
}

// A count in decimal digits only: no sign, no spaces, within std::size_t.
std::optional<std::size_t> ReadCount(std::string_view digits) {
  std::size_t value = 0;
  // from_chars skips no spaces and takes no "+", and for an unsigned type no "-" either. A number
  // beyond std::size_t comes back as an error, not as a wrapped value.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Reading stops at the first character that is no digit, without an error: "12x" gives 12 with
  // end at the "x". Only the comparison of end with the end of the text refuses it.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

// Sets the prepared bound from "COUNT,BYTES"; returns an error text when it is not that.
std::string TakeMaxPrepared(Options& options, std::string_view bound) {
  // Without a comma this is npos, and the count below is read from the whole text; the missing
  // bytes then make the bound fail.
  const std::size_t comma = bound.find(',');
  const auto count = ReadCount(bound.substr(0, comma));
  // The npos case must be kept apart: npos + 1 wraps to 0, so "5" would otherwise be read twice
  // and pass as "5,5". With "5," the rest is empty and refused, and with "10,20,30" it is "20,30",
  // refused at its second comma.
  const auto bytes =
      comma == std::string_view::npos ? std::nullopt : ReadCount(bound.substr(comma + 1));
  if (!count || !bytes) return "--max-prepared needs COUNT,BYTES: two whole numbers";
  // Count first, bytes second: RunMode fills the host's bound from the pair in this order.
  options.max_prepared.emplace(*count, *bytes);
  return {};
}

// A raw string, printed exactly as it stands, so line breaks and columns here are those the user
// sees. Quotes need no escape, but a closing parenthesis directly followed by a quote would end
// the text. It ends with its own newline, as main adds none.
constexpr std::string_view USAGE = R"(Usage: vandrelcalc [OPTIONS] [EXPRESSION...]

Evaluates expressions with one calculator instance: variables assigned by one
expression stay for the next. The instance is the VandrelCalc control, hosted
as a form would host it.

Modes:
  vandrelcalc                 standard input a terminal: an interactive prompt
  vandrelcalc < FILE          standard input not a terminal: each line is an
                              expression, one result line each
  vandrelcalc EXPR...         each argument in order, one result line each
  vandrelcalc --json          the JSON Lines protocol on standard input/output:
                              one request object per line, one answer per line

Options:
  --json            speak the JSON Lines protocol (ops: eval, get, clear, set,
                    state, new, load, save, resize, about; setvar, getnum,
                    prepare, run, release, defconst); an eval or run answer, failed
                    ones too, carries the whole variable listing (up to about
                    130 KB) unless the request says "vars":false (see "JSON
                    values and prepared expressions"); a failed answer says why
                    in "reason"; docs/json-protocol.md describes every op, its
                    fields, its answers and its bad requests
  --max-prepared COUNT,BYTES
                    with --json, keep at most COUNT prepared expressions whose
                    texts hold at most BYTES bytes together (default
                    100000,8388608: about 250 MB at most)
  --no-error-box    do not show error boxes (ErrorShowEnabled false)
  --explain-errors  after an error, write its number, its English and Chinese
                    messages and the text with a caret line under the error's
                    place to standard error (the default when standard error is
                    a terminal; independent of --no-error-box)
  --quiet-errors    never write that explanation, nor the note at the prompt
                    on a name read before anything assigned it: r is a new
                    variable (0)
  --caption TEXT    the caption of the error box (ErrorWindowCaption); a blank
                    caption becomes the control's caption for blank ones
  --form FILE       keep the two settings (ErrorShowEnabled, ErrorWindowCaption)
                    in FILE, a small JSON object: loaded at start when FILE
                    exists (else the settings of a new instance), saved at exit,
                    --no-error-box and --caption included (see "The form file")
  --extras          define the extra functions floor, ceil, round, trunc, asin,
                    acos, atan, atan2, sinh, cosh, tanh, log10, log2, cbrt,
                    hypot and pow (also on each new or loaded --json instance);
                    at the prompt :extras on|off
  --strict          strict names: a variable read before anything assigned or
                    set it is error 4 instead of a new variable worth 0 (also on
                    each new or loaded --json instance); at the prompt
                    :strict on|off
  --no-history      at the prompt, neither read nor save the history (as
                    VANDRELCALC_HISTORY=off does)
  --ans             offer ans, the last result, in line and argument mode too
  --no-ans          do not offer ans at the prompt either
  -h, --help        show this help and exit
  --version         show the version and exit
  --                end of options: every later argument is an expression

Lines end at LF or CR LF; a UTF-8 byte-order mark at the start of input is
skipped, and input with CR-only line ends gets a note. A blank line or
argument (empty, or spaces and TABs only) gives an empty result line, no box,
and counts as no error.

JSON values and prepared expressions:
  {"op":"setvar","name":N,"value":X}  sets variable N to the number X ("nan",
        "inf" and "-inf" as strings): {"ok":true}, or a failed answer when the
        name does not read back as that variable or the name list is full
  {"op":"getnum","name":N}  {"value":X}: the exact double, null for no such
        variable, "nan", "inf" or "-inf" for those values
  {"op":"prepare","exp":T}  {"prepared":ID}: IDs are 1, 2, 3, ... in the order
        of the run, never given twice; a failed answer when every run of T
        would fail (its code beyond the 32,767-character bound), or when the
        prepared expressions kept would pass the --max-prepared bound
  {"op":"run","id":ID}  answers exactly what {"op":"eval","exp":T} would
  {"op":"release","id":ID}  {"ok":true}, and its share of the bound is free;
        an unknown or released ID, or one from before a new or load, answers
        bad_request
  {"op":"defconst","name":N,"value":X}  defines constant N, read as exactly X:
        {"ok":true}, or a failed answer when the name is refused
  A failed answer of these ops is {"failed":KIND,"reason":TEXT}.

Message boxes (the error box of an evaluation's first error, the about box)
are written to standard error; an error box comes before its result. A line
that cannot be evaluated (invalid UTF-8, a failed call, a line too large to
hold in memory) gets the result line "Error" and a note on standard error,
and the run goes on with the next line; with --json such a line answers
{"bad_request":"line too large"}. The options --no-error-box, --caption
and --form apply to the --json instance too.

The form file:
  It is saved at exit and also when SIGTERM, SIGHUP, SIGPIPE or SIGINT end
  the run (Ctrl-C at the prompt does not end it); the run then still ends by
  that signal. Keys other than the two settings are kept. A value the
  instance does not read back as written ("yes" for a Boolean) gets a note,
  and the file is left as it is unless the settings change. Settings that
  would not fit the 65536 bytes a form file may hold, and a write-protected
  file (for root: one without any write permission), are refused with exit
  status 2, the file left as it was. The file is replaced by a rename and
  keeps its permissions, owner and group; other hard links to it keep the old
  text (a note says so). A symbolic link is written through to its target,
  which is created when it does not exist.

Prompt commands:
  :vars        list the variables
  :get NAME    the value of one variable
  :clear       remove every variable
  :extras on   define the extra functions (as --extras does)
  :extras off  remove them
  :strict on|off  strict names (as --strict does), or not
  :ans on|off  offer ans, the last result, or not
  :about       the about box
  :help        the prompt commands
  :quit, :q    leave (end of input leaves too)

At the prompt, ans is the last result (0 before the first): a constant, in no
listing, that cannot be assigned (error 7); :ans off makes it a name like any
other, and :ans on brings it back with its value.

At the prompt, quit, exit, help and clear alone are variable names, evaluated
as any other; a hint line names the command that was perhaps meant. Ctrl-C
abandons the line being typed and the prompt goes on, variables kept; during
an evaluation it does the same once the evaluation is done. Tab completes the
function names (aliases too), the variables of the instance, the commands,
and the variable after :get. The history (the last 1000 lines typed) is kept
from one run to the next in $XDG_STATE_HOME/vandrelcalc/history, else in
~/.local/state/vandrelcalc/history; only the prompt reads or writes it.

Exit status:
  0  every evaluation succeeded (the prompt and --json: the run did not fail)
  1  with arguments or piped lines: some evaluation reported an error, failed,
     or could not be read as UTF-8 or held in memory
  2  the arguments were not understood, the --form file could not be read or
     written, standard input could not be read (a note says why), or output
     could not be written (the run stops at the first failed write)
)";

}  // namespace

// Expects the arguments without the program name. Callers must look at error first: after one, the
// options hold just what was read before it. When flags set the same option, the last one wins, so
// "--ans --no-ans" leaves ans off. Expressions keep their order and may stand between flags; they
// are views of the argument texts, which must outlive the result.
ParsedArguments ParseArguments(std::span<const char* const> arguments) {
  ParsedArguments parsed;
  Options& options = parsed.options;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Comes before every other test, so that after "--" even "--json" or a second "--" is an
    // expression.
    if (options_ended) {
      options.expressions.push_back(argument);
      continue;
    }
    // Has to come before the unknown-option test below, which would refuse "--" for its two
    // dashes.
    if (argument == END_OF_OPTIONS) {
      options_ended = true;
      continue;
    }
    // The "=" forms are tested before the table lookup, which compares whole arguments and would
    // not find them.
    if (argument.starts_with(CAPTION_EQUALS)) {
      // On success this assigns an empty text, which hides no earlier error, since each error
      // returns at once.
      parsed.error = TakeCaption(options, argument.substr(CAPTION_EQUALS.size()));
      if (!parsed.error.empty()) return parsed;
      continue;
    }
    if (argument.starts_with(FORM_EQUALS)) {
      parsed.error = TakeForm(options, argument.substr(FORM_EQUALS.size()));
      if (!parsed.error.empty()) return parsed;
      continue;
    }
    if (argument.starts_with(MAX_PREPARED_EQUALS)) {
      parsed.error = TakeMaxPrepared(options, argument.substr(MAX_PREPARED_EQUALS.size()));
      if (!parsed.error.empty()) return parsed;
      continue;
    }
    const FlagName* entry = FindFlag(argument);
    if (entry == nullptr) {
      // A single dash may start an expression: "-5+3" is evaluated, while "--5" is refused unless
      // it follows "--".
      if (argument.starts_with("--")) {
        parsed.error = "unknown option " + std::string{argument};
        return parsed;
      }
      options.expressions.push_back(argument);
      continue;
    }
    // Each enumerator has its case and there is no default, so a flag added to the table without a
    // case would be accepted and do nothing.
    switch (entry->flag) {
      // The parse goes on after --help and --version, so a later mistake, as in "--help --bogus",
      // is reported instead of the help.
      case Flag::Help:
        options.help = true;
        break;
      case Flag::Version:
        options.version = true;
        break;
      case Flag::Json:
        options.json = true;
        break;
      case Flag::NoErrorBox:
        options.show_error_box = false;
        break;
      case Flag::NoHistory:
        options.history = false;
        break;
      // This option has three states: when neither flag is given it stays unset, and RunMode then
      // chooses by whether standard error is a terminal.
      case Flag::ExplainErrors:
        options.explain_errors = true;
        break;
      case Flag::QuietErrors:
        options.explain_errors = false;
        break;
      case Flag::Extras:
        options.extras = true;
        break;
      // Unset here means that ans is offered at the prompt alone; either flag overrides that
      // choice.
      case Flag::Ans:
        options.ans = true;
        break;
      case Flag::NoAns:
        options.ans = false;
        break;
      case Flag::Strict:
        options.strict = true;
        break;
      case Flag::Caption:
        // Checked before the index moves on, as the read below would otherwise pass the end of the
        // arguments.
        if (i + 1 == arguments.size()) {
          parsed.error = "--caption needs a text";
          return parsed;
        }
        // Takes the next argument whatever it looks like: "--caption --json" sets the caption
        // "--json" and does not choose JSON mode. The moved index keeps the loop from reading the
        // value again as an argument of its own.
        parsed.error = TakeCaption(options, arguments[++i]);
        if (!parsed.error.empty()) return parsed;
        break;
      case Flag::Form:
        if (i + 1 == arguments.size()) {
          parsed.error = "--form needs a file name";
          return parsed;
        }
        // As with --caption, a following "--" is the file name here and does not end the options.
        parsed.error = TakeForm(options, arguments[++i]);
        if (!parsed.error.empty()) return parsed;
        break;
      case Flag::MaxPrepared:
        if (i + 1 == arguments.size()) {
          parsed.error = "--max-prepared needs COUNT,BYTES";
          return parsed;
        }
        // The bound is a single argument, such as "10,4096"; in "10, 4096" the space makes the
        // second number fail.
        parsed.error = TakeMaxPrepared(options, arguments[++i]);
        if (!parsed.error.empty()) return parsed;
        break;
    }
  }
  // These tests wait for the end of the loop so that "--json 1+1" and "1+1 --json" are refused
  // alike. At most one of them is reported.
  if (options.json && !options.expressions.empty()) {
    parsed.error = "--json reads its requests from standard input and takes no expressions";
  } else if (options.max_prepared && !options.json) {
    parsed.error = "--max-prepared bounds what the --json host keeps: use it with --json";
  } else if (options.json && options.ans == true) {
    // An unset option does not equal true, so only an --ans still in force is refused; --no-ans
    // with --json passes.
    parsed.error = "--ans offers the last result to the next expression; --json has none";
  }
  return parsed;
}

// The view refers to a constant text, so it stays valid for the whole run.
std::string_view UsageText() { return USAGE; }

// Starts from a std::string because "+" cannot join two string literals. There is no line end;
// main writes it.
std::string VersionText() { return std::string{"vandrelcalc "} + VANDRELCALC_VERSION; }

}  // namespace vandrelcalc::cli
