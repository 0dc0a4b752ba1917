// The exit statuses of vandrelcalc, as --help lists them.
#pragma once

namespace vandrelcalc::cli {

inline constexpr int EXIT_ALL_EVALUATED = 0;
// Arguments or piped lines: some evaluation reported an error, failed or was not made.
inline constexpr int EXIT_SOME_ERROR = 1;
// The arguments were not understood, or the run could not do its work: input could not be
// read, output could not be written, or the --form file could not be used.
inline constexpr int EXIT_RUN_FAILED = 2;

}  // namespace vandrelcalc::cli
