// The benchmark's data: the corpus, its reference values, long texts and many-variable sums.
#pragma once

#include <string>
#include <vector>

namespace vandrelcalc::bench {

struct LongText {
  std::string family;  // sum, prod, mixed
  std::string size;    // 1K, 4K, 16K, 32K
  std::u16string text;
};

struct ManyVariables {
  int count;
  std::u16string sum;  // v1+v2+...+vN
};

struct BenchData {
  std::vector<std::u16string> corpus;
  std::vector<std::string> reference;  // reference value of each corpus line, as written
  std::vector<std::u16string> vars;    // the variable definitions evaluated first
  std::vector<std::string> peer_corpus;
  std::vector<LongText> long_texts;
  std::vector<ManyVariables> many_variables;
};

// Reads every data file; exits with a message when one is missing.
const BenchData& Data();

// Evaluates the corpus once after the variable definitions and compares each result text
// with its reference value in the text form of a number. Returns the number of mismatches
// (each printed to stderr).
int CheckCorpus();

}  // namespace vandrelcalc::bench
