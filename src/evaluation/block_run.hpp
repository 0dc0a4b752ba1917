// BlockRunner: a program's steps run over a block of points at once, lane by lane.
//
// A block holds up to BLOCK_POINTS points; each value of the program's stack is a row of
// lanes, one per point, and each step is a loop over the lanes (+ - * / and the
// comparisons plain loops the compiler vectorises, the functions and "^" their libm call
// per lane). A lane is flagged where a value that is not finite could vanish (a divisor,
// an operand of "^", a comparison or a function, an item dropped) or a function refuses,
// and the end checks the values left: an unflagged lane had finite values throughout, so
// the point's own run reports nothing and computes the same value. The caller evaluates
// a flagged point through the exact path, which makes every report.
//
// Only a program whose runs change nothing but the result goes over blocks: no
// assignment, no "rnd", no function or changing constant of the host (RunsOverBlocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "evaluation/program.hpp"
#include "evaluation/variables.hpp"

namespace vandrelcalc {

// Points per block: the stack's rows stay in the first-level cache for short programs,
// and the loop over the steps is paid once per this many points.
inline constexpr std::size_t BLOCK_POINTS = 256;

// A variable whose values change from point to point: its slot and one value per point.
struct BlockColumn {
  std::int32_t slot;
  const double* values;
};

class BlockRunner {
 public:
  // Whether the program's steps can run over blocks (see the file comment).
  static bool RunsOverBlocks(const Program& program);

  // Expects: RunsOverBlocks(program). Binds the program's names to the columns (by slot)
  // and to the variables' values as they stand (the other names, which no run changes);
  // false when a name of the program is no variable yet.
  bool Bind(Program& program, const VariableTable& vars, std::span<const BlockColumn> columns);

  // Runs points [first, first + count) of the columns, count <= BLOCK_POINTS: the value of
  // each lane into values[i], and a nonzero flags[i] (NaN, or 1) for each lane the exact
  // path must evaluate.
  void Run(std::size_t first, std::size_t count, double* values, double* flags);

 private:
  // Where a step's named operand comes from: a column, or one value for every lane.
  struct Source {
    const double* column;  // nullptr: `value` in every lane
    double value;
  };

  const Program* program_ = nullptr;
  std::vector<Source> sources_;  // per name of the program
  // The stack: the lanes of each value, either a column's own or the value's row, its
  // position's among stack_size_ rows of BLOCK_POINTS lanes. A step writes its result
  // into its position's row, so a column is read where it is and never copied.
  std::vector<double> rows_;
  std::vector<const double*> lanes_;
};

}  // namespace vandrelcalc
