// Many instances used concurrently from many threads, one thread per instance at a time:
// every instance gives exactly what the same calls give it in a serial run. Meant to run
// clean under ThreadSanitizer too (the tsan preset).
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vandrelcalc/evaluator.hpp"

namespace vandrelcalc {
namespace {

// The calls every instance makes, in order; "{id}" is the instance's number. Covers
// variables carried between calls, errors with their box, lists, functions, comments,
// full-width text, blank text, clearing and the random generator's private state.
constexpr std::string_view SCRIPT[] = {
    "id={id}",
    "a=id+1",
    "b=a*a,c=b-a",
    "a+b+c",
    "sum(a,b,c)+max(a,b)",
    "x = a mod 3 + b div 2",
    "rnd(1)+rnd(1)",
    "1/0",
    "((a)",
    "   ",
    "'just a note",
    "a*2 'and a comment",
    "\uFF41\uFF0B\uFF11",
    "d=1e-20",
    "2^-50",
    "tan(pi/2)",
    "v{id}=id*id,v{id}+1",
    "#list",
    "#clear",
    "a",
    "#get b",
    "e1=id,e2=e1^2",
    "#list",
};
constexpr std::size_t ROUNDS = 6;  // the script runs this many times per instance
constexpr std::size_t INSTANCES = 24;
constexpr std::size_t THREADS = 8;

std::string Substitute(std::string_view step, std::size_t id) {
  std::string text{step};
  const std::string number = std::to_string(id);
  for (std::size_t pos; (pos = text.find("{id}")) != std::string::npos;) {
    text.replace(pos, 4, number);
  }
  return text;
}

class CountingDisplay final : public ErrorDisplay {
 public:
  void ShowError(std::u16string_view, std::u16string_view text) override {
    ++shown;
    last_text.assign(text);
  }
  int shown = 0;
  std::u16string last_text;
};

// One instance with everything it has told its host so far.
struct Calculator {
  explicit Calculator(std::size_t instance_id) : id(instance_id) { calc.SetErrorDisplay(&display); }

  // Runs the next call of the script and records what the host sees.
  void RunNextStep() {
    const std::string_view step = SCRIPT[next % std::size(SCRIPT)];
    ++next;
    if (step == "#clear") {
      calc.ClearVarList();
      transcript.push_back("clear");
    } else if (step == "#list") {
      transcript.push_back("list " + calc.VarsListUtf8());
    } else if (step.substr(0, 5) == "#get ") {
      transcript.push_back("get " + calc.GetVariableValue(step.substr(5)));
    } else {
      std::string exp = Substitute(step, id);
      std::string result;
      try {
        result = calc.GetExpressionValue(exp);
      } catch (const CallFailed& failure) {
        result = std::string("failed: ") + failure.what();
      }
      transcript.push_back(result + " | " + exp + " | " + std::to_string(calc.ErrorNumber()) +
                           " | " +
                           std::to_string(std::bit_cast<std::uint64_t>(calc.NumericalResult())) +
                           " | " + std::to_string(display.shown));
    }
  }

  std::size_t id;
  Evaluator calc;
  CountingDisplay display;
  std::size_t next = 0;
  std::vector<std::string> transcript;
};

constexpr std::size_t STEPS_PER_INSTANCE = ROUNDS * std::size(SCRIPT);

std::vector<std::vector<std::string>> SerialRun() {
  std::vector<std::vector<std::string>> transcripts;
  for (std::size_t i = 0; i < INSTANCES; ++i) {
    Calculator calculator(i);
    for (std::size_t s = 0; s < STEPS_PER_INSTANCE; ++s) calculator.RunNextStep();
    transcripts.push_back(calculator.transcript);
  }
  return transcripts;
}

TEST(Threads, ConcurrentInstancesGiveTheSerialResults) {
  const auto serial = SerialRun();

  // Each instance has its own lock; a thread takes any instance that is free and runs its
  // next step, so instances move from thread to thread between calls.
  struct Slot {
    explicit Slot(std::size_t id) : calculator(id) {}
    std::mutex lock;
    Calculator calculator;
  };
  std::vector<std::unique_ptr<Slot>> slots;
  for (std::size_t i = 0; i < INSTANCES; ++i) slots.push_back(std::make_unique<Slot>(i));
  std::atomic<std::size_t> steps_left{INSTANCES * STEPS_PER_INSTANCE};
  std::atomic<int> short_lived_mismatches{0};

  auto worker = [&](unsigned seed) {
    std::minstd_rand pick(seed);
    std::size_t iteration = 0;
    while (steps_left.load() > 0) {
      Slot& slot = *slots[pick() % INSTANCES];
      {
        const std::lock_guard<std::mutex> guard(slot.lock);
        if (slot.calculator.next == STEPS_PER_INSTANCE) continue;
        slot.calculator.RunNextStep();
      }
      steps_left.fetch_sub(1);
      // Instances are also made and dropped while the others run.
      if (++iteration % 16 == 0) {
        Evaluator short_lived;
        if (short_lived.Evaluate("2*(3+4)") != "14") short_lived_mismatches.fetch_add(1);
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < THREADS; ++t) threads.emplace_back(worker, t + 1);
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(short_lived_mismatches.load(), 0);
  for (std::size_t i = 0; i < INSTANCES; ++i) {
    EXPECT_EQ(slots[i]->calculator.transcript, serial[i]) << "instance " << i;
  }
}

TEST(Threads, InstancesOwnedByOneThreadEachMatchTheSerialRun) {
  const auto serial = SerialRun();
  std::vector<std::vector<std::string>> transcripts(INSTANCES);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([t, &transcripts] {
      // Thread t owns instances t, t + THREADS, ...; it interleaves their steps.
      std::vector<std::unique_ptr<Calculator>> owned;
      for (std::size_t i = t; i < INSTANCES; i += THREADS) {
        owned.push_back(std::make_unique<Calculator>(i));
      }
      for (std::size_t s = 0; s < STEPS_PER_INSTANCE; ++s) {
        for (auto& calculator : owned) calculator->RunNextStep();
      }
      for (auto& calculator : owned) transcripts[calculator->id] = calculator->transcript;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(transcripts, serial);
}

}  // namespace
}  // namespace vandrelcalc
