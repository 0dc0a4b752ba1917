// The JSON Lines reader in process over the hosted control: a golden conversation, number round
// trips, failed calls, bad requests, the control's lifecycle ops and about box, and the
// examples of docs/json-protocol.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/calculator.hpp"
#include "cli/json_protocol.hpp"
#include "cli/options.hpp"
#include "cli_process.hpp"
#include "vandrelcalc/control.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::cli {
namespace {

using nlohmann::json;

// Expected texts are compared byte for byte with the host's UTF-8 answers. This is the caption a
// new instance starts with, both in its state and on its error boxes.
constexpr const char* DEFAULT_CAPTION = "[岚舟表达式求值控件]发现错误：(";
// The box texts separate their two lines with CR LF, and the text for error 1 ends in a space
// after its exclamation mark. Both are part of what is compared, so an editor that trims or
// normalises them breaks the tests.
constexpr const char* BOX_TEXT_5 =
    "错误号：5\r\n错误信息：函数自变量参数(或运算符的操作数)无效或错误!";
constexpr const char* BOX_TEXT_1 = "错误号：1\r\n错误信息：括号不配对! ";

// A calculator and the conversation the --json mode holds with it.
struct Host {
  // calc has to stay declared above json. Members are built in declaration order and destroyed in
  // reverse, so the JsonHost is given a finished calculator and is gone before that calculator is.
  explicit Host(PreparedBound bound = {}, BindingBound bindings = {})
      : json(calc, bound, bindings) {}
  // The conversion lets Answer and Converse take either a Host or a bare JsonHost, which the test
  // with a failing calculator builds itself.
  operator JsonHost&() { return json; }
  Calculator calc;
  JsonHost json;
};

// Parses the answer, so comparisons ignore key order and a number written 2 equals 2.0. Tests that
// care about the exact text or the order of keys call AnswerLine directly. A missing answer is a
// recorded failure and gives null, so the calling test runs on.
json Answer(JsonHost& host, std::string_view line) {
  const auto answer = host.AnswerLine(line);
  if (!answer) {
    ADD_FAILURE() << "no answer to " << line;
    return nullptr;
  }
  // This has to look at the raw text: a parser skips newlines between tokens, so an answer spread
  // over two lines would parse well and yet break a client that reads line by line.
  EXPECT_EQ(answer->find('\n'), std::string::npos) << "an answer is one line";
  return json::parse(*answer);
}

// The request is kept as raw text because many tests send lines that are not valid JSON. The
// answer is compared whole, so an extra or missing key fails as much as a wrong value.
struct Exchange {
  std::string request;
  json answer;
};

// The exchanges run in order on one host, and each sees the variables, settings and ids the
// earlier ones left. A mismatch does not stop the rest, so the first failure reported is the one
// to look at; later ones may only follow from it.
void Converse(JsonHost& host, const std::vector<Exchange>& exchanges) {
  for (const Exchange& exchange : exchanges) {
    EXPECT_EQ(Answer(host, exchange.request), exchange.answer) << exchange.request;
  }
}

// The diagnostic of an evaluation with one error.
json Diagnostic(int number, int start, int end, std::string token, std::string message,
                std::string hint) {
  // Positions are half-open: in "1/0" the operator is the range 1 to 2. The same number and range
  // stand both at the top and as the single entry of errors, and the explicit json::array calls
  // keep that entry a list inside a list.
  return {{"first", number},
          {"at", {start, end}},
          {"token", token},
          {"message", message},
          {"errors", json::array({json::array({number, start, end})})},
          {"hint", hint}};
}
// The second operand decides the hint: error 5 covers other invalid operands too, and here the
// hint narrows it to a division by zero.
const json DIAGNOSTIC_1_0 =
    Diagnostic(5, 1, 2, "/", "an invalid argument or operand", "division by zero");
const json DIAGNOSTIC_OPEN_1 = Diagnostic(1, 0, 1, "(", "parentheses do not balance", "");

// The full set of keys an evaluation answers with. box is null when no box was shown, which also
// happens for an error while ErrorShowEnabled is off; diagnostic is null when the evaluation had
// no error, and error_number is then -1.
json EvalAnswer(std::string result, std::string exp, double numerical, bool captured, int number,
                json box, std::string vars, json diagnostic = nullptr) {
  return {{"result", result},         {"exp", exp},
          {"numerical", numerical},   {"error_captured", captured},
          {"error_number", number},   {"box", box},
          {"diagnostic", diagnostic}, {"vars", vars}};
}

json Box(std::string caption, std::string text) { return {{"caption", caption}, {"text", text}}; }

// The whole answer of an op with nothing to tell. Because comparison is exact, a setvar that also
// recalculated formulas does not equal it, since that answer carries a recalculated count.
const json OK = {{"ok", true}};

// One instance goes through the whole list, so order matters. The failing 1/0 leaves x in place,
// turning the box off makes box null while the error and its diagnostic stay, and the changed
// caption shows up only once boxes are on again. A name without a value reads as an empty string,
// not as a failure.
TEST(JsonProtocol, ConversationOverEveryEvaluatorOp) {
  Host calc;
  // The variable list has one entry per variable: name, tab, equals sign, tab, value, CR LF.
  // Failed evaluations below are expected to return this same list unchanged.
  const std::string x2 = "x\t=\t2\r\n";
  Converse(
      calc,
      {
          {R"({"op":"state"})",
           {{"numerical", 0},
            {"error_captured", false},
            {"error_number", -1},
            {"vars", ""},
            {"error_show_enabled", true},
            {"error_window_caption", DEFAULT_CAPTION}}},
          {R"({"op":"eval","exp":"x=2"})", EvalAnswer("2", "x=2", 2, false, -1, nullptr, x2)},
          {R"({"op":"eval","exp":"x*3"})", EvalAnswer("6", "x*3", 6, false, -1, nullptr, x2)},
          {R"({"op":"eval","exp":"1/0"})",
           EvalAnswer("Error", "1/0", 0, true, 5, Box(DEFAULT_CAPTION, BOX_TEXT_5), x2,
                      DIAGNOSTIC_1_0)},
          {R"({"op":"get","name":"x"})", {{"value", "2"}}},
          {R"({"op":"get","name":"nosuch"})", {{"value", ""}}},
          {R"({"op":"set","property":"ErrorShowEnabled","value":false})", OK},
          {R"({"op":"eval","exp":"(1"})",
           EvalAnswer("Error", "(1", 0, true, 1, nullptr, x2, DIAGNOSTIC_OPEN_1)},
          {R"({"op":"set","property":"ErrorWindowCaption","value":"计算出错"})", OK},
          {R"({"op":"set","property":"ErrorShowEnabled","value":true})", OK},
          {R"({"op":"eval","exp":"(1"})",
           EvalAnswer("Error", "(1", 0, true, 1, Box("计算出错", BOX_TEXT_1), x2,
                      DIAGNOSTIC_OPEN_1)},
          {R"({"op":"state"})",
           {{"numerical", 0},
            {"error_captured", true},
            {"error_number", 1},
            {"vars", x2},
            {"error_show_enabled", true},
            {"error_window_caption", "计算出错"}}},
          {R"({"op":"clear"})", OK},
          {R"({"op":"get","name":"x"})", {{"value", ""}}},
          {R"({"op":"eval","exp":"y=1"})",
           EvalAnswer("1", "y=1", 1, false, -1, nullptr, "y\t=\t1\r\n")},
          {R"({"op":"eval","exp":"'中文注释"})",
           EvalAnswer("VandrelCalc Note Line", "'中文注释", 0, false, -1, nullptr, "y\t=\t1\r\n")},
      });
}

// Calls AnswerLine directly, because Answer counts a missing answer as a failure. The carriage
// returns matter: InputLines leaves a CR at the end of a line, so a blank line from CR LF input
// reaches the host as a lone "\r".
TEST(JsonProtocol, BlankLinesGetNoAnswer) {
  Host calc;
  for (const std::string_view line : {"", "   ", "\t\r", " \r\n"}) {
    EXPECT_FALSE(calc.json.AnswerLine(line).has_value()) << '"' << line << '"';
  }
}

// Compares the bits of the doubles, not their values, so a number written with too few digits
// fails even when it is off by only the last bit.
TEST(JsonProtocol, NumericalReadsBackToTheSameDouble) {
  Host calc;
  for (const char* expression : {"1/3", "2/3", "0.1+0.2", "1/7", "-22/7", "2^-43", "2^0.5",
                                 "123456.789*1000.001", "10^300/3"}) {
    // A fresh evaluator gives the expected double without passing through JSON, so the only text
    // conversion under test is the host's own.
    Evaluator reference;
    reference.Evaluate(expression);
    const json answer = Answer(calc, json{{"op", "eval"}, {"exp", expression}}.dump());
    // Checked before the value is read, since get<double> throws on a string or null and the
    // report would then not name the expression.
    ASSERT_TRUE(answer["numerical"].is_number_float()) << expression;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(answer["numerical"].get<double>()),
              std::bit_cast<std::uint64_t>(reference.NumericalResult()))
        << expression;
  }
}

// A failed call has a different shape from an evaluation that ends in Error: failed takes the
// place of result, while the fields that describe the instance remain. k, set beforehand, proves
// the failure cost no variables, and k+1 giving 8 proves the instance still evaluates.
TEST(JsonProtocol, FailedCallIsAnsweredAndTheInstanceGoesOn) {
  Host calc;
  Answer(calc, R"({"op":"eval","exp":"k=7"})");
  // One name beyond the 32,767-character bound of the variable name list.
  const std::string too_long(40000, 'a');
  const json failed = Answer(calc, json{{"op", "eval"}, {"exp", too_long}}.dump());
  EXPECT_EQ(failed["failed"], "overflow");
  EXPECT_FALSE(failed.contains("result"));
  for (const char* field : {"exp", "error_captured", "error_number", "box", "vars"}) {
    EXPECT_TRUE(failed.contains(field)) << field;
  }
  EXPECT_EQ(failed["vars"], "k\t=\t7\r\n");
  EXPECT_EQ(Answer(calc, R"({"op":"eval","exp":"k+1"})")["result"], "8");
}

// The state of an instance with no captured error and a last numerical result of 0, as after new,
// load or a fresh start. After an evaluation such as x=2 the numerical field would differ, so
// tests that need that state take a snapshot instead.
json State(bool show, std::string caption, std::string vars = "") {
  return {{"numerical", 0}, {"error_captured", false},    {"error_number", -1},
          {"vars", vars},   {"error_show_enabled", show}, {"error_window_caption", caption}};
}

// A save answer holds just the two settings, under the property names that set and load use;
// variables are not stored.
json Store(bool show, std::string caption) {
  return {{"store", {{"ErrorShowEnabled", show}, {"ErrorWindowCaption", caption}}}};
}

// The control holds its texts in UTF-16 and answers are UTF-8, so the constant is converted before
// it is compared.
const std::string BLANK_CAPTION = Utf16ToUtf8(control::BLANK_ERROR_CAPTION);

// Saves before and after the settings change, so both the starting values and the changed ones are
// seen in the store. The caption with a space on each side comes back untrimmed; only one that is
// blank throughout is replaced, as the next test shows.
TEST(JsonProtocol, TheInstanceStartsPlacedOnAFormAndSavesItsSettings) {
  Host calc;
  Converse(calc, {
                     {R"({"op":"state"})", State(true, DEFAULT_CAPTION)},
                     {R"({"op":"save"})", Store(true, DEFAULT_CAPTION)},
                     {R"({"op":"set","property":"ErrorShowEnabled","value":false})", OK},
                     {R"({"op":"set","property":"ErrorWindowCaption","value":" 标题 "})", OK},
                     {R"({"op":"save"})", Store(false, " 标题 ")},
                 });
}

TEST(JsonProtocol, ABlankCaptionSetBecomesTheBlankCaption) {
  Host calc;
  // Each entry is JSON text with its own quotes, pasted into the request as it stands. The
  // replacement belongs to set: a blank caption that arrives through load is kept.
  for (const char* blank : {R"("")", R"("   ")"}) {
    Converse(calc, {
                       {std::string{R"({"op":"set","property":"ErrorWindowCaption","value":)"} +
                            blank + "}",
                        OK},
                       {R"({"op":"state"})", State(true, BLANK_CAPTION)},
                   });
  }
  // The box takes its caption from the same setting, so the replaced caption has to appear here
  // and not only in the state.
  Converse(calc, {
                     {R"({"op":"eval","exp":"(1"})",
                      EvalAnswer("Error", "(1", 0, true, 1, Box(BLANK_CAPTION, BOX_TEXT_1), "",
                                 DIAGNOSTIC_OPEN_1)},
                 });
}

// Each replacement is preceded by a variable and a nonzero result, so anything carried over would
// show. After new the settings are back at their starting values; after load they come from the
// store. In both cases the numerical result is 0 and the old variable reads as empty.
TEST(JsonProtocol, NewAndLoadReplaceTheInstance) {
  Host calc;
  const std::string x2 = "x\t=\t2\r\n";
  Converse(calc,
           {
               {R"({"op":"eval","exp":"x=2"})", EvalAnswer("2", "x=2", 2, false, -1, nullptr, x2)},
               {R"({"op":"set","property":"ErrorShowEnabled","value":false})", OK},
               {R"({"op":"new"})", OK},
               {R"({"op":"state"})", State(true, DEFAULT_CAPTION)},
               {R"({"op":"get","name":"x"})", {{"value", ""}}},
               {R"({"op":"eval","exp":"y=3"})",
                EvalAnswer("3", "y=3", 3, false, -1, nullptr, "y\t=\t3\r\n")},
               {R"({"op":"load","store":{"ErrorShowEnabled":true,"ErrorWindowCaption":"c"}})", OK},
               {R"({"op":"state"})", State(true, "c")},
               {R"({"op":"get","name":"y"})", {{"value", ""}}},
               {R"({"op":"eval","exp":"1/0"})",
                EvalAnswer("Error", "1/0", 0, true, 5, Box("c", BOX_TEXT_5), "", DIAGNOSTIC_1_0)},
           });
}

// StrictNames outlives load, unlike the variables, and it applies to expressions prepared while it
// is on. Only the diagnostic is compared for most answers here, so the box setting plays no part
// in them.
TEST(JsonProtocol, StrictNamesHoldForRunsAndLoadedInstances) {
  Host calc;
  const json undefined_r = Diagnostic(4, 0, 1, "r", "a name that was never defined", "r is not defined");
  // With vars set to false the answer leaves out the variable list.
  const auto run = [&] { return Answer(calc, R"({"op":"run","id":1,"vars":false})"); };
  Converse(calc, {
                     {R"({"op":"set","property":"StrictNames","value":true})", OK},
                     {R"({"op":"set","property":"ErrorShowEnabled","value":false})", OK},
                     {R"({"op":"prepare","exp":"r*2"})", {{"prepared", 1}}},
                 });
  // Run twice on purpose: if the first run had created r with the value 0, the second would
  // succeed. The getnum that follows checks the same thing from outside, with null for a variable
  // that does not exist.
  EXPECT_EQ(run()["diagnostic"], undefined_r);
  EXPECT_EQ(run()["diagnostic"], undefined_r);
  EXPECT_EQ(Answer(calc, R"({"op":"getnum","name":"r"})"), json({{"value", nullptr}}));
  // Giving r a value is enough for the expression prepared earlier to work: 4*2 is 8 under the
  // same id, with no new prepare.
  Converse(calc, {{R"({"op":"setvar","name":"r","value":4})", OK}});
  EXPECT_EQ(run()["result"], "8");
  // The load drops r along with its value, so the evaluation after it fails on the name again,
  // which it can do only if strict names still hold.
  Converse(calc, {{R"({"op":"load","store":{}})", OK}});
  EXPECT_EQ(Answer(calc, R"({"op":"eval","exp":"r","vars":false})")["diagnostic"], undefined_r);
  // With strict names off, the same expression gives 0 and reading the name creates it, which is
  // why r now appears in the variable list.
  Converse(calc, {{R"({"op":"set","property":"StrictNames","value":false})", OK}});
  EXPECT_EQ(Answer(calc, R"({"op":"eval","exp":"r"})"),
            EvalAnswer("0", "r", 0, false, -1, nullptr, "r\t=\t0\r\n"));
}

// A formula follows its inputs: setting r to 3 recalculates area to 9 and the answer counts one
// recalculation, while the first setvar had no formula to update and answers a plain OK. After
// new, area is an ordinary name that can be set, and after load the formula twice is unknown.
TEST(JsonProtocol, NamedFormulasBelongToTheInstanceNewAndLoadReplace) {
  Host calc;
  const json recalculated_one = {{"ok", true}, {"recalculated", 1}};
  Converse(calc, {
                     {R"({"op":"setvar","name":"r","value":1})", OK},
                     {R"({"op":"define","name":"area","exp":"r*r"})", OK},
                     {R"({"op":"setvar","name":"r","value":3})", recalculated_one},
                     {R"({"op":"getnum","name":"area"})", {{"value", 9.0}}},
                     {R"({"op":"new"})", OK},
                     {R"({"op":"defs"})", {{"defs", json::array()}}},
                     {R"({"op":"setvar","name":"area","value":5})", OK},
                     {R"({"op":"define","name":"twice","exp":"area*2"})", OK},
                     {R"({"op":"load","store":{}})", OK},
                     {R"({"op":"value","name":"twice"})", {{"bad_request", "no formula twice"}}},
                     {R"({"op":"define","name":"twice"})", {{"bad_request", "missing field: exp"}}},
                 });
}

TEST(JsonProtocol, LoadReadsTheStoreAsTheControlConvertsIt) {
  struct Case {
    // The store as JSON text, pasted into the load request, so a case can hold value types that a
    // save never writes.
    std::string store;
    bool show;
    std::string caption;
  };
  // The conversions run both ways: 1 and "True" become true, 0 and an unreadable word become
  // false, and numbers and Booleans become caption text, so 1e20 reads "1E+20". An absent setting
  // falls to false or an empty caption, not to the values a new instance has.
  const std::vector<Case> cases = {
      {R"({})", false, ""},  // a stored instance with neither key: no InitProperties
      {R"({"ErrorShowEnabled":true,"ErrorWindowCaption":"  "})", true, "  "},  // blank stays
      {R"({"ErrorShowEnabled":1,"ErrorWindowCaption":2.5})", true, "2.5"},
      {R"({"ErrorShowEnabled":0,"ErrorWindowCaption":1e20})", false, "1E+20"},
      {R"({"ErrorShowEnabled":"True","ErrorWindowCaption":true})", true, "True"},
      {R"({"ErrorShowEnabled":"maybe","ErrorWindowCaption":"标题"})", false, "标题"},
      {R"({"errorshowenabled":true,"Other":"x"})", false, ""},  // keys compare exactly
  };
  for (const Case& c : cases) {
    // A new host for each case keeps a setting of one case from standing in for a key that the
    // next leaves out.
    Host calc;
    EXPECT_EQ(Answer(calc, R"({"op":"load","store":)" + c.store + "}"), OK) << c.store;
    EXPECT_EQ(Answer(calc, R"({"op":"state"})"), State(c.show, c.caption)) << c.store;
    // The save shows that the converted values are what is kept: a store loaded with the number 1
    // and the number 2.5 is saved as true and "2.5".
    EXPECT_EQ(Answer(calc, R"({"op":"save"})"), Store(c.show, c.caption)) << c.store;
  }
}

// Any size asked for here, a negative width and a huge height included, is answered with 660 by
// 660. The variable a gives the state something to lose, so the comparison at the end would notice
// a replaced instance.
TEST(JsonProtocol, ResizeAndAboutAnswerAsTheControlDoes) {
  Host calc;
  Answer(calc, R"({"op":"eval","exp":"a=1"})");
  const json before = Answer(calc, R"({"op":"state"})");
  Converse(calc,
           {
               {R"({"op":"resize","width":-5,"height":100000})", {{"width", 660}, {"height", 660}}},
               {R"({"op":"resize","width":660,"height":660})", {{"width", 660}, {"height", 660}}},
               {R"({"op":"about"})",
                {{"caption", Utf16ToUtf8(control::ABOUT_CAPTION)},
                 {"text", Utf16ToUtf8(control::AboutText())}}},
           });
  EXPECT_EQ(Answer(calc, R"({"op":"state"})"), before) << "neither changes the instance";
}

// The caption "kept" and the variable v differ from what a new instance has, so a load that went
// through by mistake would change the final state. The store whose first key is good and whose
// second is null matters most: the whole store has to be checked before the instance is replaced,
// or half of a refused request would take effect. For resize, 1e3 is refused for its form although
// its value is whole, and 2147483648 is one past the largest 32-bit integer.
TEST(JsonProtocol, MalformedControlRequestsNeverReachTheControl) {
  Host calc;
  Answer(calc, R"({"op":"eval","exp":"v=4"})");
  Answer(calc, R"({"op":"set","property":"ErrorWindowCaption","value":"kept"})");
  const json before = Answer(calc, R"({"op":"state"})");
  Converse(calc,
           {
               {R"({"op":"load"})", {{"bad_request", "missing field: store"}}},
               {R"({"op":"load","store":[]})", {{"bad_request", "field store must be an object"}}},
               {R"({"op":"load","store":{"a":[1]}})",
                {{"bad_request", "store value a must be a Boolean, a number or a string"}}},
               {R"({"op":"load","store":{"ErrorShowEnabled":true,"z":null}})",
                {{"bad_request", "store value z must be a Boolean, a number or a string"}}},
               {R"({"op":"load","store":{"ErrorWindowCaption":{"text":"c"}}})",
                {{"bad_request",
                  "store value ErrorWindowCaption must be a Boolean, a number or a string"}}},
               {R"({"op":"resize","width":10})", {{"bad_request", "missing field: height"}}},
               {R"({"op":"resize","width":1e3,"height":1})",
                {{"bad_request", "field width must be an integer in the 32-bit range"}}},
               {R"({"op":"resize","width":1,"height":2147483648})",
                {{"bad_request", "field height must be an integer in the 32-bit range"}}},
           });
  EXPECT_EQ(Answer(calc, R"({"op":"state"})"), before);
}

// Byte offsets count from 0. In the request followed by " x", the object fills bytes 0 to 22 and
// the space is byte 23, so the error is at 24. UTF-8 is checked before JSON: the bytes c3 28 would
// fail either way, and are reported as UTF-8. Unlike load, set converts nothing, so 0 and "no" are
// refused for a Boolean.
TEST(JsonProtocol, BadRequestsLeaveTheInstanceUntouched) {
  Host calc;
  Answer(calc, R"({"op":"eval","exp":"v=4"})");
  const json before = Answer(calc, R"({"op":"state"})");
  Converse(
      calc,
      {
          {"1+2", {{"bad_request", "invalid JSON at byte 1"}}},
          {R"({"op":"eval","exp":"1"} x)", {{"bad_request", "invalid JSON at byte 24"}}},
          {R"({"op":"eval","exp":"\ud800"})", {{"bad_request", "invalid JSON at byte 26"}}},
          {"[1,2]", {{"bad_request", "not a JSON object"}}},
          {"null", {{"bad_request", "not a JSON object"}}},
          {R"({"exp":"1/0"})", {{"bad_request", "missing field: op"}}},
          {R"({"op":null})", {{"bad_request", "field op must be a string"}}},
          {R"({"op":"evaluate","exp":"1/0"})", {{"bad_request", "unknown op: evaluate"}}},
          {R"({"op":"eval"})", {{"bad_request", "missing field: exp"}}},
          {R"({"op":"eval","exp":5})", {{"bad_request", "field exp must be a string"}}},
          {R"({"op":"get"})", {{"bad_request", "missing field: name"}}},
          {R"({"op":"set","property":"ErrorShowEnabled","value":"no"})",
           {{"bad_request", "field value must be a Boolean"}}},
          {R"({"op":"set","property":"ErrorShowEnabled","value":0})",
           {{"bad_request", "field value must be a Boolean"}}},
          {R"({"op":"set","property":"ErrorWindowCaption"})",
           {{"bad_request", "missing field: value"}}},
          {R"({"op":"set","property":"NumericalResult","value":1})",
           {{"bad_request", "unknown property: NumericalResult"}}},
          {R"({"op":"eval","exp":1e999})",
           {{"bad_request", "invalid JSON: a number is out of range"}}},
          {"{\"op\":\"eval\",\"exp\":\"1/0\xff\"}", {{"bad_request", "invalid UTF-8 at byte 23"}}},
          {"\xc3\x28", {{"bad_request", "invalid UTF-8 at byte 0"}}},
      });
  EXPECT_EQ(Answer(calc, R"({"op":"state"})"), before);
}

TEST(JsonProtocol, HostileLinesGetOneAnswerEach) {
  Host calc;
  const std::string deep_open(200000, '[');
  const std::string deep_closed = deep_open + std::string(200000, ']');
  for (const std::string& line :
       {deep_open, deep_closed, std::string{R"({"op":"eval","exp":"\u0000"})"},
        std::string{R"({"op":"eval","exp":"1+\u00001"})"}, std::string(100000, '{')}) {
    const auto answer = calc.json.AnswerLine(line);
    ASSERT_TRUE(answer.has_value());
    const json parsed = json::parse(*answer);
    EXPECT_TRUE(parsed.is_object());
    // Either outcome will do, a refusal or an evaluation, as long as the line gets exactly one
    // well-formed object.
    EXPECT_TRUE(parsed.contains("bad_request") || parsed.contains("result")) << *answer;
  }
}

// Throws from members that cannot fail on the control, as other hosts' calls can.
class FailingCalculator : public Calculator {
 public:
  std::string GetVariableValue(std::string_view) override {
    throw CallFailed(FailureKind::Overflow, "variable read failed");
  }
  std::optional<std::size_t> EvaluateInto(std::string_view expression,
                                          std::string& result) override {
    // The real evaluation runs first, so the error number and the box of the call exist by the
    // time the exception leaves. Throwing straight away would leave the failed answer with nothing
    // to report.
    Calculator::EvaluateInto(expression, result);
    throw std::bad_alloc();
  }
};

// A CallFailed passes its kind and message on as failed and reason. A bad_alloc has neither, so
// the host answers "invalid" with a reason of its own. The eval answer still carries error 5 and
// the box, because the evaluation had finished before the throw.
TEST(JsonProtocol, AnyFailureOfACallBecomesAFailedAnswer) {
  FailingCalculator failing;
  JsonHost calc{failing};
  EXPECT_EQ(Answer(calc, R"({"op":"get","name":"x"})"),
            json({{"failed", "overflow"}, {"reason", "variable read failed"}}));
  const json eval = Answer(calc, R"({"op":"eval","exp":"1/0"})");
  EXPECT_EQ(eval["failed"], "invalid");
  EXPECT_EQ(eval["reason"], "the memory ran out during the call");
  EXPECT_EQ(eval["exp"], "1/0");
  EXPECT_EQ(eval["error_number"], 5);
  EXPECT_EQ(eval["box"], Box(DEFAULT_CAPTION, BOX_TEXT_5)) << "the box the call showed";
}

}  // namespace
}  // namespace vandrelcalc::cli

namespace vandrelcalc::cli {
namespace {

// A run of a prepared expression answers what an eval of its text answers at that moment,
// key for key; two calculators go through the same requests, one by eval, one by run.
TEST(JsonProtocol, RunAnswersAsEvalDoes) {
  Host by_eval;
  Host by_run;
  // The order matters: the first text assigns x, which later ones read. Every text is evaluated
  // twice on each host, with and without the variable list, so both calculators stay in step and a
  // result that depends on earlier evaluations can still agree.
  const char* texts[] = {"x = 2", "x*3 ' a comment", "1/0",    "(1",    "", "'note",
                         "a b",   "sin(x)+y",        "ｘ＋１", "rnd(1)"};
  for (Host* calc : {&by_eval, &by_run}) {
    EXPECT_EQ(Answer(*calc, R"({"op":"setvar","name":"y","value":0.5})"), OK);
  }
  int id = 0;
  for (const char* text : texts) {
    // Going through json quotes and escapes the text, so it can be pasted into a request whatever
    // characters it holds.
    const json exp = text;
    const json prepared = Answer(by_run, R"({"op":"prepare","exp":)" + exp.dump() + "}");
    // Ids count up from 1 in the order of the prepare requests, and texts that will fail when run
    // get one too.
    EXPECT_EQ(prepared, json({{"prepared", ++id}})) << text;
    for (const char* vars : {"", R"(,"vars":false)"}) {
      const json expected = Answer(by_eval, R"({"op":"eval","exp":)" + exp.dump() + vars + "}");
      const json actual = Answer(by_run, R"({"op":"run","id":)" + std::to_string(id) + vars + "}");
      EXPECT_EQ(actual, expected) << text;
    }
  }
  // A failed call answers alike too: here the list of variable names is full, which a
  // clear would change, so the text is kept.
  for (Host* calc : {&by_eval, &by_run}) {
    // Sixteen names, a to p, of 2,000 characters each take up 32,000 of the 32,767. The
    // 800-character name assigned next would bring the list to at least 32,800, so it cannot be
    // added.
    for (char c = 'a'; c < 'a' + 16; ++c) {
      const json name = std::string(2000, c);
      Answer(*calc, R"({"op":"setvar","name":)" + name.dump() + R"(,"value":1})");
    }
  }
  const json new_name = std::string(800, 'q') + "=1";
  EXPECT_EQ(Answer(by_run, R"({"op":"prepare","exp":)" + new_name.dump() + "}"),
            json({{"prepared", ++id}}));
  const json failed = Answer(by_run, R"({"op":"run","id":)" + std::to_string(id) + "}");
  // The eval has to come after the same setvars on its own host, because the answer includes the
  // whole variable list and not only the failure.
  EXPECT_EQ(failed, Answer(by_eval, R"({"op":"eval","exp":)" + new_name.dump() + "}"));
  EXPECT_EQ(failed["failed"], "overflow");
  EXPECT_EQ(failed["reason"], "overflow: a value or a 32,767-character bound was exceeded");
}

// A run with values answers what setvar of each input and a plain run answer, key for key,
// the box, the diagnostic and a named formula reading an input included.
TEST(JsonProtocol, RunWithValuesAnswersAsSetvarOfEachInput) {
  Host by_setvar;
  Host by_values;
  for (Host* calc : {&by_setvar, &by_values}) {
    // Only ok is checked, since a define answer may carry more than that. The formula is defined
    // on both hosts before x has been given a value, so every later change of x has to reach it.
    EXPECT_EQ(Answer(*calc, R"({"op":"define","name":"f","exp":"x*2"})")["ok"], true);
  }
  const char* texts[] = {"x*y+z", "w = x/y + f", "1/(x*1e308)", "sqr(z - y)"};
  // Not a number and the infinities travel as strings, because JSON has no numerals for them. The
  // second point sets y to 0, so the x/y in the second text divides by zero and the error answers
  // are compared as well.
  const char* points[] = {"[1,2,3]", "[10,0,1]", R"([0.5,"-inf",2])", R"(["nan",1,-4])"};
  int id = 0;
  for (const char* text : texts) {
    const json exp = text;
    ++id;
    EXPECT_EQ(Answer(by_setvar, R"({"op":"prepare","exp":)" + exp.dump() + "}"),
              json({{"prepared", id}}));
    // The inputs list fixes the order in which a run's values are read, and the answer repeats it:
    // for [1,2,3], x is 1, y is 2 and z is 3.
    EXPECT_EQ(Answer(by_values, R"({"op":"prepare","exp":)" + exp.dump() +
                                    R"(,"inputs":["x","y","z"]})"),
              json({{"prepared", id}, {"inputs", {"x", "y", "z"}}}));
    for (const char* point : points) {
      const json values = json::parse(point);
      // Plays the part of the values list on the other host: position i of the point goes to the
      // i-th letter of "xyz", in the same order as the inputs.
      for (std::size_t i = 0; i < 3; ++i) {
        const json name = std::string(1, "xyz"[i]);
        Answer(by_setvar, R"({"op":"setvar","name":)" + name.dump() +
                              R"(,"value":)" + values[i].dump() + "}");
      }
      const std::string run = R"({"op":"run","id":)" + std::to_string(id);
      EXPECT_EQ(Answer(by_values, run + R"(,"values":)" + point + "}"),
                Answer(by_setvar, run + "}"))
          << text << " at " << point;
      // The formula is read after each run too, to show that values given with a run stay set like
      // those of setvar and update what depends on them: for x at 10, f has to be 20 on both
      // hosts.
      EXPECT_EQ(Answer(by_values, R"({"op":"value","name":"f"})"),
                Answer(by_setvar, R"({"op":"value","name":"f"})"));
    }
  }
}

// Names are trimmed and compared without regard to case, so " Rate " is read back as rate. A
// prepared id must be a JSON integer: 2.0 and "2" are refused as malformed while expression 2
// still exists, whereas an integer that names nothing, such as a released id, gets the answer that
// there is no such expression.
TEST(JsonProtocol, NumericVariablesAndPreparedIds) {
  Host calc;
  const json invalid = Answer(calc, R"({"op":"setvar","name":"pi","value":3})");
  EXPECT_EQ(invalid["failed"], "invalid");
  Converse(calc,
           {
               {R"({"op":"setvar","name":" Rate ","value":0.1})", OK},
               {R"({"op":"getnum","name":"rate"})", {{"value", 0.1}}},
               {R"({"op":"getnum","name":"none"})", {{"value", nullptr}}},
               {R"({"op":"setvar","name":"big","value":"inf"})", OK},
               {R"({"op":"setvar","name":"low","value":"-inf"})", OK},
               {R"({"op":"setvar","name":"nan","value":"nan"})", OK},
               {R"({"op":"getnum","name":"big"})", {{"value", "inf"}}},
               {R"({"op":"getnum","name":"low"})", {{"value", "-inf"}}},
               {R"({"op":"getnum","name":"nan"})", {{"value", "nan"}}},
               {R"({"op":"setvar","name":"x","value":"two"})",
                {{"bad_request", R"(field value must be a number, "nan", "inf" or "-inf")"}}},
               {R"({"op":"prepare","exp":"rate*2"})", {{"prepared", 1}}},
               {R"({"op":"prepare","exp":"rate*3"})", {{"prepared", 2}}},
               {R"({"op":"release","id":1})", OK},
               {R"({"op":"release","id":1})", {{"bad_request", "no prepared expression 1"}}},
               {R"({"op":"run","id":1})", {{"bad_request", "no prepared expression 1"}}},
               {R"({"op":"run","id":2.0})",
                {{"bad_request", "field id must be the integer a prepare answer gave"}}},
               {R"({"op":"run","id":"2"})",
                {{"bad_request", "field id must be the integer a prepare answer gave"}}},
               {R"({"op":"new"})", OK},
               // The new instance forgets the ids of the one before; ids are never given twice.
               {R"({"op":"run","id":2})", {{"bad_request", "no prepared expression 2"}}},
               {R"({"op":"prepare","exp":"1"})", {{"prepared", 3}}},
           });
  // The id survives as the only one the new instance knows; 3 follows the 2 given before the new,
  // so an old id can never come to mean another expression.
  EXPECT_EQ(Answer(calc, R"({"op":"run","id":3})")["result"], "1");
  // The host's constants: exact, and refused where the name is taken.
  EXPECT_EQ(Answer(calc, R"({"op":"defconst","name":"third","value":0.25})"), OK);
  // 0.25*4 is exactly 1, so the constant reached the evaluation with its value unrounded.
  EXPECT_EQ(Answer(calc, R"({"op":"eval","exp":"third*4","vars":false})")["result"], "1");
  EXPECT_EQ(Answer(calc, R"({"op":"defconst","name":"sin","value":1})")["failed"], "invalid");
}

}  // namespace
}  // namespace vandrelcalc::cli

namespace vandrelcalc::cli {
namespace {

TEST(JsonProtocol, EvalAndRunAnswersCarryTheDiagnostic) {
  struct Case {
    const char* exp;
    // The positions count characters of the expression, not UTF-8 bytes: in "１＋ｘ＄" the token runs
    // from 2 to 4, though each of those characters takes three bytes. They are half-open, so the
    // missing operand of "1+" is the empty range 2 to 2. Zero is a real error number here; no
    // error is told by a null diagnostic.
    int first, start, end;
    const char* token;
    // One [number, start, end] triple per error, in the order they are reported; first, start and
    // end repeat the first of them. "2ex" gives two errors over the same range.
    json errors;
    const char* hint;  // the first error's
  };
  const Case cases[] = {
      {"2*(3+4", 1, 2, 3, "(", {{1, 2, 3}}, ""},
      {"１＋ｘ＄", 8, 2, 4, "ｘ＄", {{8, 2, 4}}, ""},
      {"SIN(30) + 2y", 4, 10, 12, "2y", {{4, 10, 12}},
       "a name cannot begin with a digit; a product is written 2*y"},
      {"(1) (2)", 0, 2, 5, ") (", {{0, 2, 5}}, ""},
      {"1+", 0, 2, 2, "", {{0, 2, 2}}, ""},
      {"log(e)+sqrt(-1)", 5, 7, 11, "sqrt", {{5, 7, 11}}, ""},
      {"2 mod 0", 5, 2, 5, "mod", {{5, 2, 5}}, "division by zero"},
      {"2ex", 5, 0, 3, "2ex", {{5, 0, 3}, {4, 0, 3}}, ""},
      {"1e2.5", 5, 0, 5, "1e2.5", {{5, 0, 5}, {8, 0, 5}}, ""},
      // The calculator names the common functions by its option.
      {"round(2.5)", 0, 0, 5, "round", {{0, 0, 5}},
       "round is not a function; it comes with --extras"},
      {"x ? 1 : 2", 8, 0, 9, "x ? 1 : 2", {{8, 0, 9}},
       "\"?\" is not an operator; write iif(x, 1, 2)"},
  };
  Host calc;
  // Turning the box off does not take the diagnostic away, so clients that never show a box can
  // still rely on it.
  Answer(calc, R"({"op":"set","property":"ErrorShowEnabled","value":false})");
  for (const Case& c : cases) {
    const json expected = {
        {"first", c.first},
        {"at", {c.start, c.end}},
        {"token", c.token},
        {"message", Utf16ToUtf8(ErrorMessage(c.first, MessageLanguage::English))},
        {"errors", c.errors},
        {"hint", c.hint}};
    EXPECT_EQ(Answer(calc, json{{"op", "eval"}, {"exp", c.exp}}.dump())["diagnostic"], expected)
        << c.exp;
    // A text with errors can still be prepared; its error comes with each run. The id is read from
    // the answer because one host serves all the cases and the ids keep growing.
    const json prepared = Answer(calc, json{{"op", "prepare"}, {"exp", c.exp}}.dump());
    EXPECT_EQ(Answer(calc, json{{"op", "run"}, {"id", prepared["prepared"]}}.dump())["diagnostic"],
              expected)
        << c.exp;
  }
}

TEST(JsonProtocol, AFailedEvaluationsAnswerCarriesItsDiagnostic) {
  Host calc;
  // A malformed literal in a name that passes, then a text beyond the length bound.
  const std::string exp = "a1ex+" + std::string(40000, 'a');
  const json failed = Answer(calc, json{{"op", "eval"}, {"exp", exp}}.dump());
  ASSERT_EQ(failed["failed"], "overflow");
  // The range 0 to 4 is the name a1ex, found before the overflow ended the call, so what was
  // already known is not lost. The parentheses around the expected value are needed, because a
  // macro would split its arguments at the commas inside the braces.
  EXPECT_EQ(failed["diagnostic"]["errors"], (json{{5, 0, 4}}));
  // Calls that evaluate nothing keep their answers as they were.
  EXPECT_FALSE(Answer(calc, R"({"op":"get","name":"x"})").contains("diagnostic"));
  EXPECT_EQ(Answer(calc, R"({"op":"eval","exp":"1+1"})")["diagnostic"], nullptr);
}

}  // namespace
}  // namespace vandrelcalc::cli

namespace vandrelcalc::cli {
namespace {

// For ops that take a single field besides op. dump does the quoting and escaping, so long texts,
// tabs and CR LF pairs can be passed as they are.
std::string Request(std::string_view op, std::string_view field, const json& value) {
  return json{{"op", op}, {field, value}}.dump();
}

constexpr const char* OVERFLOW_REASON =
    "overflow: a value or a 32,767-character bound was exceeded";

// n characters of code: "1+1+...+1" (n odd), whose value is (n + 1) / 2.
std::string Ones(std::size_t n) {
  // Starts at one character and grows by two, so an odd n is met exactly: 32767 characters hold
  // 16,384 ones. An even n would give a text one character longer than asked for.
  std::string text = "1";
  while (text.size() < n) text += "+1";
  return text;
}

// Only the code part of a text counts for the 32,767-character bound, as for eval: a text
// every run would fail on is refused at prepare with the run's own answer, and a text long
// only in what the rewriting leaves out is kept.
TEST(JsonPrepared, ATextEveryRunFailsOnIsRefusedWithTheRunsReason) {
  const std::string spaces(40000, ' ');
  std::string crlf_pairs;
  for (int i = 0; i < 20000; ++i) crlf_pairs += "\r\n";
  struct Case {
    std::string exp;
    std::string result;  // of its run; empty: refused at prepare
  };
  // The bound itself is allowed: 32,767 characters of code run and 32,769 do not. The same 32,767
  // in parentheses also come to 32,769 and are refused, while 40,000 spaces around three
  // characters of code cost nothing.
  const std::vector<Case> cases = {
      {Ones(32767), "16384"},                    // at the bound
      {Ones(32769), ""},                         // past it
      {"1" + spaces + "+1", "2"},                // long in spaces
      {"1+1 '" + std::string(40000, 'x'), "2"},  // long in its comment
      {"1" + std::string(20000, '\t') + "+1" + std::string(20000, ' '), "2"},
      {"1" + crlf_pairs + "+1", "2"},
      {"(" + Ones(32767) + ")", ""},  // the parentheses count
      // A token the rewriting refuses comes before the bound: every run answers Error.
      {"a b+" + Ones(40000), "Error"},
  };
  for (const Case& c : cases) {
    // A host of its own for each case makes every accepted text id 1, and no variable is left over
    // from the case before.
    Host calc;
    const json prepared = Answer(calc, Request("prepare", "exp", c.exp));
    if (c.result.empty()) {
      EXPECT_EQ(prepared, json({{"failed", "overflow"}, {"reason", OVERFLOW_REASON}}))
          << c.exp.substr(0, 40);
      // The eval answer carries the evaluation's fields as well, so only the kind and the reason
      // can be compared with the refusal.
      const json eval = Answer(calc, Request("eval", "exp", c.exp));
      EXPECT_EQ(eval["failed"], "overflow") << "eval fails on it alike";
      EXPECT_EQ(eval["reason"], OVERFLOW_REASON);
      continue;
    }
    // Stops here if the prepare failed, since the run below would ask for an id that does not
    // exist. Messages show only the first 40 characters, as some texts are tens of thousands long.
    ASSERT_EQ(prepared, json({{"prepared", 1}})) << c.exp.substr(0, 40);
    EXPECT_EQ(Answer(calc, R"({"op":"run","id":1})")["result"], c.result) << c.exp.substr(0, 40);
  }
}

// The same text is refused, accepted and refused again as the constant k comes and goes, so the
// check at prepare has to read the instance as it stands at that moment and cannot depend on the
// text alone.
TEST(JsonPrepared, TheRefusalReadsTheHostsConstantsAsRunsDo) {
  Host calc;
  // An assignment to a constant is refused before the bound is looked at: error 7, no failure.
  const std::string assignment = "k=" + Ones(40000);
  EXPECT_EQ(Answer(calc, Request("prepare", "exp", assignment))["failed"], "overflow");
  EXPECT_EQ(Answer(calc, R"({"op":"defconst","name":"k","value":2})"), OK);
  ASSERT_EQ(Answer(calc, Request("prepare", "exp", assignment)), json({{"prepared", 1}}));
  const json run = Answer(calc, R"({"op":"run","id":1,"vars":false})");
  EXPECT_EQ(run["result"], "Error");
  EXPECT_EQ(run["error_number"], 7);
  // A new instance has no constant: the text fails every run again.
  EXPECT_EQ(Answer(calc, R"({"op":"new"})"), OK);
  EXPECT_EQ(Answer(calc, Request("prepare", "exp", assignment))["failed"], "overflow");
  // The check evaluates nothing on the conversation's instance; a refused text takes no id.
  Answer(calc, R"({"op":"eval","exp":"1/0"})");
  const json before = Answer(calc, R"({"op":"state"})");
  // The id is 2 although two prepares were refused along the way. Preparing z=5 must not assign z,
  // and the captured error 5 must survive: both would show in the state compared at the end.
  EXPECT_EQ(Answer(calc, Request("prepare", "exp", "z=5")), json({{"prepared", 2}}));
  EXPECT_EQ(Answer(calc, Request("prepare", "exp", Ones(32769)))["failed"], "overflow");
  EXPECT_EQ(Answer(calc, R"({"op":"state"})"), before);
}

TEST(JsonPrepared, TheBoundOnCountAndBytesHoldsAndAReleaseFreesItsShare) {
  // The byte part of the test, after the new, keeps no more than two expressions when it is
  // refused, so it is the bytes and not the count that stop it. With 7 and 2 bytes held, 9 are in
  // use and 2 more would make 11; releasing the 7 leaves 2, and the same text then fits.
  Host calc{PreparedBound{.count = 3, .text_bytes = 10}};
  // The number in the reason is the bound this host was built with, not a fixed text.
  const json count_refused = {
      {"failed", "overflow"},
      {"reason", "the host keeps at most 3 prepared expressions: release one to prepare another"}};
  Converse(calc,
           {
               {Request("prepare", "exp", "1"), {{"prepared", 1}}},
               {Request("prepare", "exp", "2"), {{"prepared", 2}}},
               {Request("prepare", "exp", "3"), {{"prepared", 3}}},  // the count at its bound
               {Request("prepare", "exp", "4"), count_refused},      // one past it
               {R"({"op":"release","id":2})", OK},
               {Request("prepare", "exp", "5"), {{"prepared", 4}}},  // ids are never given twice
               {Request("prepare", "exp", "6"), count_refused},
               {R"({"op":"new"})", OK},  // the instance's all go
               // 7 bytes: with the 3 kept, exactly 10.
               {Request("prepare", "exp", "1234567"), {{"prepared", 5}}},
               {Request("prepare", "exp", "89"), {{"prepared", 6}}},
               {Request("prepare", "exp", "1"), {{"prepared", 7}}},
               {R"({"op":"release","id":7})", OK},
               {Request("prepare", "exp", "12"),
                {{"failed", "overflow"},
                 {"reason",
                  "the host keeps at most 10 bytes of prepared texts, 9 of them in use: "
                  "release some to prepare these 2"}}},
               {R"({"op":"release","id":5})", OK},
               {Request("prepare", "exp", "12"), {{"prepared", 8}}},
               {R"({"op":"load","store":{}})", OK},
               {Request("prepare", "exp", "1234567890"), {{"prepared", 9}}},
           });
  EXPECT_EQ(Answer(calc, R"({"op":"run","id":9})")["result"], "1234567890");
}

// Each bound variable is charged its name as sent and 128 bytes; a refused bind creates no
// variable and takes no id, an unbind frees its share, and a new instance forgets them all.
TEST(JsonBound, TheBoundOnBytesHoldsAndUnbindAndNewFreeTheirShares) {
  // "abc" costs 131 bytes and "xy" 130, together exactly the 261 allowed. Unbinding "xy" leaves
  // 131 in use, so "q" at 129 fits. After new both original names fit again, which they could not
  // if the old charges had remained.
  Host calc{{}, BindingBound{.bytes = 2 * 128 + 5}};
  const auto bind = [](std::string_view name) { return Request("bind", "name", name); };
  // The id is passed on unchecked, so the test can also address variables that are no longer
  // bound; those get a bad_request that names the id, while -1 is refused as no id at all.
  const auto setbound = [](int id, double value) {
    return json{{"op", "setbound"}, {"bound", id}, {"value", value}}.dump();
  };
  Converse(calc, {
                     {bind("abc"), {{"bound", 1}}},
                     {bind("xy"), {{"bound", 2}}},  // 261 bytes: the bound exactly
                     {bind("q"),
                      {{"failed", "overflow"},
                       {"reason",
                        "the host keeps at most 261 bytes of bound variables, 261 of them in use: "
                        "unbind some to bind another"}}},
                     {R"({"op":"getnum","name":"q"})", {{"value", nullptr}}},  // not created
                     {R"({"op":"unbind","bound":2})", OK},
                     {bind("q"), {{"bound", 3}}},  // ids are never given twice
                     {setbound(3, 0.5), OK},
                     {R"({"op":"getbound","bound":3})", {{"value", 0.5}}},
                     {setbound(2, 1), {{"bad_request", "no bound variable 2"}}},
                     {R"({"op":"getbound","bound":-1})",
                      {{"bad_request", "field bound must be the integer a bind answer gave"}}},
                     {R"({"op":"new"})", OK},
                     {setbound(1, 1), {{"bad_request", "no bound variable 1"}}},
                     {bind("abc"), {{"bound", 4}}},
                     {bind("xy"), {{"bound", 5}}},
                 });
}

// A bound variable set through setbound is the variable setvar sets, as every later
// request sees it, exact values included.
TEST(JsonBound, SetboundIsSetvarOfTheName) {
  Host by_name, bound;
  // Bound as "Rate" but read and set as "rate" everywhere else: both spellings must lead to one
  // variable.
  Converse(bound, {{Request("bind", "name", "Rate"), {{"bound", 1}}}});
  for (const json& value : {json(0.1), json("nan"), json("-inf"), json(-0.0), json(1e300)}) {
    EXPECT_EQ(Answer(by_name, json{{"op", "setvar"}, {"name", "rate"}, {"value", value}}.dump()),
              OK);
    EXPECT_EQ(Answer(bound, json{{"op", "setbound"}, {"bound", 1}, {"value", value}}.dump()), OK);
    // After each value the two hosts are asked for a computed result, the plain value and the full
    // state, so a setbound that updated only part of what setvar does would show in one of them.
    // The getnum answers write "nan" as a string, which equals itself where a NaN number would
    // not.
    for (const char* line : {R"({"op":"eval","exp":"rate*2"})", R"({"op":"getnum","name":"rate"})",
                             R"({"op":"state"})"}) {
      EXPECT_EQ(Answer(bound, line), Answer(by_name, line)) << line << " after " << value;
    }
    EXPECT_EQ(Answer(bound, R"({"op":"getbound","bound":1})"),
              Answer(by_name, R"({"op":"getnum","name":"rate"})"));
  }
}

// Every failed answer says why; one of an op that evaluates nothing carries no evaluation
// field, whatever the evaluation before left.
TEST(JsonPrepared, FailedAnswersOfOpsThatEvaluateNothingTellOnlyTheFailure) {
  const std::string no_variable = "not a name an expression reads back as a variable";
  const std::string no_word =
      "not a name for a host's function or constant: a built-in word, a variable, or no name "
      "an expression reads";
  struct Case {
    std::string request;
    json answer;
  };
  // The answers are complete, so any further key fails the comparison. Asking for vars explicitly
  // changes nothing for a request that failed.
  const std::vector<Case> cases = {
      {R"({"op":"setvar","name":"sin","value":1})",
       {{"failed", "invalid"}, {"reason", no_variable}}},
      {R"({"op":"setvar","name":"sin","value":1,"vars":false})",
       {{"failed", "invalid"}, {"reason", no_variable}}},
      {R"({"op":"setvar","name":"2x","value":1,"vars":true})",
       {{"failed", "invalid"}, {"reason", no_variable}}},
      {R"({"op":"defconst","name":"sin","value":1})", {{"failed", "invalid"}, {"reason", no_word}}},
      {R"({"op":"defconst","name":"x","value":1})", {{"failed", "invalid"}, {"reason", no_word}}},
      {Request("prepare", "exp", Ones(32769)),
       {{"failed", "overflow"}, {"reason", OVERFLOW_REASON}}},
  };
  Host calc;
  for (const Case& c : cases) {
    // Leaves a captured error behind before every request. Without it, an answer that wrongly
    // repeated the last evaluation's fields could go unnoticed.
    Answer(calc, R"({"op":"eval","exp":"x=1/0"})");
    EXPECT_EQ(Answer(calc, c.request), c.answer) << c.request;
  }
}

TEST(JsonPrepared, AFailedEvaluationKeepsItsFieldsAndAddsTheReasonLast) {
  Host calc;
  const auto answer = calc.json.AnswerLine(Request("eval", "exp", Ones(32769)));
  ASSERT_TRUE(answer.has_value());
  // ordered_json keeps the keys in the order they were written; the plain json used by Answer
  // sorts them, and the order is the point of this test.
  const nlohmann::ordered_json fields = nlohmann::ordered_json::parse(*answer);
  std::vector<std::string> keys;
  for (const auto& [key, value] : fields.items()) keys.push_back(key);
  // A failed evaluation has neither result nor numerical, since the call produced no value.
  EXPECT_EQ(keys, (std::vector<std::string>{"failed", "exp", "error_captured", "error_number",
                                            "box", "diagnostic", "vars", "reason"}));
  EXPECT_EQ(fields["reason"], OVERFLOW_REASON);
}


// The examples of docs/json-protocol.md, run as they are written: each fenced block that
// opens with "$ vandrelcalc --json" is a conversation with a new host, "→ " before a line
// sent and "← " before its answer; "→" alone sends a blank line, which gets none.
struct ExampleLine {
  // The request is empty for a bare arrow. answer stays unset until an answer line is met, and
  // unset is also what AnswerLine gives for a blank line, so the two can be compared directly.
  std::string request;
  std::optional<std::string> answer;
};

struct Example {
  int line = 0;  // where its "$ vandrelcalc" line stands in docs/json-protocol.md
  std::vector<std::string> arguments;
  std::vector<ExampleLine> lines;
};

constexpr std::string_view FENCE = "```";
constexpr std::string_view COMMAND = "$ vandrelcalc ";
// The arrow for a request has no space after it, because it may stand alone; the one for an answer
// includes its space. Their sizes are in bytes, as the offsets taken from the lines are.
constexpr std::string_view SENT = "→";
constexpr std::string_view ANSWERED = "← ";

// Splits at whitespace and knows no quotes: an argument with a space in it would become two words
// with the quote marks left in, so the commands in the document have to do without such arguments.
std::vector<std::string> SplitAtSpaces(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream stream{std::string{text}};
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Reads the document line by line with two pieces of state: whether a fence is open, and which
// example, if any, the lines belong to. Prose and fenced blocks without a command leave example
// null and are skipped.
std::vector<Example> DocumentExamples() {
  std::ifstream file{VANDRELCALC_JSON_PROTOCOL_DOC};
  // A function that returns a value cannot use ASSERT, so a file that does not open is only
  // recorded here and the result is an empty list, which then also fails the check that every op
  // is shown.
  EXPECT_TRUE(file.is_open()) << VANDRELCALC_JSON_PROTOCOL_DOC;
  std::vector<Example> examples;
  std::string text;
  bool in_fence = false;
  // Points into the vector, which may move its elements when it grows. That is harmless because an
  // element is added only while this is null, and the pointer is then set to the new one.
  Example* example = nullptr;
  for (int number = 1; std::getline(file, text); ++number) {
    const std::string_view line = text;
    if (line.starts_with(FENCE)) {
      in_fence = !in_fence;
      // Reset at both the opening and the closing fence, so lines after a block cannot be added to
      // the example before them.
      example = nullptr;
    } else if (in_fence && !example && line.starts_with(COMMAND)) {
      example = &examples.emplace_back();
      example->line = number;
      example->arguments = SplitAtSpaces(line.substr(COMMAND.size()));
    } else if (!example) {
      continue;
    } else if (line == SENT || line.starts_with(std::string{SENT} + " ")) {
      // A bare arrow is 3 bytes long and the text after an arrow and its space starts at byte 4,
      // where substr would throw for the bare one. The minimum makes that case start at 3 and give
      // an empty request.
      example->lines.push_back(
          {std::string{line.substr(std::min(line.size(), SENT.size() + 1))}, std::nullopt});
    } else if (line.starts_with(ANSWERED) && !example->lines.empty() &&
               !example->lines.back().answer) {
      // Reached only if the last request has no answer yet, so an answer without a request, or a
      // second one, falls through to the failure below.
      example->lines.back().answer = std::string{line.substr(ANSWERED.size())};
    } else {
      // Inside an example every line must be understood. Skipping one silently would let a
      // mistyped arrow take a request out of the test.
      ADD_FAILURE() << "line " << number << " of the examples is neither a request nor its "
                    << "answer: " << line;
    }
  }
  return examples;
}

TEST(JsonProtocolDocument, EveryExampleAnswersAsWritten) {
  const std::vector<Example> examples = DocumentExamples();
  std::set<std::string> ops_shown;
  for (const Example& example : examples) {
    // Gives each failure the line in the document, where the mistake may just as well be.
    SCOPED_TRACE("the example at line " + std::to_string(example.line));
    std::vector<const char*> arguments;
    // The pointers refer to the strings in example, which outlives both the parsing and the run
    // below.
    for (const std::string& argument : example.arguments) arguments.push_back(argument.c_str());
    const ParsedArguments parsed = ParseArguments(arguments);
    ASSERT_EQ(parsed.error, "");
    ASSERT_TRUE(parsed.options.json);
    // Examples may be run any number of times and in any order only if none of them leaves a file
    // behind.
    ASSERT_FALSE(parsed.options.form) << "an example keeps no file";
    EXPECT_FALSE(example.lines.empty());

    // In process, the instance set up as the command line sets it up.
    Calculator calc;
    // These steps repeat what the program does with its options. An option used in an example but
    // not applied here would make the in-process answers differ from the documented ones.
    calc.SetErrorShowEnabled(parsed.options.show_error_box);
    if (parsed.options.caption) calc.SetErrorWindowCaption(*parsed.options.caption);
    PreparedBound bound;
    if (const auto& max = parsed.options.max_prepared) bound = {max->first, max->second};
    // A host for each example, so ids start from 1 and no variable carries over, as for a reader
    // who starts the program anew.
    JsonHost host{calc, bound};
    std::string input;
    std::string output;
    for (const ExampleLine& line : example.lines) {
      // Compares the raw text, so the order of keys, the spacing and the form of numbers in the
      // document must be exactly what the host writes.
      EXPECT_EQ(host.AnswerLine(line.request), line.answer) << line.request;
      input += line.request + "\n";
      if (line.answer) output += *line.answer + "\n";
      // The false asks for a discarded value instead of an exception, as some examples send blank
      // or malformed lines. Such a value is not an object and adds no op.
      const json request = json::parse(line.request, nullptr, false);
      // A request answered with bad_request does not count as showing its op, so an op seen only
      // in error examples is still reported as missing.
      if (line.answer && !line.answer->starts_with(R"({"bad_request")") && request.is_object()) {
        ops_shown.insert(request.value("op", ""));
      }
    }

    // And as a person at a shell meets it: the command, its input through a pipe.
    const auto run = testing::RunCli(example.arguments, input);
    // The same requests, blank lines included, must give the same answers through the real
    // program. Exit status 0 is expected even for examples whose requests are refused, since the
    // refusals are answers and not failures of the run.
    EXPECT_EQ(run.out, output);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
  // The sets must be equal, so this fails both for an op that lost its example and for an op that
  // gained one without being listed. Adding an op means extending the document and this list
  // together.
  EXPECT_EQ(ops_shown, (std::set<std::string>{"eval", "get", "clear", "set", "state", "new",
                                               "load", "save", "resize", "about", "setvar",
                                               "getnum", "defconst", "prepare", "run",
                                               "release", "bind", "setbound", "getbound",
                                               "unbind", "names", "define", "value",
                                               "undefine", "defs"}))
      << "every op has an example that it serves";
}

// Looks for the sentence anywhere in the help, so the text around it can change freely while the
// pointer to the document has to stay.
TEST(JsonProtocolDocument, TheHelpPointsToIt) {
  const auto help = testing::RunCli({"--help"});
  EXPECT_NE(help.out.find("docs/json-protocol.md describes every op"), std::string::npos);
}

}  // namespace
}  // namespace vandrelcalc::cli
