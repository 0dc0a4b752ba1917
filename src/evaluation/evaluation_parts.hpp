// The parts of an instance's state that the scanner and the grammar read and change.
#pragma once

#include <limits>
#include <vector>

#include "base/errors.hpp"
#include "base/host_words.hpp"
#include "evaluation/cursor.hpp"
#include "evaluation/variables.hpp"
#include "functions/arguments.hpp"
#include "functions/random.hpp"

namespace vandrelcalc {

// What the scanner reads and changes: it moves the cursor, creates the variables it
// reads and reports the characters that start no token.
struct ScanParts {
  Cursor Scan;         // the canonical text, the cursor and the current token
  VariableTable Vars;  // VarTable, VarNameList and VarsListText
  ErrorSink Errors;    // the error state and the error box's settings
  // The host's functions and constants; nullptr while it has defined none.
  const HostWords* Host = nullptr;
  // Strict names: a name that is no variable yet is not created as it is read; reading it
  // is ERR_UNDEFINED, and only an assignment creates it.
  bool StrictNames = false;

  ScanParts() = default;
  ScanParts(const ScanParts&) = delete;
  ScanParts& operator=(const ScanParts&) = delete;
};

// What the grammar reads and changes besides: the argument list it leaves for the
// functions, the random engine "rnd" draws from, and its own bookkeeping.
struct EvaluationParts : ScanParts {
  ArgList Args;        // the items of the comma list completed last
  RandomState Random;  // "rnd"

  std::vector<double> ListScratch;  // items of the comma lists still open
  int GroupDepth = 0;               // groups open at the scanner's position

  // The last evaluation's number, after the rendering rules; and the value before them, of
  // the last evaluation that reached them (NaN after one that ended before). A compiled
  // program's run for EvaluateNumber leaves them too.
  double NumericalResult = 0;
  double RawResult = std::numeric_limits<double>::quiet_NaN();

  // Where a compiled program's run for EvaluateNumber goes when it cannot end by itself:
  // flagged (`value` NaN; nothing has changed), or with stores that named formulas read
  // (`value` the result). Set by the instance before each such run, with its context.
  double (*NumberRunEnd)(EvaluationParts& parts, double value) = nullptr;
  void* NumberRunContext = nullptr;
};

}  // namespace vandrelcalc
