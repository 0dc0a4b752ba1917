// EvaluatorState: all per-instance state of one calculator.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/names.hpp"
#include "engine/variables.hpp"

namespace vandrelcalc {

class ErrorDisplay;

enum TokenKindValue : std::int16_t {
  TK_NONE = 0,
  TK_DELIMITER = 101,
  TK_FUNCTION = 102,
  TK_NUMBER = 103,
  TK_VARIABLE = 104,
};

inline constexpr std::u16string_view DEFAULT_ERROR_CAPTION = u"[岚舟表达式求值控件]发现错误：(";

struct EvaluatorState {
  // VarTable, VarNameList and VarsListText.
  VariableTable Vars;

  // RestText is the canonical text with a cursor: the scanner moves the cursor instead of
  // cutting the front off, so scanning stays linear. RestEnd excludes trailing spaces.
  std::u16string RestText;
  std::size_t RestPos = 0;
  std::size_t RestEnd = 0;
  std::u16string_view Token;   // a view into RestText
  std::int16_t TokenKind = TK_NONE;
  Op TokenOp = Op::None;                     // for TK_DELIMITER
  FunctionId TokenFunction = FunctionId::Iif;  // for TK_FUNCTION
  std::int32_t TokenSlot = 0;  // for TK_VARIABLE: its slot, or 0 to look it up by name
  // For TK_NUMBER: its value, when the scanner could read it on the way (ReadNumber's
  // quick path); otherwise ReadNumber reads the token.
  double TokenNumber = 0;
  bool TokenNumberRead = false;

  bool ErrorCaptured = false;
  std::int16_t ErrorNumber = 0;
  bool ErrorShowEnabled = true;

  // ArgList: one value per item of the comma list completed last. The values are kept as
  // computed; a list function reads each through its 15-digit text form (RoundTo15Digits).
  std::vector<double> ArgValues;
  bool ArgListExists = false;  // no list has been completed on this instance yet
  std::vector<double> ListScratch;  // items of the comma lists still open

  std::u16string ErrorWindowCaption{DEFAULT_ERROR_CAPTION};
  double NumericalResult = 0;

  ErrorDisplay* Display = nullptr;

  // "rnd": a private Mersenne Twister, never seeded by the evaluator itself.
  std::mt19937_64 RandomEngine;
  double LastRandom = 0;
  bool RandomDrawn = false;

  // Evaluation bookkeeping.
  int GroupDepth = 0;
  bool Abandoned = false;  // nesting bound hit: the rest of the evaluation is skipped
  bool Busy = false;       // an evaluation is running (guards re-entry from the error box)
};

}  // namespace vandrelcalc
