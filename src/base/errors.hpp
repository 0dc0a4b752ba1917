// The ten numbered errors, their fixed messages, and the one funnel that records them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vandrelcalc/error_display.hpp"

namespace vandrelcalc {

enum ErrorCode : std::int16_t {
  ERR_SYNTAX = 0,
  ERR_PARENS = 1,
  ERR_EMPTY = 2,
  ERR_BAD_SYMBOL = 3,
  ERR_UNDEFINED = 4,
  ERR_BAD_ARGUMENT = 5,
  ERR_OVERFLOW = 6,
  ERR_CONST_ASSIGN = 7,
  ERR_BAD_NAME = 8,
  ERR_UNKNOWN = 9,
};

// Each error's fixed message, which the box shows, and an English text of the same
// meaning, in the order of the numbers. The first three messages keep their trailing space.
struct ErrorText {
  ErrorCode number;
  std::u16string_view message;
  std::u16string_view english;
};
inline constexpr std::array ERROR_TEXTS = std::to_array<ErrorText>({
    {ERR_SYNTAX, u"表达式语法错误! ",
     u"syntax error: an operand or operator is missing or out of place"},
    {ERR_PARENS, u"括号不配对! ", u"parentheses do not balance"},
    {ERR_EMPTY, u"表达式不可为空或全为空格(没有输入表达式)! ", u"the expression is empty"},
    {ERR_BAD_SYMBOL, u"表达式中出现了无法识别的标识符!", u"a character that starts no token"},
    {ERR_UNDEFINED, u"发现未定义过的函数或变量的标识符错误!",
     u"a name that was never defined"},
    {ERR_BAD_ARGUMENT, u"函数自变量参数(或运算符的操作数)无效或错误!",
     u"an invalid argument or operand"},
    {ERR_OVERFLOW, u"溢出! 数值已超出范围!", u"overflow: the value is out of range"},
    {ERR_CONST_ASSIGN, u"不可对系统定义的常量赋值!", u"a constant cannot be assigned"},
    {ERR_BAD_NAME, u"标识符命名错误!", u"not a valid name"},
    {ERR_UNKNOWN, u"未知错误!!", u"unknown error"},
});
// How many error numbers there are: 0 to ERROR_COUNT - 1.
inline constexpr std::size_t ERROR_COUNT = ERROR_TEXTS.size();

constexpr bool EveryErrorHasItsRow() {
  for (std::size_t n = 0; n < ERROR_COUNT; ++n) {
    if (static_cast<std::size_t>(ERROR_TEXTS[n].number) != n) return false;
  }
  return ERROR_COUNT == static_cast<std::size_t>(ERR_UNKNOWN) + 1;
}
static_assert(EveryErrorHasItsRow(), "one row per error number, in order");

inline constexpr std::u16string_view ERROR_NUMBER_PREFIX = u"错误号：";
inline constexpr std::u16string_view ERROR_MESSAGE_PREFIX = u"错误信息：";

// The two settings of the error box, which the host keeps with its form, and where the
// box goes.
struct ErrorSettings {
  bool ErrorShowEnabled = true;
  std::u16string ErrorWindowCaption{DEFAULT_ERROR_CAPTION};
  ErrorDisplay* Display = nullptr;  // not owned; nullptr shows nothing
};

// A piece [start, end) of a text; start == end is a point.
struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Where an error was found, in the coordinates the reporting stage knows. Turning it into
// a piece of the host's text waits until someone asks (see api/diagnostic.hpp).
struct ErrorSite {
  enum class Kind : std::uint8_t {
    Host,            // span: in the code part the host passed
    Canonical,       // span: in the canonical text
    CanonicalPoint,  // span.start: the point before that canonical character, or the end
    CanonicalName,   // span.start: where a name of the canonical text starts
    Rewriting,       // a refusal of the rewriting's own tests: worked out by rewriting again
    CodePart,        // the whole code part without its outer spaces
  };
  Kind kind = Kind::Host;
  TextSpan span;
};

struct ReportedError {
  ErrorCode number;
  ErrorSite site;
};

// The error state of an evaluation: the sink every stage reports to.
struct ErrorSink {
  bool ErrorCaptured = false;
  std::int16_t ErrorNumber = 0;
  ErrorSettings Settings;
  // Where the name of the function being applied starts in the canonical text: the site of
  // the functions' reports, set by whoever calls them.
  std::uint32_t FunctionSite = 0;
  // Every error of the evaluation, in order. Only meaningful while ErrorCaptured: the
  // first report of an evaluation starts it afresh, so an evaluation without errors
  // never touches it.
  std::vector<ReportedError> Reports;
};

// Records error n, found at `site`; the first error of an evaluation is also shown (while
// enabled). Never stops the evaluation: the caller carries on with the values it has.
void ReportError(ErrorSink& sink, ErrorCode n, ErrorSite site);

// An error of the function being applied, at its name (sink.FunctionSite).
void ReportError(ErrorSink& sink, ErrorCode n);

// The sites most stages report at.
constexpr ErrorSite HostSite(std::size_t start, std::size_t end) noexcept {
  return {ErrorSite::Kind::Host,
          {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)}};
}
constexpr ErrorSite CanonicalSite(std::size_t start, std::size_t end) noexcept {
  return {ErrorSite::Kind::Canonical,
          {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)}};
}
constexpr ErrorSite CanonicalPointSite(std::size_t at) noexcept {
  return {ErrorSite::Kind::CanonicalPoint,
          {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at)}};
}

// The text of the error box for error n: number line, CR LF, message line.
std::u16string ErrorBoxText(ErrorCode n);

}  // namespace vandrelcalc
