// The WebAssembly face of the C++ API: an Instance and a Prepared class for embind, which
// the package's module (web/src/index.js) wraps in the API a JavaScript program expects.
//
// No C++ exception crosses into JavaScript: each call that can fail records its failure
// (kind and message) on the instance and returns a neutral value, and the wrapper turns
// that record into a thrown Error. Texts cross as UTF-16, the strings of JavaScript, so a
// diagnostic's spans are JavaScript string indices as they stand.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/extras.hpp"
#include "vandrelcalc/utf.hpp"
#include "vandrelcalc/version.h"

namespace vandrelcalc::web {
namespace {

using emscripten::val;

// What the last call of an object failed with; kind NONE when it did not.
enum FailureCode : int {
  NONE = 0,
  OVERFLOW_FAILURE = 1,
  INVALID = 2,
  OUT_OF_MEMORY = 3,
  INTERNAL = 4
};

class FailureRecord {
 public:
  int Kind() const { return kind_; }
  std::string Message() const { return message_; }

  // Runs `call`, recording how it failed; returns what it returned or `otherwise`.
  template <class Call, class Result = std::invoke_result_t<Call>>
  Result Guard(Call&& call, Result otherwise = Result{}) {
    kind_ = NONE;
    try {
      return call();
    } catch (const CallFailed& failure) {
      Record(failure.is_overflow() ? OVERFLOW_FAILURE : INVALID, failure.what());
    } catch (const std::bad_alloc&) {
      Record(OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception& other) {
      Record(INTERNAL, other.what());
    } catch (...) {
      Record(INTERNAL, "unexpected failure");
    }
    return otherwise;
  }
  template <class Call>
  void GuardVoid(Call&& call) {
    Guard(
        [&] {
          call();
          return true;
        },
        false);
  }

 private:
  void Record(int kind, std::string message) {
    kind_ = kind;
    message_ = std::move(message);
  }
  int kind_ = NONE;
  std::string message_;
};

// { first, errors }: each error { number, start, end, token, message, messageChinese, hint,
// shown }; first is the shown one, or null.
val DiagnosticObject(const Diagnostic& diagnostic) {
  val errors = val::array();
  val first = val::null();
  for (const DiagnosticError& error : diagnostic.errors) {
    val item = val::object();
    item.set("number", error.number);
    item.set("start", static_cast<double>(error.start));
    item.set("end", static_cast<double>(error.end));
    item.set("token", diagnostic.Token(error));
    item.set("message", std::u16string(ErrorMessage(error.number, MessageLanguage::English)));
    item.set("messageChinese",
             std::u16string(ErrorMessage(error.number, MessageLanguage::Chinese)));
    item.set("hint", error.hint);
    item.set("shown", error.shown);
    if (error.shown && first.isNull()) first = item;
    errors.call<void>("push", item);
  }
  val result = val::object();
  result.set("first", first);
  result.set("errors", errors);
  return result;
}

val NumberOrUndefined(std::optional<double> value) {
  return value ? val(*value) : val::undefined();
}

class Prepared {
 public:
  explicit Prepared(PreparedExpression expression) : expression_(std::move(expression)) {}

  std::u16string Evaluate() {
    return failure_.Guard([&] { return expression_.Evaluate(); });
  }
  double EvaluateNumber() {
    return failure_.Guard([&] { return expression_.EvaluateNumber(); }, 0.0);
  }
  // { results: Float64Array, errors: Uint8Array } for the values of a Float64Array (or any
  // array of numbers); undefined after a failure.
  val EvaluateMany(std::u16string name, val values) {
    return failure_.Guard(
        [&] {
          const std::vector<double> points =
              emscripten::convertJSArrayToNumberVector<double>(values);
          std::vector<double> results(points.size());
          const std::unique_ptr<bool[]> errors(new bool[points.size() + 1]());
          expression_.EvaluateMany(Utf16ToUtf8(name), points, results,
                                   std::span<bool>(errors.get(), points.size()));
          std::vector<std::uint8_t> flags(errors.get(), errors.get() + points.size());
          val out = val::object();
          out.set("results",
                  val::global("Float64Array")
                      .new_(emscripten::typed_memory_view(results.size(), results.data())));
          out.set("errors", val::global("Uint8Array")
                                .new_(emscripten::typed_memory_view(flags.size(), flags.data())));
          return out;
        },
        val::undefined());
  }
  val LastDiagnostic() {
    return failure_.Guard([&] { return DiagnosticObject(expression_.LastDiagnostic()); },
                          val::undefined());
  }
  std::u16string Expression() const { return expression_.Exp(); }
  int FailureKind() const { return failure_.Kind(); }
  std::string FailureMessage() const { return failure_.Message(); }

 private:
  PreparedExpression expression_;
  FailureRecord failure_;
};

class Instance {
 public:
  Instance() { evaluator_.SetErrorShowEnabled(false); }

