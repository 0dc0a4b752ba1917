// Loading the benchmark data and checking the corpus against its reference values.
#include "corpus.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/number_text.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::bench {
namespace {

// Reads text files from the directory VANDRELCALC_BENCH_DATA into one BenchData and judges an
// evaluator's results by comparing texts. Data() runs Load on its first call, and CheckCorpus
// works on that same constant object. Corpus lines and references are paired only by position, so
// blank lines are kept here and Load drops them just for the variable definitions. A file that
// cannot be opened ends the process with status 2.
std::vector<std::string> ReadLines(const std::string& name) {
  const std::string path = std::string(VANDRELCALC_BENCH_DATA) + "/" + name;
  std::ifstream in(path);
  if (!in) {
    std::cerr << "cannot read " << path << "\n";
    std::exit(2);
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  // An empty field between two tabs is kept, but nothing follows a final tab: "a\t\tb" gives three
  // fields, "a\tb\t" only two. Callers therefore check the count before indexing.
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

BenchData Load() {
  BenchData data;
  for (const auto& line : ReadLines("corpus.txt")) data.corpus.push_back(Utf8ToUtf16(line));
  const auto reference = ReadLines("corpus-ref.tsv");
  for (std::size_t i = 1; i < reference.size(); ++i) {  // first line: column names
    const auto fields = SplitTabs(reference[i]);
    // A short row still adds an entry, otherwise every later reference would shift against its
    // corpus line.
    data.reference.push_back(fields.size() >= 4 ? fields[3] : std::string{});
  }
  for (const auto& line : ReadLines("vars.txt")) {
    if (!line.empty()) data.vars.push_back(Utf8ToUtf16(line));
  }
  data.peer_corpus = ReadLines("corpus-peers.txt");
  for (const auto& line : ReadLines("long.txt")) {
    const auto fields = SplitTabs(line);
    if (fields.size() >= 4)
      data.long_texts.push_back({fields[0], fields[1], Utf8ToUtf16(fields[3])});
  }
  for (const auto& line : ReadLines("manyvars.txt")) {
    const auto fields = SplitTabs(line);
    if (fields.size() >= 2)
      data.many_variables.push_back({std::stoi(fields[0]), Utf8ToUtf16(fields[1])});
  }
  return data;
}

// The reference value written in the text form of a number, as a result text would be.
std::string ExpectedResult(const std::string& reference) {
  if (reference == "Error" || reference.empty()) return reference;
  double value = 0;
  // Parsing and rendering again removes differences of spelling: "0.50" and "0.5" give the same
  // double, hence the same text.
  const auto parsed = std::from_chars(reference.data(), reference.data() + reference.size(), value);
  if (parsed.ec != std::errc{}) return reference;
  return Utf16ToUtf8(NumberText(value));
}

}  // namespace

const BenchData& Data() {
  static const BenchData data = Load();
  return data;
}

int CheckCorpus() {
  const BenchData& data = Data();
  Evaluator calc;
  calc.SetErrorShowEnabled(false);
  // The definitions must run before the corpus, on the same instance, so that its lines can read
  // these variables.
  for (auto definition : data.vars) calc.GetExpressionValue(definition);
  int mismatches = 0;
  for (std::size_t i = 0; i < data.corpus.size() && i < data.reference.size(); ++i) {
    std::u16string exp = data.corpus[i];
    std::string result;
    try {
      result = Utf16ToUtf8(calc.GetExpressionValue(exp));
    } catch (const CallFailed& failure) {
      // The failure becomes the result text, so it is compared like any other and the loop goes
      // on.
      result = std::string("failed: ") + failure.what();
    }
    std::string expected = ExpectedResult(data.reference[i]);
    // Magnitudes the result rendering shows as "0".
    if (result == "0" && data.reference[i] != "Error") {
      const double reference = std::strtod(data.reference[i].c_str(), nullptr);
      // With result "0", a reference of -3e-14 is accepted, while 1e-12 stays a mismatch.
      if (std::abs(reference) <= 9.88131291682493e-14) expected = "0";
    }
    if (result != expected) {
      // Every mismatch is counted, but only the first 20 are printed.
      if (++mismatches <= 20) {
        std::cerr << "corpus line " << (i + 1) << ": " << Utf16ToUtf8(data.corpus[i]) << " gave "
                  << result << ", reference " << data.reference[i] << "\n";
      }
    }
  }
  // The loop stops at the shorter list, so unequal lengths count as one more mismatch.
  if (data.corpus.size() != data.reference.size()) {
    std::cerr << "corpus has " << data.corpus.size() << " lines, reference "
              << data.reference.size() << "\n";
    ++mismatches;
  }
  return mismatches;
}

}  // namespace vandrelcalc::bench