  std::u16string Evaluate(std::u16string text) {
    return failure_.Guard([&] {
      std::u16string result = evaluator_.GetExpressionValue(text);
      expression_ = std::move(text);
      return result;
    });
  }
  // The text as the last evaluation left it: folded to ASCII and cut before its comment.
  std::u16string Expression() const { return expression_; }
  double NumericalResult() const { return evaluator_.NumericalResult(); }
  double RawResult() const { return evaluator_.RawResult(); }
  int ErrorNumber() const { return evaluator_.ErrorNumber(); }
  val LastDiagnostic() const { return DiagnosticObject(evaluator_.LastDiagnostic()); }

  void SetVariable(std::u16string name, double value) {
    failure_.GuardVoid([&] { evaluator_.SetVariable(std::u16string_view(name), value); });
  }
  val VariableNumber(std::u16string name) {
    return failure_.Guard(
        [&] { return NumberOrUndefined(evaluator_.VariableNumber(std::u16string_view(name))); },
        val::undefined());
  }
  // [{ name, value }] in the order the variables were created.
  val Variables() const {
    val list = val::array();
    for (const Evaluator::Variable& variable : evaluator_.Variables()) {
      val item = val::object();
      item.set("name", variable.name);
      item.set("value", variable.value);
      list.call<void>("push", item);
    }
    return list;
  }
  std::u16string VarsList() const { return evaluator_.VarsList(); }
  void ClearVariables() { evaluator_.ClearVarList(); }

  // `function` receives the arguments as an array of numbers and answers a number, or
  // anything else for a failure (error 9); the wrapper keeps JavaScript exceptions on its side.
  void DefineFunction(std::u16string name, int min_args, int max_args, val function) {
    failure_.GuardVoid([&] {
      evaluator_.DefineFunction(
          Utf16ToUtf8(name), min_args, max_args, [function](std::span<const double> arguments) {
            val list = val::array();
            for (const double argument : arguments) list.call<void>("push", argument);
            const val answer = function(list);
            return answer.isNumber() ? HostResult::Of(answer.as<double>()) : HostResult::Failed();
          });
    });
  }
  void DefineConstant(std::u16string name, double value) {
    failure_.GuardVoid([&] { evaluator_.DefineConstant(Utf16ToUtf8(name), value); });
  }
  bool UndefineFunction(std::u16string name) {
    return evaluator_.UndefineFunction(Utf16ToUtf8(name));
  }
  bool UndefineConstant(std::u16string name) {
    return evaluator_.UndefineConstant(Utf16ToUtf8(name));
  }

  void SetExtraFunctions(bool defined) {
    failure_.GuardVoid([&] { vandrelcalc::SetExtraFunctions(evaluator_, defined); });
  }

  Prepared* Prepare(std::u16string text) {
    return new Prepared(evaluator_.Prepare(std::u16string_view(text)));
  }

  int FailureKind() const { return failure_.Kind(); }
  std::string FailureMessage() const { return failure_.Message(); }

 private:
  Evaluator evaluator_;
  std::u16string expression_;
  FailureRecord failure_;
};

std::u16string EnglishMessage(int number) {
  return std::u16string(ErrorMessage(number, MessageLanguage::English));
}
std::u16string ChineseMessage(int number) {
  return std::u16string(ErrorMessage(number, MessageLanguage::Chinese));
}

}  // namespace
}  // namespace vandrelcalc::web

EMSCRIPTEN_BINDINGS(vandrelcalc) {
  using namespace vandrelcalc::web;
  using emscripten::allow_raw_pointers;
  emscripten::class_<Prepared>("Prepared")
      .function("evaluate", &Prepared::Evaluate)
      .function("evaluateNumber", &Prepared::EvaluateNumber)
      .function("evaluateMany", &Prepared::EvaluateMany)
      .function("lastDiagnostic", &Prepared::LastDiagnostic)
      .function("expression", &Prepared::Expression)
      .function("failureKind", &Prepared::FailureKind)
      .function("failureMessage", &Prepared::FailureMessage);
  emscripten::class_<Instance>("Instance")
      .constructor<>()
      .function("evaluate", &Instance::Evaluate)
      .function("expression", &Instance::Expression)
      .function("numericalResult", &Instance::NumericalResult)
      .function("rawResult", &Instance::RawResult)
      .function("errorNumber", &Instance::ErrorNumber)
      .function("lastDiagnostic", &Instance::LastDiagnostic)
      .function("setVariable", &Instance::SetVariable)
      .function("variableNumber", &Instance::VariableNumber)
      .function("variables", &Instance::Variables)
      .function("varsList", &Instance::VarsList)
      .function("clearVariables", &Instance::ClearVariables)
      .function("defineFunction", &Instance::DefineFunction)
      .function("defineConstant", &Instance::DefineConstant)
      .function("undefineFunction", &Instance::UndefineFunction)
      .function("undefineConstant", &Instance::UndefineConstant)
      .function("setExtraFunctions", &Instance::SetExtraFunctions)
      .function("prepare", &Instance::Prepare, allow_raw_pointers())
      .function("failureKind", &Instance::FailureKind)
      .function("failureMessage", &Instance::FailureMessage);
  emscripten::function("englishMessage", &EnglishMessage);
  emscripten::function("chineseMessage", &ChineseMessage);
  emscripten::function("version", emscripten::optional_override(
                                      [] { return std::string(VANDRELCALC_VERSION_STRING); }));
}
