// The vandrelcalc extension module: the C++ Evaluator for Python programs.
//
// Each Python Evaluator owns one vandrelcalc::Evaluator and a small shared state (the
// error box callable, the exception that ends a call, the thread guard) that its prepared
// expressions keep too. Spans of diagnostics are turned from UTF-16 code units
// into indices of the Python str.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/error_display.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/formula_set.hpp"
#include "vandrelcalc/extras.hpp"
#include "vandrelcalc/utf.hpp"
#include "vandrelcalc/version.h"

namespace py = pybind11;
namespace vc = vandrelcalc;

namespace {

// These three objects are filled while the module initialises, before any binding or exception
// translator that uses them can run. The raise helpers create instances from them and set
// attributes such as kind or diagnostic on those instances.
py::object g_call_failed;         // vandrelcalc.CallFailed
py::object g_evaluation_error;    // vandrelcalc.EvaluationError
py::object g_failure_kind;        // vandrelcalc.FailureKind
unsigned long g_main_thread = 0;  // the thread Python runs signal handlers on

// The UTF-8 form of a str. A str holding a lone surrogate (from surrogateescape decoding,
// or built with chr) is no text the library can read: ValueError, as the C API answers
// BAD_UTF8, rather than the generic TypeError of a failed conversion.
std::string Utf8(py::handle text) {
  // The size is taken along with the pointer, so a text with an embedded NUL is copied whole. The
  // bytes belong to the str object, which is why they are copied into a std::string before
  // returning.
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (data != nullptr) return std::string(data, static_cast<std::size_t>(size));
  // Only an encoding error is reworded below. Any other failure, such as running out of memory,
  // goes on unchanged.
  if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
  std::string message = "vandrelcalc: the text is not valid Unicode";
  {
    // Constructing this object takes the current Python error out of the interpreter, so that the
    // calls below run with no error set. It is put back at the end, because raise_from needs it as
    // the cause of the ValueError.
    py::error_already_set cause;
    Py_ssize_t start = 0;
    // Zero means success here. For a str of 'a' followed by the lone surrogate D800 the start is
    // 1, and the message ends with "(a lone surrogate, U+D800 at index 1)".
    if (PyUnicodeEncodeError_GetStart(cause.value().ptr(), &start) == 0) {
      char where[64];
      std::snprintf(where, sizeof where, " (a lone surrogate, U+%04X at index %zd)",
                    static_cast<unsigned>(PyUnicode_ReadChar(text.ptr(), start)), start);
      message += where;
    }
    // Drops any error the two lookups may have left, so that the original one is the only error
    // set when raise_from runs.
    PyErr_Clear();
    cause.restore();
  }
  py::raise_from(PyExc_ValueError, message.c_str());
  throw py::error_already_set();
}

// A text argument: a str (or bytes, as std::string takes them), read by Utf8.
struct Text {
  std::string utf8;
};

}  // namespace

namespace pybind11::detail {
// Lets a bound function declare a Text parameter and get it converted while pybind11 loads the
// arguments. An exception thrown from load ends the call with that exception, whereas returning
// false would make pybind11 try the next overload and finish with its general TypeError.
template <>
struct type_caster<Text> {
  PYBIND11_TYPE_CASTER(Text, const_name("str"));
  bool load(handle source, bool convert) {
    if (PyUnicode_Check(source.ptr())) {
      value.utf8 = Utf8(source);
      return true;
    }
    // Anything that is no str goes to pybind11's own std::string conversion, and its bytes are
    // taken over as they are. A type that conversion refuses makes load return false, which leaves
    // the argument to the next overload.
    make_caster<std::string> bytes;
    if (!bytes.load(source, convert)) return false;
    value.utf8 = cast_op<std::string&&>(std::move(bytes));
    return true;
  }
};
}  // namespace pybind11::detail

namespace {

// The length is passed on explicitly, so a NUL inside the text does not cut the Python str short.
py::str ToPy(std::u16string_view text) {
  const std::string utf8 = vc::Utf16ToUtf8(text);
  return py::str(utf8.data(), utf8.size());
}

// One instance used from one thread at a time: a call from another thread while a call
// runs raises instead of entering the instance. The same thread may come back in (from the
// error box or a host function), where the library itself refuses what it must.
class ThreadGuard {
 public:
  // Holds the guard for the length of a C++ block. The bindings create one before they enter the
  // library; scopes of the same thread may nest, and the outermost one to end gives the instance
  // free.
  class Scope {
   public:
    explicit Scope(ThreadGuard& guard) : guard_(guard) {
      const std::thread::id me = std::this_thread::get_id();
      // A default-constructed thread id belongs to no running thread and stands for "no owner".
      std::thread::id expected{};
      // The exchange fails in two cases: another thread owns the guard, or this thread already
      // does. On failure expected holds the owner found, so comparing it with me tells a foreign
      // thread, which is refused, from a nested call, which goes on.
      if (!guard_.owner_.compare_exchange_strong(expected, me) && expected != me) {
        throw std::runtime_error(
            "vandrelcalc: this Evaluator is in use by another thread; an instance is used by "
            "one thread at a time (give each thread its own, or hold a lock)");
      }
      // Counts nested scopes. An evaluate call makes it 1, a property read from its error box
      // makes it 2 and then 1 again, and the guard stays owned until evaluate itself returns.
      ++guard_.depth_;
    }
    ~Scope() {
      // The count is changed while this thread still owns the guard, and the owner is cleared
      // last. The other way round, a new owner could start counting while the old one was still
      // writing depth_.
      if (--guard_.depth_ == 0) guard_.owner_.store(std::thread::id{});
    }
    // A copy would decrement depth_ a second time and release the guard too early.
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ThreadGuard& guard_;
  };

 private:
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched only by the owner
};

// An exception that ends the whole call it is raised in: a BaseException that is no
// Exception (KeyboardInterrupt, SystemExit, GeneratorExit, asyncio's CancelledError).
// A host function or the error box that raises one leaves it here; from then on no Python
// code of that call runs, and the call raises it once the library returns. Set and taken
// only by the thread of the call, so it is read without the GIL.
struct Fatal {
  std::optional<py::error_already_set> exception;

  bool Pending() const noexcept { return exception.has_value(); }
  // Keeps e when it ends the call; false for an Exception, which the caller handles.
  bool Keep(py::error_already_set& e) {
    if (e.matches(PyExc_Exception)) return false;
    exception = std::move(e);
    return true;
  }
  // Raises the exception kept, if any. Needs the GIL.
  void RaisePending() {
    if (!exception) return;
    // Moved out and cleared before it is thrown, so the next call on the instance starts with
    // nothing pending. Otherwise host functions and the error box would stay silent from then on.
    py::error_already_set e = std::move(*exception);
    exception.reset();
    throw e;
  }
};

// The error box: a Python callable taking (caption, text). An Exception it raises is
// reported as unraisable and the evaluation carries on; one that ends the call is kept.
class PyErrorDisplay final : public vc::ErrorDisplay {
 public:
  explicit PyErrorDisplay(Fatal& fatal) : fatal_(fatal) {}
  py::object callable = py::none();
  // Called by the library, possibly while a bulk evaluation runs with the GIL released, so the GIL
  // is taken here. The pending test comes first because it needs no GIL: a call that is already
  // ending does not wait for it.
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    if (fatal_.Pending()) return;
    py::gil_scoped_acquire gil;
    try {
      callable(ToPy(caption), ToPy(text));
    } catch (py::error_already_set& e) {
      if (!fatal_.Keep(e)) e.discard_as_unraisable("vandrelcalc error box");
    }
  }

 private:
  // A plain reference is enough: SharedState holds both this display and the shared_ptr that keeps
  // the Fatal alive.
  Fatal& fatal_;
};

// What an instance and the objects made from it have in common. Prepared expressions and bound
// variables hold it by shared_ptr next to their own library object, so they all pass through one
// guard.
struct SharedState {
  ThreadGuard guard;
  // Whether an evaluation that reports an error raises EvaluationError (raise_errors);
  // shared with the prepared expressions, which evaluate as their instance does.
  bool raise_errors = false;
  // Shared with the host functions, which the library may keep after the instance ends.
  std::shared_ptr<Fatal> fatal = std::make_shared<Fatal>();
  // Has to stay below fatal: members are initialised in the order of declaration, and this
  // initialiser dereferences the pointer.
  PyErrorDisplay display{*fatal};
};

// One evaluating call into the library (evaluate, evaluate_number): run() under the
// thread guard, then the fatal exception of a host function or the error box, if one was
// raised meanwhile, in place of the result or of the library's own failure.
template <class Run>
auto Evaluation(SharedState& state, Run run) {
  // The scope covers the raising too, so no other thread can enter the instance while the pending
  // exception is being taken out of the shared state.
  ThreadGuard::Scope scope(state.guard);
  try {
    auto result = run();
    // Needed on the success path as well. A host function that raised has only answered Failed to
    // the library, which may then finish normally with an error result.
    state.fatal->RaisePending();
    return result;
  } catch (...) {
    // Replaces the library's own exception by the pending one. When the exception caught is the
    // one raised by the line in the try block, nothing is pending any more, this call does
    // nothing, and the rethrow passes it on.
    state.fatal->RaisePending();
    throw;
  }
}

struct PyEvaluator;

// The state is shared, not copied: changing raise_errors on the Evaluator also changes how its
// existing prepared expressions report errors.
struct PyPrepared {
  vc::PreparedExpression prepared;
  std::shared_ptr<SharedState> state;
};

// A bound variable and the state of its instance, whose thread guard it shares.
struct PyBound {
  vc::BoundVariable variable;
  std::shared_ptr<SharedState> state;
};

// The object behind a Python Evaluator. The formula set is built from evaluator and declared after
// it, so it is destroyed while the evaluator still exists. The order of these members therefore
// matters.
struct PyEvaluator {
  vc::Evaluator evaluator;
  std::shared_ptr<SharedState> state = std::make_shared<SharedState>();
  std::unique_ptr<vc::FormulaSet> formulas;  // made when first asked for
  std::shared_ptr<vc::CancelFlag> formulas_cancel;  // kept alive for the set's recalculations

  // Every method of the Python formula mapping reaches the set through here, so even a read
  // creates it. It then stays until the instance ends, and an Evaluator whose formulas are never
  // touched has none.
  vc::FormulaSet& Formulas() {
    if (!formulas) formulas = std::make_unique<vc::FormulaSet>(evaluator);
    return *formulas;
  }

  // The variables as they are now, in the order of the table.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (vc::Evaluator::Variable& variable : evaluator.Variables()) {
      names.push_back(std::move(variable.name));
    }
    return names;
  }

  // Sets the variables in order; a name the table refuses throws CallFailed, the names
  // before it staying set.
  void Assign(const std::vector<std::pair<std::string, double>>& assignments) {
    for (const auto& [name, value] : assignments) evaluator.SetVariable(std::string_view(name), value);
  }
};

// The named formulas of an Evaluator, which it keeps alive.
struct PyFormulas {
  // A bare pointer: the keep_alive on the _formulas property is what holds the Evaluator while
  // this object exists. Each read of that property makes a new wrapper, and all of them lead to
  // the same formula set.
  PyEvaluator* owner;
};

// The namedtuple types are looked up in the module on each call. An example of the offsets: in a
// text of one character outside the 16-bit range, a plus sign and x, the x starts at UTF-16 unit 3
// but at index 2 of the Python str.
py::object DiagnosticToPy(const vc::Diagnostic& diagnostic) {
  py::module_ m = py::module_::import("vandrelcalc._core");
  py::list errors;
  for (const vc::DiagnosticError& e : diagnostic.errors) {
    // The arguments are positional and follow the field order of the DiagnosticError namedtuple
    // made in the module's initialisation. Adding or moving a field there means changing this call
    // too.
    errors.append(m.attr("DiagnosticError")(
        e.number, vc::CodePointOffset(diagnostic.text, e.start),
        vc::CodePointOffset(diagnostic.text, e.end), ToPy(diagnostic.Token(e)), e.shown,
        ToPy(vc::ErrorMessage(e.number, vc::MessageLanguage::English)),
        ToPy(vc::ErrorMessage(e.number, vc::MessageLanguage::Chinese)), ToPy(e.hint)));
  }
  return m.attr("Diagnostic")(ToPy(diagnostic.text), py::tuple(errors));
}

// The names a text uses: each kind a tuple of names, their spans (as the diagnostic's, in
// indices of the text) in a tuple of pairs beside it.
py::object NamesToPy(const vc::FormulaNames& names) {
  py::module_ m = py::module_::import("vandrelcalc._core");
  const auto names_of = [](const std::vector<vc::NameUse>& list) {
    py::list out;
    for (const vc::NameUse& use : list) out.append(py::str(use.name));
    return py::tuple(out);
  };
  const auto spans_of = [&](const std::vector<vc::NameUse>& list) {
    py::list out;
    for (const vc::NameUse& use : list) {
      out.append(py::make_tuple(vc::CodePointOffset(names.text, use.start),
                                vc::CodePointOffset(names.text, use.end)));
    }
    return py::tuple(out);
  };
  // The keys carry the same words as the first four fields of Names, so a caller can go from a
  // tuple of names to its spans. Item k of a span tuple belongs to item k of the names beside it.
  py::dict spans;
  spans["reads"] = spans_of(names.reads);
  spans["assigns"] = spans_of(names.assigns);
  spans["functions"] = spans_of(names.functions);
  spans["constants"] = spans_of(names.constants);
  // Positional as well: the order is that of the Names namedtuple's fields.
  return m.attr("Names")(names_of(names.reads), names_of(names.assigns),
                         names_of(names.functions), names_of(names.constants), spans,
                         DiagnosticToPy(names.diagnostic));
}

// Whether this call raises on an error: its own raise_errors when given, else the instance's.
bool Raises(const SharedState& state, std::optional<bool> per_call) {
  return per_call.value_or(state.raise_errors);
}

// EvaluationError for the first error of diagnostic (the one the error box shows; the
// others are in its diagnostic attribute). The hint is that error's hint when the library
// gives one, else None.
[[noreturn]] void RaiseEvaluationError(const vc::Diagnostic& diagnostic) {
  py::object py_diagnostic = DiagnosticToPy(diagnostic);
  py::tuple errors = py_diagnostic.attr("errors");
  // Needs at least one error in the diagnostic; RaiseIfReported, the only caller, has tested that.
  py::object first = errors[0];
  const int number = first.attr("number").cast<int>();
  py::object message = first.attr("message");
  py::object hint = py::getattr(first, "hint", py::none());
  // The library's missing hint arrives as an empty str and is turned into None, which is also what
  // leaves it out of the message below.
  if (!hint.is_none() && py::len(hint) == 0) hint = py::none();
  // The message is put together in up to three steps. Number 4 with message M, token 'y' at index
  // 2 and hint H gives "error 4: M at 'y' (index 2); H". Without a token the place is left out,
  // and without a hint the last part.
  py::str text = py::str("error {}: {}").format(number, message);
  const py::str token = first.attr("token");
  if (py::len(token) != 0) text = py::str("{} at {!r} (index {})").format(text, token, first.attr("start"));
  if (!hint.is_none()) text = py::str("{}; {}").format(text, hint);
  // The exception object is created by hand instead of from a message alone, because the
  // attributes have to be set on it before it is raised.
  py::object error = g_evaluation_error(text);
  error.attr("number") = number;
  error.attr("message") = message;
  error.attr("hint") = hint;
  error.attr("diagnostic") = py_diagnostic;
  PyErr_SetObject(g_evaluation_error.ptr(), error.ptr());
  throw py::error_already_set();
}

// EvaluationError when the diagnostic holds an error.
void RaiseIfReported(const vc::Diagnostic& diagnostic) {
  if (!diagnostic.empty()) RaiseEvaluationError(diagnostic);
}

// A variable's value: a real number, as float() takes one (int, float, bool, NumPy's
// scalars, any object with __float__ or __index__). Anything else is TypeError, an int
// beyond the range of a float ValueError.
double VariableValue(py::handle name, py::handle value) {
  // PyFloat_AsDouble signals failure by returning -1.0 with an error set, and -1.0 is a valid
  // value too. The comparison settles nearly every call cheaply, and PyErr_Occurred decides the
  // rest.
  const double number = PyFloat_AsDouble(value.ptr());
  if (number != -1.0 || !PyErr_Occurred()) return number;
  const std::string what = py::repr(name).cast<std::string>();
  if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
    // raise_from keeps the original OverflowError as the cause of the new ValueError, so a
    // traceback shows both.
    py::raise_from(PyExc_ValueError,
                   ("the value of " + what + " is beyond the range of a float").c_str());
  } else if (PyErr_ExceptionMatches(PyExc_TypeError)) {
    py::raise_from(PyExc_TypeError, ("the value of " + what +
                                     " must be a real number, not " +
                                     py::type::handle_of(value).attr("__name__").cast<std::string>())
                                        .c_str());
  }
  // Reached with one of the two exceptions above set, or with whatever else the value's own
  // __float__ raised, which goes out unchanged.
  throw py::error_already_set();
}

// The UTF-8 form of a variable name given as a key: a str or bytes; nothing for any other
// key, which names no variable.
std::optional<std::string> KeyName(py::handle key) {
  // May throw for a str with a lone surrogate, through Utf8. For a key of another type the empty
  // answer lets each caller choose: lookups raise KeyError, membership tests say False, and
  // setting raises TypeError.
  if (PyUnicode_Check(key.ptr())) return Utf8(key);
  if (PyBytes_Check(key.ptr())) return std::string(py::reinterpret_borrow<py::bytes>(key));
  return std::nullopt;
}

[[noreturn]] void RaiseKeyError(py::handle key) {
  // The key object itself is given to KeyError, so the message shows its repr, as a dict's does.
  PyErr_SetObject(PyExc_KeyError, key.ptr());
  throw py::error_already_set();
}

// What update, setdefault and evaluate(names=...) set: (name, value) pairs from a mapping
// (anything with keys()), an iterable of pairs, then keyword arguments, as dict.update reads
// them. All are read and converted before any is set, so a wrong key or value changes
// nothing.
using Assignments = std::vector<std::pair<std::string, double>>;

// The name of a key that is to be set: TypeError for a key that is no str (or bytes).
std::string NameToSet(py::handle key) {
  std::optional<std::string> name = KeyName(key);
  if (!name) {
    throw py::type_error("variable names are str, not " +
                         py::type::handle_of(key).attr("__name__").cast<std::string>());
  }
  return std::move(*name);
}

// The name is checked before the value, so when both are wrong the key is the one reported.
void AddAssignment(Assignments& out, py::handle key, py::handle value) {
  std::string name = NameToSet(key);
  out.emplace_back(std::move(name), VariableValue(key, value));
}

// The component removes variables all at once (clear), never one: KeyError, as a
// MutableMapping refuses a key it cannot remove.
[[noreturn]] void RaiseNoRemoval() {
  throw py::key_error("variables cannot be removed one by one; clear() removes them all");
}

// Entries keep the order in which they were read, and keyword arguments come last. Since Assign
// sets them in that order, the later one of a repeated name wins: update({'x': 1}, x=2) leaves x
// at 2. A source of None adds nothing.
Assignments ReadAssignments(py::handle source, const py::kwargs& more = {}) {
  Assignments out;
  if (!source.is_none()) {
    // Having keys() is the whole test for a mapping, so an object of any class that offers keys()
    // and indexing will do, another Evaluator included.
    if (py::hasattr(source, "keys")) {
      for (py::handle key : source.attr("keys")()) AddAssignment(out, key, source[key]);
    } else {
      std::size_t index = 0;
      for (py::handle item : source) {
        // Converts any iterable into a tuple, so ['x', 1] works as well as ('x', 1). An item that
        // cannot be iterated raises TypeError here.
        const py::tuple pair(py::reinterpret_borrow<py::object>(item));
        if (py::len(pair) != 2) {
          throw py::value_error("update sequence element #" + std::to_string(index) +
                                " has length " + std::to_string(py::len(pair)) +
                                "; 2 is required");
        }
        AddAssignment(out, pair[0], pair[1]);
        ++index;
      }
    }
  }
  for (auto [key, value] : more) AddAssignment(out, key, value);
  return out;
}

// Makes a library function out of a Python callable. Exceptions are sorted into the library's
// result kinds, and one that ends the call is left in fatal, from where Evaluation or RunInBlocks
// raises it after the library has returned.
vc::HostFunction WrapHostFunction(py::function fn, std::shared_ptr<Fatal> fatal) {
  // Copies of the std::function may be made with the GIL released, so the callable is
  // held through a shared_ptr whose last owner takes the GIL to drop it.
  std::shared_ptr<py::object> held(new py::object(std::move(fn)), [](py::object* p) {
    // Deleting the object lowers a Python reference count, which must not happen without the GIL,
    // and the last copy may go away on a path where it is not held.
    py::gil_scoped_acquire gil;
    delete p;
  });
  return [held, fatal = std::move(fatal)](std::span<const double> arguments) -> vc::HostResult {
    if (fatal->Pending()) return vc::HostResult::Failed();  // the call is ending
    py::gil_scoped_acquire gil;
    try {
      py::tuple args(arguments.size());
      // Each argument becomes a Python float, so the callable never sees an int, even for a whole
      // number.
      for (std::size_t i = 0; i < arguments.size(); ++i) args[i] = py::float_(arguments[i]);
      py::object result = (*held)(*args);
      const double value = PyFloat_AsDouble(result.ptr());
      // A result that is no real number is thrown as its TypeError and sorted by the handler below
      // like an exception of the function itself: one that returns None is reported as unraisable
      // and answers Failed.
      if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
      return vc::HostResult::Of(value);
    } catch (py::error_already_set& e) {
      // These two tests have to come before Keep. ValueError and OverflowError are Exceptions, so
      // Keep would return false for them and they would be reported as unraisable instead of
      // becoming a domain or an overflow error.
      if (e.matches(PyExc_ValueError)) return vc::HostResult::Domain();
      if (e.matches(PyExc_OverflowError)) return vc::HostResult::Overflowed();
      if (!fatal->Keep(e)) e.discard_as_unraisable("vandrelcalc host function");
      return vc::HostResult::Failed();
    } catch (...) {
      // A C++ exception, for example from a failed allocation, is answered as Failed too and does
      // not travel through the library.
      return vc::HostResult::Failed();
    }
  };
}

// Reading the points of evaluate_many: any real numeric buffer, of any shape and strides,
// item by item in C order (the last index varying fastest), each item converted to double.

using ItemReader = double (*)(const unsigned char*);

// Copied with memcpy because an item of a strided or packed buffer need not be aligned for its
// type. Integers beyond 2^53 are rounded to a double: 9007199254740993 is read as
// 9007199254740992.
template <class T>
double ReadItem(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return static_cast<double>(value);
}

// IEEE binary16 (NumPy's float16), which C++20 has no type for.
double ReadHalf(const unsigned char* p) {
  std::uint16_t bits;
  std::memcpy(&bits, p, sizeof bits);
  // Five bits of exponent, ten of fraction, one of sign. For 0xC100 the exponent is 16 and the
  // fraction 256, so the magnitude is (256 + 1024) * 2^(16 - 25) = 2.5, and the sign bit makes it
  // -2.5.
  const int exponent = (bits >> 10) & 0x1F;
  const int fraction = bits & 0x3FF;
  // Exponent 0 holds zero and the subnormal numbers, which have no implied leading bit: fraction 1
  // is 2^-24. Exponent 31 is infinity with a zero fraction and NaN with any other.
  const double magnitude = exponent == 0 ? std::ldexp(fraction, -24)
                           : exponent == 31
                               ? (fraction != 0 ? std::numeric_limits<double>::quiet_NaN()
                                                : std::numeric_limits<double>::infinity())
                               : std::ldexp(fraction + 1024, exponent - 25);
  // The sign is applied last, so 0x8000 comes out as negative zero.
  return (bits & 0x8000) != 0 ? -magnitude : magnitude;
}

// Looks at the byte instead of copying it into a bool, for which a byte other than 0 or 1 would
// not be a valid value.
double ReadBool(const unsigned char* p) { return *p != 0 ? 1.0 : 0.0; }

// The class of a format letter. Together with the item size it selects the function that reads one
// item.
enum class ItemKind : unsigned char { Signed, Unsigned, Real, Boolean };

// The struct-module codes of the real numbers; the item size comes from the buffer, so
// native ('@') and standard ('<', '>', '=', '!') sizes read alike.
constexpr std::pair<char, ItemKind> kItemKinds[] = {
    {'d', ItemKind::Real},     {'f', ItemKind::Real},     {'e', ItemKind::Real},
    {'g', ItemKind::Real},     {'b', ItemKind::Signed},   {'h', ItemKind::Signed},
    {'i', ItemKind::Signed},   {'l', ItemKind::Signed},   {'q', ItemKind::Signed},
    {'n', ItemKind::Signed},   {'B', ItemKind::Unsigned}, {'H', ItemKind::Unsigned},
    {'I', ItemKind::Unsigned}, {'L', ItemKind::Unsigned}, {'Q', ItemKind::Unsigned},
    {'N', ItemKind::Unsigned}, {'?', ItemKind::Boolean},
};

// The letter alone does not fix the width: 'l' is 8 bytes on 64-bit Linux and 4 on Windows. A pair
// with no reader answers null, which Points turns into a refusal.
ItemReader ReaderFor(ItemKind kind, py::ssize_t size) {
  switch (kind) {
    case ItemKind::Signed:
      if (size == 1) return ReadItem<std::int8_t>;
      if (size == 2) return ReadItem<std::int16_t>;
      if (size == 4) return ReadItem<std::int32_t>;
      if (size == 8) return ReadItem<std::int64_t>;
      break;
    case ItemKind::Unsigned:
      if (size == 1) return ReadItem<std::uint8_t>;
      if (size == 2) return ReadItem<std::uint16_t>;
      if (size == 4) return ReadItem<std::uint32_t>;
      if (size == 8) return ReadItem<std::uint64_t>;
      break;
    case ItemKind::Real:
      if (size == 2) return ReadHalf;
      if (size == 4) return ReadItem<float>;
      if (size == 8) return ReadItem<double>;
      // Comes after the test for 8 bytes, so on a platform whose long double is as wide as a
      // double the plain double reader is used.
      if (size == sizeof(long double)) return ReadItem<long double>;
      break;
    case ItemKind::Boolean:
      if (size == 1) return ReadBool;
      break;
  }
  return nullptr;
}

// What values is, for a refusal: its type, and its dtype when it has one (NumPy's).
std::string Described(py::handle values) {
  std::string text = py::str(py::type::handle_of(values).attr("__module__")).cast<std::string>();
  // The module name is left out for built-in types: a list is described as "list", a NumPy array
  // as "numpy.ndarray of dtype" and its dtype.
  text = (text == "builtins" ? "" : text + ".") +
         py::str(py::type::handle_of(values).attr("__qualname__")).cast<std::string>();
  if (py::hasattr(values, "dtype"))
    text += " of dtype " + py::str(values.attr("dtype")).cast<std::string>();
  return text;
}

[[noreturn]] void RefuseItems(py::handle values, const std::string& format) {
  // Buffer formats mark complex items with a Z, as in 'Zd' for NumPy's complex128, and object
  // references with an O. Whatever else had no reader gets the general wording.
  const char* what = format.find('Z') != std::string::npos   ? "complex numbers"
                     : format.find('O') != std::string::npos ? "Python objects"
                                                             : "items that are no numbers";
  throw py::type_error(
      "evaluate_many: values must be real numbers (integers, floats or "
      "bools); got " +
      Described(values) + ", a buffer of " + what + " (format '" + format + "')");
}

// The buffer of values; one that will not be read as a buffer (NumPy's datetime64) is
// refused as RefuseItems refuses, with the exporter's reason as the cause.
py::buffer_info Request(py::buffer values) {
  try {
    return values.request();
  } catch (py::error_already_set& e) {
    // Only the two exception types an exporter uses to decline are reworded as TypeError; any
    // other goes on as it is.
    if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_BufferError)) throw;
    const std::string message =
        "evaluate_many: values must be real numbers (integers, floats "
        "or bools); got " +
        Described(values) + ", which gives no buffer of numbers";
    // The message is complete before the error is put back, because building it calls into Python.
    // raise_from then takes the restored error as the cause.
    e.restore();
    py::raise_from(PyExc_TypeError, message.c_str());
    throw py::error_already_set();
  }
}

// The points of one evaluate_many call, handed out a block at a time. A C-contiguous
// buffer of native doubles is read in place; any other is converted block by block (with
// the GIL released, into a block-sized scratch), so a large one is never copied whole.
class Points {
 public:
  // Works out once how the items are to be read: how many there are, their byte order, the reader,
  // and whether the memory can be used directly. An unsuitable buffer is refused here, before any
  // point is evaluated.
  explicit Points(py::buffer source) : info_(Request(source)) {
    // Starting from 1 makes a buffer without dimensions count as one point, while an extent of 0
    // in any dimension makes the count 0.
    count_ = 1;
    for (py::ssize_t extent : info_.shape) count_ *= static_cast<std::size_t>(extent);
    std::string_view code = info_.format;
    bool swapped = false;
    // The first character may state the byte order. '@' and '=' mean the machine's own, so only
    // '<', '>' and '!' can lead to a swap.
    if (!code.empty() && std::string_view("@=<>!").find(code.front()) != std::string_view::npos) {
      const bool big = code.front() == '>' || code.front() == '!';
      const bool little = code.front() == '<';
      // Swapped only where the order stated differs from the machine's: on a little-endian one
      // '>d' is swapped and '<d' is not.
      swapped = (big && std::endian::native == std::endian::little) ||
                (little && std::endian::native == std::endian::big);
      code.remove_prefix(1);
    }
    // Just one letter may remain, so the formats of structured or repeated items find no row.
    const auto row = std::find_if(std::begin(kItemKinds), std::end(kItemKinds), [&](const auto& r) {
      return code.size() == 1 && code[0] == r.first;
    });
    if (row != std::end(kItemKinds)) read_ = ReaderFor(row->second, info_.itemsize);
    // Covers both failures, no row for the letter and no reader for its size. RefuseItems does not
    // return, so row can be dereferenced below.
    if (read_ == nullptr) RefuseItems(source, info_.format);
    // An item of one byte has no byte order, whatever the prefix says.
    swapped_ = swapped && info_.itemsize > 1;
    py::ssize_t step = info_.itemsize;
    direct_ = !swapped_ && row->second == ItemKind::Real && info_.itemsize == sizeof(double);
    // Walks from the last dimension outwards and compares each stride with the one that gapless C
    // order needs. For doubles of shape (2, 3) those are 8 and then 24; a transposed or sliced
    // array differs and is converted instead. A dimension of extent 1 is not compared, since its
    // stride is never used to move.
    for (std::size_t d = info_.shape.size(); d-- > 0;) {
      if (info_.shape[d] > 1 && info_.strides[d] != step) direct_ = false;
      step *= info_.shape[d];
    }
    index_.assign(info_.shape.size(), 0);
  }

  std::size_t Count() const noexcept { return count_; }
  const std::vector<py::ssize_t>& Shape() const noexcept { return info_.shape; }

  // The next k points, in C order. No Python call: runs with the GIL released.
  std::span<const double> Next(std::size_t k) {
    // The two ways of serving a block differ in lifetime: a direct span points into the caller's
    // buffer and lasts as long as this object, while a converted one points into scratch_ and
    // holds only until the next call. Nothing here limits k, so callers must not ask for more
    // points than are left.
    if (direct_) {
      const auto* data = reinterpret_cast<const double*>(info_.ptr) + done_;
      done_ += k;
      return {data, k};
    }
    // Only ever grows, so a shorter last block causes no new allocation.
    scratch_.resize(std::max(scratch_.size(), k));
    const auto* base = static_cast<const unsigned char*>(info_.ptr);
    const auto size = static_cast<std::size_t>(info_.itemsize);
    unsigned char bytes[sizeof(long double)];
    for (std::size_t i = 0; i < k; ++i) {
      const unsigned char* item = base + offset_;
      if (swapped_) {
        // Reversed into a local copy, because the buffer belongs to the caller and may be
        // read-only.
        std::reverse_copy(item, item + size, bytes);
        item = bytes;
      }
      scratch_[i] = read_(item);
      Step();
    }
    done_ += k;
    return {scratch_.data(), k};
  }

 private:
  // Moves offset_ to the next item in C order.
  void Step() {
    // Works like an odometer. For doubles of shape (2, 3) with strides (8, 16) the offsets run 0,
    // 16, 32; the next step reaches 48, finds the last index used up, goes back to 0 and moves the
    // first index on, giving 8. No multiplication over all indices is needed for each item.
    for (std::size_t d = info_.shape.size(); d-- > 0;) {
      offset_ += info_.strides[d];
      if (++index_[d] < info_.shape[d]) return;
      offset_ -= info_.strides[d] * info_.shape[d];
      index_[d] = 0;
    }
  }

  py::buffer_info info_;  // holds the view while the points run
  std::size_t count_ = 0;
  ItemReader read_ = nullptr;
  bool swapped_ = false;
  bool direct_ = false;
  std::size_t done_ = 0;
  std::vector<py::ssize_t> index_;  // of the next item
  py::ssize_t offset_ = 0;          // of the next item from info_.ptr, in bytes
  std::vector<double> scratch_;
};

// The values as a buffer: a buffer as it is, any other iterable of numbers copied into an
// array('d').
py::buffer AsBuffer(py::handle values) {
  if (PyObject_CheckBuffer(values.ptr())) return py::reinterpret_borrow<py::buffer>(values);
  // The array constructor iterates over values and converts each item itself, so an item that is
  // no number raises its TypeError here.
  return py::module_::import("array").attr("array")("d", values);
}

// Points run in blocks; between two blocks the call looks for a fatal exception of a host
// function and, on the thread that handles signals, runs the signal handlers (Ctrl-C). A
// block is sized to take about kBlockTime: short enough that Ctrl-C answers at once, long
// enough that taking the GIL back costs nothing per point.
constexpr std::chrono::nanoseconds kBlockTime = std::chrono::milliseconds(1);
// Over several threads a block starts them anew: it is made longer, so that starting them
// stays a small part of it.
constexpr std::chrono::nanoseconds kParallelBlockTime = std::chrono::milliseconds(20);
constexpr std::size_t kFirstBlock = 32;      // small: the cost of a point is not known yet
constexpr std::size_t kMaxBlock = 1u << 20;  // bounds the scratch of a converted buffer

// As many points as would have taken kBlockTime in the block just run, at most twice as
// many (a block that ran fast by chance does not make the next one long).
std::size_t NextBlock(std::size_t block, std::chrono::nanoseconds took,
                      std::chrono::nanoseconds block_time) {
  // With a target of 1 ms, a block of 32 that took 0.1 ms would fit 320 points but is held to 64,
  // while a block of 1024 that took 4 ms is followed by one of 256. Blocks thus grow step by step
  // and shrink at once.
  const std::size_t most = std::min(2 * block, kMaxBlock);
  // A clock too coarse to measure the block gives zero, which the division below could not take;
  // the block is simply doubled.
  if (took.count() <= 0) return most;
  const double fit = static_cast<double>(block) * static_cast<double>(block_time.count()) /
                     static_cast<double>(took.count());
  // At least one point, since a block of none would make no progress however slow a point is.
  return fit >= static_cast<double>(most) ? most
                                          : std::max<std::size_t>(1, static_cast<std::size_t>(fit));
}

// A result array of the given shape and item type: NumPy's when it is installed, else an
// array.array of typecode (a memoryview of that shape over it unless one-dimensional).
py::object ResultArray(const py::object& numpy, const std::vector<py::ssize_t>& shape,
                       std::size_t count, const char* dtype, const char* typecode,
                       std::size_t itemsize) {
  py::tuple dims(shape.size());
  for (std::size_t d = 0; d < shape.size(); ++d) dims[d] = py::int_(shape[d]);
  if (!numpy.is_none()) return numpy.attr("zeros")(dims, dtype);
  // Created from zero bytes of the full length, so count times itemsize must match typecode; the
  // callers pass both together.
  py::object array = py::module_::import("array").attr("array")(
      typecode, py::bytes(std::string(count * itemsize, '\0')));
  if (shape.size() == 1) return array;
  // A memoryview can change its item type or its shape only by way of plain bytes, which is why it
  // is cast to "B" first and then to the type and dimensions wanted.
  return py::memoryview(array).attr("cast")("B").attr("cast")(typecode, dims);
}

// The error flags into the errors array.
void WriteFlags(const py::object& errors, const bool* flags, std::size_t n) {
  // Asks for a writable view. The flags are stored one after another, which suits both kinds of
  // result array: they were made here without gaps, and a NumPy bool and an item of typecode 'b'
  // both take one byte.
  py::buffer_info eout = py::reinterpret_borrow<py::buffer>(errors).request(true);
  auto* e = static_cast<unsigned char*>(eout.ptr);
  for (std::size_t i = 0; i < n; ++i) e[i] = flags[i] ? 1 : 0;
}

// A bulk evaluation that the host's flag or limit stopped: the points from `done` on are
// NaN (and flagged), and CallFailed of kind CANCELLED carries the count and the arrays.
[[noreturn]] void RaiseCancelled(std::size_t done, std::size_t n, bool limit_reached,
                                 std::span<double> results, const py::object& results_object,
                                 const py::object& errors_object) {
  // Only results is filled here. The flags from done on were already written by BulkStop::Raise,
  // the caller.
  std::fill(results.begin() + static_cast<std::ptrdiff_t>(done), results.end(),
            std::numeric_limits<double>::quiet_NaN());
  // This object is never thrown; it serves to word the message. The Python exception is filled in
  // by hand because it also carries the two arrays, which the general translator for CallFailed
  // knows nothing about.
  const vc::EvaluationCancelled stopped(done, n, limit_reached,
                                        limit_reached ? "evaluate_many reached max_points (" +
                                                            std::to_string(done) + " of " +
                                                            std::to_string(n) + " points)"
                                                      : "evaluate_many was cancelled after " +
                                                            std::to_string(done) + " of " +
                                                            std::to_string(n) + " points");
  py::object error = g_call_failed(stopped.what());
  error.attr("kind") = g_failure_kind.attr("CANCELLED");
  error.attr("done") = done;
  error.attr("points") = n;
  error.attr("results") = results_object;
  error.attr("errors") = errors_object;
  PyErr_SetObject(g_call_failed.ptr(), error.ptr());
  throw py::error_already_set();
}

// How far a stoppable evaluate_many got: the points its limit allows, and where the
// host's flag stopped it.
struct BulkStop {
  // Shared ownership keeps the flag alive for the whole run, during which other Python threads may
  // drop their references to it.
  std::shared_ptr<vc::CancelFlag> cancel;
  // The smaller of max_points and n: a limit of 100 on 30 points gives 30 and so counts as no stop
  // at all.
  std::size_t allowed;
  // Set by RunInBlocks when the library reports a cancelled block, and counted from the first
  // point of the whole call.
  std::optional<std::size_t> stopped_at;

  BulkStop(std::shared_ptr<vc::CancelFlag> flag, std::optional<std::size_t> max_points,
           std::size_t n)
      : cancel(std::move(flag)), allowed(max_points ? std::min(*max_points, n) : n) {}
  // The library is handed the flag but no limit. It sees one block at a time, so a limit would
  // start afresh with each; RunInBlocks enforces the limit by never running past allowed.
  vc::StopOptions Options() const noexcept { return {cancel.get(), vc::StopOptions::NO_LIMIT}; }
  bool Stopped(std::size_t n) const noexcept { return stopped_at || allowed < n; }
  // A stop by the flag counts before the limit, because it happened at an earlier point than the
  // limit would have.
  std::size_t Done() const noexcept { return stopped_at ? *stopped_at : allowed; }
  // After points cut short: the flags from Done() on set, and CallFailed raised.
  [[noreturn]] void Raise(std::size_t n, std::span<double> results, bool* flags,
                          const py::object& results_object, const py::object& errors_object) const {
    // The pointer is null when the caller did not ask for errors, and then there is no errors
    // array to write either.
    if (flags != nullptr) {
      std::fill(flags + Done(), flags + n, true);
      WriteFlags(errors_object, flags, n);
    }
    // Without a recorded position the limit must have been the reason, which selects the wording
    // of the message.
    RaiseCancelled(Done(), n, !stopped_at, results, results_object, errors_object);
  }
};

// Runs a bulk evaluation of n points in blocks, in the instance's thread guard and with
// the GIL released: `evaluate(done, k)` evaluates points [done, done + k). Between blocks
// the signal handlers run (on the main thread, so that Ctrl-C answers) and the next block
// is sized to kBlockTime (kParallelBlockTime over threads); a stop ends the run where it
// stopped, and a fatal exception of a host function is raised after it.
template <typename EvaluateBlock>
void RunInBlocks(SharedState& state, std::size_t n, unsigned threads, BulkStop& stop,
                 EvaluateBlock evaluate) {
  Fatal& fatal = *state.fatal;
  // Python runs signal handlers on its main thread only, so a call from any other thread skips the
  // check and the cost of taking the GIL for it.
  const bool handles_signals = PyThread_get_thread_ident() == g_main_thread;
  {
    ThreadGuard::Scope scope(state.guard);
    try {
      // Declared inside the try block, so that it ends, and the GIL is back, before the handler
      // below runs. RaisePending there needs the GIL.
      py::gil_scoped_release release;
      std::size_t done = 0;
      std::size_t block = kFirstBlock;
      do {  // at least once: the names are checked when there are no points too
        // Cuts the last block to what the limit leaves. With no points, or with max_points 0, k is
        // 0 and evaluate runs once on empty spans.
        const std::size_t k = std::min(block, stop.allowed - done);
        const auto start = std::chrono::steady_clock::now();
        try {
          evaluate(done, k);
        } catch (const vc::EvaluationCancelled& stopped) {
          // The library counts within the block it was given: 10 points done in a block that began
          // at 96 make 106. The position is recorded instead of thrown, so that the caller can
          // still hand out the points finished.
          stop.stopped_at = done + stopped.points_done();
          break;
        }
        done += k;
        // A pending exception ends the run without looking at the remaining points, since it will
        // replace the result anyway.
        if (fatal.Pending() || done == stop.allowed) break;
        if (handles_signals) {
          py::gil_scoped_acquire gil;
          // An exception from a signal handler, usually KeyboardInterrupt, leaves through the
          // handler below and ends the whole call. No partial result is given out for it, unlike
          // for a stop.
          if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
        block = NextBlock(block, std::chrono::steady_clock::now() - start,
                          threads == 1 ? kBlockTime : kParallelBlockTime);
      } while (done < n);
    } catch (...) {
      // As in Evaluation, an exception left by a host function goes before the one caught here.
      fatal.RaisePending();
      throw;
    }
  }
  // Reached after the loop has ended or was left by break. The caller looks at stop only after
  // this function returns, so a host function's exception also goes before a cancellation.
  fatal.RaisePending();
}

// PreparedExpression.evaluate_number(x, y, ...): the inputs set from the values and the
// text evaluated, as one call into the library.
double EvaluateWithInputs(PyPrepared& self, const py::args& values,
                          std::optional<bool> raise_errors) {
  // Up to eight values need no heap allocation, which counts in a loop that calls this once for
  // each point. Larger counts use the vector, and numbers points to whichever is in use.
  constexpr std::size_t USUAL_INPUTS = 8;  // held on the stack
  std::array<double, USUAL_INPUTS> on_stack;
  std::vector<double> on_heap;
  double* numbers = on_stack.data();
  if (values.size() > USUAL_INPUTS) {
    on_heap.resize(values.size());
    numbers = on_heap.data();
  }
  for (std::size_t k = 0; k < values.size(); ++k) {
    // float(value) as Python takes it: a TypeError for what is no real number.
    numbers[k] = PyFloat_AsDouble(values[k].ptr());
    // -1.0 is both the error mark and a possible input, so the error state decides. All values are
    // converted before the library is entered, and a wrong one leaves every variable as it was.
    if (numbers[k] == -1.0 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  }
  const std::span<const double> span{numbers, values.size()};
  const double result =
      Evaluation(*self.state, [&] { return self.prepared.EvaluateNumber(span); });
  // The instance's raise_errors holds unless this call gave its own.
  if (Raises(*self.state, raise_errors)) RaiseIfReported(self.prepared.LastDiagnostic());
  return result;
}

// The first of the three evaluate_many overloads: a single name lands here, a sequence of names in
// EvaluateNamed, and a mapping given alone in EvaluateMapping. The points are read, evaluated and
// written block by block, and the results take the shape of values.
py::object EvaluateMany(PyPrepared& self, const Text& name, py::handle values, bool with_errors,
                        unsigned threads, std::shared_ptr<vc::CancelFlag> cancel,
                        std::optional<std::size_t> max_points) {
  // Made first, so that values of an unsuitable type are refused before any result array is
  // allocated.
  Points points(AsBuffer(values));
  const std::size_t n = points.Count();

  // Stays None when the import fails for whatever reason, and ResultArray then falls back to the
  // array module.
  py::object numpy = py::none();
  try {
    numpy = py::module_::import("numpy");
  } catch (py::error_already_set&) {
  }
  py::object results = ResultArray(numpy, points.Shape(), n, "float64", "d", sizeof(double));
  py::object errors =
      with_errors ? ResultArray(numpy, points.Shape(), n, "bool", "b", 1) : py::none();
  // Held until the function ends. The results are written through this pointer with the GIL
  // released, and an open view keeps the array from being resized meanwhile.
  py::buffer_info out = py::reinterpret_borrow<py::buffer>(results).request(true);
  const std::span<double> all_results(static_cast<double*>(out.ptr), n);
  // A separate array of C++ bools, because the errors array is a Python object that the blocks
  // must not touch without the GIL. Its items start as false and are copied over at the end.
  std::unique_ptr<bool[]> flags;
  if (with_errors) flags = std::make_unique<bool[]>(n);

  BulkStop stop(std::move(cancel), max_points, n);
  // The callback runs without the GIL and so uses only memory set up before. Points moves forward
  // by itself, which fits because RunInBlocks calls this once for each block, in order.
  RunInBlocks(*self.state, n, threads, stop, [&](std::size_t done, std::size_t k) {
    self.prepared.EvaluateMany(
        name.utf8, points.Next(k), all_results.subspan(done, k),
        with_errors ? std::span<bool>(flags.get() + done, k) : std::span<bool>(),
        vc::ParallelOptions{threads}, stop.Options());
  });
  // Raise does not return and writes the flags itself, so the lines below handle complete runs
  // only.
  if (stop.Stopped(n)) stop.Raise(n, all_results, flags.get(), results, errors);
  if (!with_errors) return results;
  WriteFlags(errors, flags.get(), n);
  return py::make_tuple(results, errors);
}

// evaluate_many over several variables: each column a buffer of values or a single value
// for every point. With NumPy, the columns broadcast as NumPy broadcasts them (a column of
// one value is kept as one, any other is viewed in the common shape); without it they have
// one length or a single value. The points run in blocks as evaluate_many's, each column
// read a block at a time.
py::object EvaluateColumns(PyPrepared& self, const std::vector<std::string>& names,
                           const std::vector<py::object>& values, bool with_errors,
                           const py::object& index, unsigned threads,
                           std::shared_ptr<vc::CancelFlag> cancel,
                           std::optional<std::size_t> max_points) {
  if (names.empty()) throw py::value_error("evaluate_many: no column");
  py::object numpy = py::none();
  try {
    numpy = py::module_::import("numpy");
  } catch (py::error_already_set&) {
  }
  std::vector<py::object> arrays;
  std::vector<py::ssize_t> shape;
  if (!numpy.is_none()) {
    py::list shapes;
    for (const py::object& v : values) {
      // Arrays, numbers and lists as NumPy takes them; any other iterable as the
      // one-variable form takes it.
      const bool numpy_reads = PyObject_CheckBuffer(v.ptr()) || py::hasattr(v, "__array__") ||
                               PyNumber_Check(v.ptr()) || PyList_Check(v.ptr()) ||
                               PyTuple_Check(v.ptr());
      arrays.push_back(numpy.attr("asarray")(numpy_reads ? v : py::object(AsBuffer(v))));
      shapes.append(numpy.attr("shape")(arrays.back()));
    }
    // NumPy works out the common shape and raises ValueError itself when the columns do not fit
    // together.
    for (py::handle extent : numpy.attr("broadcast_shapes")(*shapes)) {
      shape.push_back(extent.cast<py::ssize_t>());
    }
    py::tuple dims(shape.size());
    for (std::size_t d = 0; d < shape.size(); ++d) dims[d] = py::int_(shape[d]);
    for (py::object& a : arrays) {
      if (numpy.attr("size")(a).cast<std::size_t>() != 1 && !dims.equal(a.attr("shape"))) {
        // Makes a view and copies nothing: a column of shape (3, 1) seen as (3, 4) gets a stride
        // of 0 in its last dimension, and Points reads each value four times by stepping through
        // the strides.
        a = numpy.attr("broadcast_to")(a, dims);
      }
    }
  } else {
    for (const py::object& v : values) {
      // Without NumPy a plain number becomes an array of one item, so that the code below deals
      // with buffers only.
      arrays.push_back(PyNumber_Check(v.ptr()) && !PyObject_CheckBuffer(v.ptr())
                           ? py::module_::import("array").attr("array")("d", py::make_tuple(v))
                           : py::object(AsBuffer(v)));
    }
  }
  std::vector<Points> columns;
  columns.reserve(arrays.size());
  for (const py::object& a : arrays) columns.emplace_back(AsBuffer(a));
  // The points: the length the columns share, a column of one value going with any.
  std::size_t n = 1;
  // True until a column with a count other than 1 is found. It tells the starting value n = 1 from
  // a length that a column has really set.
  bool all_single = true;
  for (const Points& column : columns) {
    if (column.Count() == 1) continue;
    // For columns of 5, 1 and 5 values the single one is skipped and n is 5; 5 and 4 are refused.
    // An empty column counts as a length of 0, not as a single value.
    if (!all_single && column.Count() != n) {
      throw py::value_error("evaluate_many: the columns differ in length: " + std::to_string(n) +
                            " and " + std::to_string(column.Count()) +
                            " values (one value goes with any length)");
    }
    // Without NumPy the first column of more or fewer than one value gives the results their
    // shape. With NumPy the broadcast shape is already known.
    if (all_single && shape.empty() && numpy.is_none()) shape = column.Shape();
    n = column.Count();
    all_single = false;
  }
  // All columns hold a single value: the result is one point in the first column's shape.
  if (numpy.is_none() && shape.empty()) shape = columns.front().Shape();
  // The single values, read once; the others a block at a time.
  std::vector<double> singles(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Next moves past what it hands out, so a single value can be fetched only once and is kept
    // here for all blocks. When n is 1 nothing is fetched, and the block itself reads every
    // column.
    if (columns[c].Count() == 1 && n != 1) singles[c] = columns[c].Next(1)[0];
  }

  py::object results = ResultArray(numpy, shape, n, "float64", "d", sizeof(double));
  py::object errors = with_errors ? ResultArray(numpy, shape, n, "bool", "b", 1) : py::none();
  py::buffer_info out = py::reinterpret_borrow<py::buffer>(results).request(true);
  const std::span<double> all_results(static_cast<double*>(out.ptr), n);
  std::unique_ptr<bool[]> flags;
  if (with_errors) flags = std::make_unique<bool[]>(n);

  BulkStop stop(std::move(cancel), max_points, n);
  std::vector<vc::PreparedExpression::Column> block_columns(columns.size());
  RunInBlocks(*self.state, n, threads, stop, [&](std::size_t done, std::size_t k) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const bool single = columns[c].Count() == 1 && n != 1;
      // A single value goes to the library as a column of length 1 in every block, any other
      // column as its next k values. All columns are read by the same k, which keeps their points
      // in step.
      block_columns[c] = {names[c], single ? std::span<const double>{&singles[c], 1}
                                           : columns[c].Next(k)};
    }
    self.prepared.EvaluateMany(
        block_columns, all_results.subspan(done, k),
        with_errors ? std::span<bool>(flags.get() + done, k) : std::span<bool>(),
        vc::ParallelOptions{threads}, stop.Options());
  });
  // Comes before the Series are made, so the arrays carried by CallFailed are plain ones even for
  // a DataFrame.
  if (stop.Stopped(n)) stop.Raise(n, all_results, flags.get(), results, errors);
  if (with_errors) WriteFlags(errors, flags.get(), n);
  // A DataFrame's points come back as Series on its index.
  if (!index.is_none()) {
    // Imported only when there is an index, which EvaluateMapping passes for a DataFrame alone;
    // other calls do not need pandas.
    const py::object series = py::module_::import("pandas").attr("Series");
    results = series(results, py::arg("index") = index);
    if (with_errors) errors = series(errors, py::arg("index") = index);
  }
  if (!with_errors) return results;
  return py::make_tuple(results, errors);
}

// evaluate_many(mapping): the mapping's names and columns; a pandas DataFrame's columns by
// name, the results on its index.
py::object EvaluateMapping(PyPrepared& self, py::handle mapping, bool with_errors,
                           unsigned threads, std::shared_ptr<vc::CancelFlag> cancel,
                           std::optional<std::size_t> max_points) {
  std::vector<std::string> names;
  std::vector<py::object> values;
  // Recognised by three attributes instead of by type, so pandas is not imported just to ask. A
  // dict has none of them.
  const bool frame = py::hasattr(mapping, "columns") && py::hasattr(mapping, "index") &&
                     py::hasattr(mapping, "to_numpy");
  for (py::handle item : mapping.attr("items")()) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    // Goes through the Text conversion, so a name with a lone surrogate raises the same ValueError
    // here as for a single name.
    names.push_back(py::cast<Text>(pair[0]).utf8);
    // A DataFrame's column comes as a Series; to_numpy takes its values without the index, which
    // is handed on separately.
    values.push_back(frame ? pair[1].attr("to_numpy")() : py::reinterpret_borrow<py::object>(pair[1]));
  }
  return EvaluateColumns(self, names, values, with_errors,
                         frame ? py::object(mapping.attr("index")) : py::object(py::none()),
                         threads, std::move(cancel), max_points);
}

// evaluate_many(names, columns): one column per name, in order.
py::object EvaluateNamed(PyPrepared& self, const std::vector<Text>& names, py::sequence values,
                         bool with_errors, unsigned threads,
                         std::shared_ptr<vc::CancelFlag> cancel,
                         std::optional<std::size_t> max_points) {
  // Checked before any pairing, because the loop below takes its count from names and would leave
  // extra columns unnoticed.
  if (static_cast<std::size_t>(py::len(values)) != names.size()) {
    throw py::value_error("evaluate_many: " + std::to_string(names.size()) + " names and " +
                          std::to_string(py::len(values)) + " columns");
  }
  std::vector<std::string> utf8;
  std::vector<py::object> columns;
  for (std::size_t k = 0; k < names.size(); ++k) {
    utf8.push_back(names[k].utf8);
    columns.push_back(values[k]);
  }
  return EvaluateColumns(self, utf8, columns, with_errors, py::none(), threads,
                         std::move(cancel), max_points);
}

// The FailureKind member of a kind.
const char* KindName(vc::FailureKind kind) noexcept {
  // The strings have to match the members of the FailureKind enum made at initialisation, since
  // the exception translator looks them up there as attributes.
  switch (kind) {
    case vc::FailureKind::Overflow:
      return "OVERFLOW";
    case vc::FailureKind::InvalidArgument:
      return "INVALID_ARGUMENT";
    case vc::FailureKind::Cancelled:
      return "CANCELLED";
  }
  // Reached only by a value outside the enumerators listed.
  return "INVALID_ARGUMENT";
}

py::str Repr(PyEvaluator& self) {
  // Printing is guarded as well: a repr from another thread while a call runs raises RuntimeError.
  ThreadGuard::Scope scope(self.state->guard);
  const std::size_t count = self.evaluator.Variables().size();
  return py::str(
             "<vandrelcalc.Evaluator: {} variable{}, raise_errors={}, error_show_enabled={}, "
             "error_window_caption={!r}>")
      .format(count, count == 1 ? "" : "s", self.state->raise_errors,
              self.evaluator.ErrorShowEnabled(), ToPy(self.evaluator.ErrorWindowCaption()));
}

}  // namespace

// Sets the module up in an order that matters: the FailureKind enum and the exceptions first,
// since translators and bindings use them, then the namedtuple types, then the classes. The
// namedtuple types are kept only as module attributes, where DiagnosticToPy, NamesToPy and the
// value method look them up by name.
PYBIND11_MODULE(_core, m) {
  m.doc() = "The VandrelCalc expression evaluator (the compiled part of the vandrelcalc package).";
  m.attr("__version__") = VANDRELCALC_VERSION_STRING;
  // Asked from the threading module, not taken from the current thread, because the first import
  // may happen on a thread other than the main one.
  g_main_thread =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

  py::module_ enum_module = py::module_::import("enum");
  g_failure_kind =
      enum_module.attr("Enum")("FailureKind",
                               py::make_tuple("OVERFLOW", "INVALID_ARGUMENT", "CANCELLED"));
  // Pickle finds a class by its module and name, so the name given here has to be one under which
  // the package offers it. The same holds for the types below.
  g_failure_kind.attr("__module__") = "vandrelcalc";
  g_failure_kind.attr("__doc__") = "What kind of failure ended a call.";
  m.attr("FailureKind") = g_failure_kind;

  // The call returns a new reference, and reinterpret_steal takes it over without counting it
  // again.
  g_call_failed = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "vandrelcalc.CallFailed",
      "A call that produced no result (a text over the length bounds, a name the variable "
      "table refuses, a prepared expression whose instance has ended, a call from inside an "
      "evaluation of the same instance). Its kind attribute is a FailureKind.",
      PyExc_RuntimeError, nullptr));
  m.attr("CallFailed") = g_call_failed;
  // An exception of another type is not caught here: it leaves the function, and pybind11 offers
  // it to the next translator. The GIL is held while a translator runs, so Python objects may be
  // created.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vc::CallFailed& e) {
      py::object error = g_call_failed(e.what());
      error.attr("kind") = g_failure_kind.attr(KindName(e.kind()));
      // A call cut short says how far it got.
      if (const auto* stopped = dynamic_cast<const vc::BulkEvaluationStopped*>(&e)) {
        error.attr("done") = stopped->points_done();
        error.attr("points") = stopped->points();
      }
      PyErr_SetObject(g_call_failed.ptr(), error.ptr());
    }
  });

  g_evaluation_error = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "vandrelcalc.EvaluationError",
      "An evaluation that reported an error, raised in place of the result text 'Error' when "
      "errors raise (Evaluator(raise_errors=True), or raise_errors=True for one call). A "
      "ValueError. Its attributes are those of the first error, the one the error box shows: "
      "number (0 to 9), message (the English message of that number) and hint (what is wrong "
      "at its span, or None when there is no hint); diagnostic is the Diagnostic of the "
      "evaluation, with every error and its span.",
      PyExc_ValueError, nullptr));
  m.attr("EvaluationError") = g_evaluation_error;

  py::module_ collections = py::module_::import("collections");
  // The fields are filled by position in DiagnosticToPy, and RaiseEvaluationError reads some by
  // name; both depend on this list.
  py::object error_type = collections.attr("namedtuple")(
      "DiagnosticError",
      py::make_tuple("number", "start", "end", "token", "shown", "message", "message_zh",
                     "hint"));
  error_type.attr("__module__") = "vandrelcalc";
  error_type.attr("__doc__") =
      "One error of an evaluation: its number, its span [start, end) as indices of the "
      "Diagnostic's text (a Python str), the text of that span, whether it is the first "
      "error (the one the error box shows), its English and Chinese messages, and a hint: "
      "what is wrong at the span, in English (\"round is not a function; ...\"), or the "
      "empty text where the message says all there is.";
  m.attr("DiagnosticError") = error_type;
  py::object diagnostic_type =
      collections.attr("namedtuple")("Diagnostic", py::make_tuple("text", "errors"));
  diagnostic_type.attr("__module__") = "vandrelcalc";
  diagnostic_type.attr("__doc__") =
      "Every error of the last evaluation in order (errors, a tuple of DiagnosticError, "
      "empty when there was none) and the code part of the text evaluated (text) that their "
      "spans point into.";
  m.attr("Diagnostic") = diagnostic_type;
  py::object names_type = collections.attr("namedtuple")(
      "Names", py::make_tuple("reads", "assigns", "functions", "constants", "spans", "diagnostic"));
  names_type.attr("__module__") = "vandrelcalc";
  names_type.attr("__doc__") =
      "The names a text uses, worked out without evaluating it: the variables it reads and "
      "assigns, the functions it calls and the constants it uses, each a tuple of canonical "
      "names (lower case, aliases resolved) in the order of first appearance; spans, a dict "
      "of the same four keys, holds the (start, end) of each first appearance, indices of "
      "the text; diagnostic is what reading the text reported (a Diagnostic).";
  m.attr("Names") = names_type;
  py::object formula_value_type = collections.attr("namedtuple")(
      "FormulaValue", py::make_tuple("result", "numerical", "diagnostic", "failed_through"));
  formula_value_type.attr("__module__") = "vandrelcalc";
  formula_value_type.attr("__doc__") =
      "A named formula's value as its last recalculation left it: the result text ('Error' "
      "for a failed formula), its numerical value (0.0 when failed), the Diagnostic of its "
      "evaluation, and failed_through: the formula whose error it failed through without "
      "being evaluated, or None.";
  m.attr("FormulaValue") = formula_value_type;
  // A definition that would close a cycle: CallFailed with the cycle's members.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vc::FormulaCycle& e) {
      py::object error = g_call_failed(e.what());
      error.attr("kind") = g_failure_kind.attr("INVALID_ARGUMENT");
      error.attr("cycle") = py::tuple(py::cast(e.cycle()));
      PyErr_SetObject(g_call_failed.ptr(), error.ptr());
    }
  });

  // Each method takes the guard of the owning Evaluator, not one of its own, because defining or
  // recalculating a formula changes that Evaluator's variables.
  py::class_<PyFormulas>(
      m, "_FormulaSet",
      "The named formulas of an Evaluator (Evaluator.formulas), a mapping of their names to "
      "their texts. formulas[name] = text defines or redefines one: its value is a read-only "
      "variable of the Evaluator (evaluator[name]), recalculated with what depends on it, in "
      "dependency order, whenever a variable it reads changes; a definition that would close "
      "a cycle raises CallFailed with the cycle's members in its cycle attribute. del "
      "formulas[name] leaves the value as a plain variable.")
      .def(
          "__setitem__",
          [](PyFormulas& self, const Text& name, const Text& text) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            self.owner->Formulas().Define(name.utf8, text.utf8);
          },
          py::arg("name"), py::arg("text"))
      .def(
          "define",
          [](PyFormulas& self, const Text& name, const Text& text) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            return self.owner->Formulas().Define(name.utf8, text.utf8);
          },
          py::arg("name"), py::arg("text"),
          "Defines or redefines formula name; returns how many formulas were recalculated.")
      .def(
          "__getitem__",
          [](PyFormulas& self, py::object key) {
            // The key is taken as a plain object, not as Text, so formulas[5] raises KeyError as a
            // dict would, where a failed argument conversion would give TypeError.
            std::optional<std::string> name = KeyName(key);
            if (!name) RaiseKeyError(key);
            ThreadGuard::Scope scope(self.owner->state->guard);
            std::optional<std::string> text = self.owner->Formulas().TextOf(*name);
            if (!text) RaiseKeyError(key);
            return *text;
          },
          py::arg("name"), "formulas[name]: the text of formula name; KeyError when none.")
      .def(
          "__delitem__",
          [](PyFormulas& self, py::object key) {
            std::optional<std::string> name = KeyName(key);
            if (!name) RaiseKeyError(key);
            ThreadGuard::Scope scope(self.owner->state->guard);
            if (!self.owner->Formulas().Undefine(*name)) RaiseKeyError(key);
          },
          py::arg("name"), "Removes formula name, whose value stays as a plain variable.")
      .def(
          "__contains__",
          [](PyFormulas& self, py::object key) {
            std::optional<std::string> name = KeyName(key);
            if (!name) return false;
            ThreadGuard::Scope scope(self.owner->state->guard);
            return self.owner->Formulas().TextOf(*name).has_value();
          },
          py::arg("name"))
      .def(
          "__iter__",
          [](PyFormulas& self) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            // The names are collected into a list first and the iterator runs over that list, so a
            // loop may define or delete formulas without disturbing its own iteration.
            py::list names;
            for (const vc::FormulaSet::Definition& d : self.owner->Formulas().Definitions()) {
              names.append(py::str(d.name));
            }
            return py::iter(names);
          },
          "The formulas' names, in the order they were first defined.")
      .def("__len__",
           [](PyFormulas& self) {
             ThreadGuard::Scope scope(self.owner->state->guard);
             return self.owner->Formulas().size();
           })
      .def(
          "value",
          [](PyFormulas& self, const Text& name) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            std::optional<vc::FormulaSet::Value> value = self.owner->Formulas().ValueOf(name.utf8);
            if (!value) RaiseKeyError(py::str(name.utf8));
            py::module_ core = py::module_::import("vandrelcalc._core");
            // The arguments follow the field order of the FormulaValue namedtuple. An empty
            // failed_through means that the formula was evaluated itself, and becomes None.
            return core.attr("FormulaValue")(
                py::str(value->result), value->numerical, DiagnosticToPy(value->diagnostic),
                value->failed_through.empty() ? py::object(py::none())
                                              : py::object(py::str(value->failed_through)));
          },
          py::arg("name"), "The FormulaValue of formula name; KeyError when none.")
      .def(
          "set_input",
          [](PyFormulas& self, const Text& name, double value) {
            // The value has already been converted by pybind11, not by VariableValue, so an int
            // too large for a float is a TypeError here and a ValueError in evaluator[name] =
            // value.
            ThreadGuard::Scope scope(self.owner->state->guard);
            return self.owner->Formulas().SetInput(name.utf8, value);
          },
          py::arg("name"), py::arg("value"),
          "Sets variable name, as evaluator[name] = value does; returns how many formulas "
          "that recalculated.")
      .def(
          "set_stop",
          [](PyFormulas& self, std::shared_ptr<vc::CancelFlag> cancel,
             std::optional<std::size_t> max_recalculated) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            vc::FormulaSet& formulas = self.owner->Formulas();
            // The set receives the new pointer before the old flag's owner is replaced below. In
            // the other order the old flag could be destroyed while the set still pointed to it.
            formulas.SetCancelFlag(cancel.get());
            self.owner->formulas_cancel = std::move(cancel);
            // None becomes NO_LIMIT, so set_stop() without arguments removes both the flag and an
            // earlier limit.
            formulas.SetRecalculationLimit(max_recalculated.value_or(vc::StopOptions::NO_LIMIT));
          },
          py::kw_only(), py::arg("cancel") = py::none(), py::arg("max_recalculated") = py::none(),
          "A stop for the recalculations: cancel, a CancelFlag read between formulas, and "
          "max_recalculated, the most formulas one recalculation does (None: no stop). A "
          "recalculation stopped leaves the formulas it did not do stale: failed (result "
          "'Error'), listed by stale, and done first by the next one or by recalculate(). "
          "define, formulas[name] = text, set_input and recalculate then raise CallFailed of "
          "kind CANCELLED (done: the formulas recalculated, points: those to do); any other "
          "change of an input does not raise.")
      .def(
          "recalculate",
          [](PyFormulas& self) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            return self.owner->Formulas().Recalculate();
          },
          "Recalculates the stale formulas and what reads them; returns how many.")
      .def_property_readonly(
          "stale",
          [](PyFormulas& self) {
            ThreadGuard::Scope scope(self.owner->state->guard);
            return py::tuple(py::cast(self.owner->Formulas().Stale()));
          },
          "The formulas a stopped recalculation left stale, a tuple of names.");

  // Held by shared_ptr so that a running call and a formula set can own the flag together with
  // Python. Its methods take no thread guard, because it is meant to be set from other threads
  // while the work runs.
  py::class_<vc::CancelFlag, std::shared_ptr<vc::CancelFlag>>(
      m, "CancelFlag",
      "A request to stop long work (evaluate_many, a formula set's recalculation), that any "
      "thread may set at any time; the work reads it between blocks of points and between "
      "formulas, with the GIL released.")
      .def(py::init<>())
      .def("set", &vc::CancelFlag::Cancel, "Asks the work reading this flag to stop.")
      .def("clear", &vc::CancelFlag::Reset, "Clears the request, for the next call.")
      .def("is_set", &vc::CancelFlag::Cancelled, "Whether set() was called since clear().");

  m.def(
      "error_message",
      [](int number, bool chinese) {
        return ToPy(vc::ErrorMessage(
            number, chinese ? vc::MessageLanguage::Chinese : vc::MessageLanguage::English));
      },
      py::arg("number"), py::arg("chinese") = false,
      "The message of error number (0 to 9), in English or, with chinese=True, the text the "
      "error box shows; the empty text for any other number.");

  py::class_<PyPrepared>(m, "PreparedExpression",
                         "A text prepared once with Evaluator.prepare, evaluated many times. "
                         "Each evaluation has exactly the effects of Evaluator.evaluate of the "
                         "same text on its instance.")
      .def(
          "evaluate",
          [](PyPrepared& self, std::optional<bool> raise_errors) {
            // The text stays UTF-16 until it is known to be returned: when errors raise and one
            // was reported, it is dropped for the exception.
            std::u16string result =
                Evaluation(*self.state, [&] { return self.prepared.Evaluate(); });
            if (Raises(*self.state, raise_errors)) RaiseIfReported(self.prepared.LastDiagnostic());
            return ToPy(result);
          },
          py::kw_only(), py::arg("raise_errors") = py::none(),
          "Evaluates the text; returns the result text. When errors raise (the instance's "
          "raise_errors, or this call's when given), an error raises EvaluationError instead.")
      .def(
          "evaluate_number",
          [](PyPrepared& self, std::optional<bool> raise_errors) {
            // This overload takes no positional arguments. A call with values therefore does not
            // match it and goes on to EvaluateWithInputs, registered next under the same name.
            const double result =
                Evaluation(*self.state, [&] { return self.prepared.EvaluateNumber(); });
            if (Raises(*self.state, raise_errors)) RaiseIfReported(self.prepared.LastDiagnostic());
            return result;
          },
          py::kw_only(), py::arg("raise_errors") = py::none(),
          "Evaluates the text without building the result text; returns numerical_result "
          "(0.0 after an error, unless errors raise: then EvaluationError).")
      .def("evaluate_number", &EvaluateWithInputs, py::kw_only(),
           py::arg("raise_errors") = py::none(),
           "For a text prepared with inputs: evaluate_number(x, y, ...) sets each input to "
           "its value (a real number), in the order of inputs, exactly as Evaluator.update "
           "of each would, and evaluates as evaluate_number() does. A count of values that "
           "is not that of inputs raises CallFailed (INVALID_ARGUMENT) and changes nothing.")
      .def("evaluate_many", &EvaluateMany, py::arg("name"), py::arg("values"), py::kw_only(),
           py::arg("with_errors") = false, py::arg("threads") = 1,
           py::arg("cancel") = py::none(), py::arg("max_points") = py::none(),
           "For each value: sets variable name to it and evaluates, with every effect of each "
           "evaluation. values is a buffer of real numbers (a NumPy array of any integer, "
           "float or bool dtype, of any shape and strides; array.array; memoryview), each "
           "converted to float and taken in C order, or any iterable of numbers. Returns the "
           "numerical results in the shape of values, as a float64 NumPy array when NumPy is "
           "installed, else as array('d') (a memoryview of that shape unless one-dimensional); "
           "with with_errors=True, a pair (results, errors) where errors flags the points that "
           "reported an error. Releases the GIL while the points run; Ctrl-C stops it. "
           "threads spreads the points over that many threads (0: one per processor) with "
           "the same results bit for bit; a formula with an assignment, rnd or a host "
           "function runs on one thread, and the error box is shown on the calling thread "
           "in point order. cancel (a CancelFlag that any thread may set) and max_points "
           "stop it: it then raises CallFailed of kind CANCELLED whose done is the points "
           "evaluated, points the points asked for, and results (and errors) the arrays, "
           "NaN (and flagged) from done on; the instance is left as after those points.")
      .def("evaluate_many", &EvaluateNamed, py::arg("names"), py::arg("values"), py::kw_only(),
           py::arg("with_errors") = false, py::arg("threads") = 1,
           py::arg("cancel") = py::none(), py::arg("max_points") = py::none(),
           "Several variables at once: for each point, sets every name to its column's value "
           "there, in order, and evaluates. names is a sequence of names, values a sequence of "
           "columns, one per name, each taken as the one-variable form takes values; with "
           "NumPy the columns broadcast as NumPy broadcasts them (a scalar goes with every "
           "point), without it they have one length or a single value. Returns as the "
           "one-variable form, in the common shape; threads, cancel and max_points as there.")
      .def("evaluate_many", &EvaluateMapping, py::arg("columns"), py::kw_only(),
           py::arg("with_errors") = false, py::arg("threads") = 1,
           py::arg("cancel") = py::none(), py::arg("max_points") = py::none(),
           "Several variables at once from a mapping of names to columns, as "
           "evaluate_many(names, values); a pandas DataFrame's columns by name, the results "
           "then pandas Series on its index; threads, cancel and max_points as there.")
      .def_property_readonly(
          "inputs",
          [](const PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            // A tuple of its final size is filled in place. It is a snapshot, and being a tuple it
            // cannot be mistaken for a way to change the inputs.
            py::tuple names(self.prepared.Inputs().size());
            std::size_t k = 0;
            for (const std::string& name : self.prepared.Inputs()) names[k++] = py::str(name);
            return names;
          },
          "The names of prepare(text, inputs=...) as the variables keep them (lower case), "
          "in order; () for a text prepared without inputs.")
      .def_property_readonly(
          "exp",
          [](const PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return ToPy(self.prepared.Exp());
          },
          "The text folded to ASCII and cut before its comment.")
      .def_property_readonly(
          "last_diagnostic",
          [](const PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return DiagnosticToPy(self.prepared.LastDiagnostic());
          },
          "The diagnostic of the instance's last evaluation.")
      .def(
          "__repr__",
          [](const PyPrepared& self) {
            return py::str("<vandrelcalc.PreparedExpression {!r}>").format(ToPy(self.prepared.Exp()));
          },
          "The text as exp gives it, such as <vandrelcalc.PreparedExpression 'x^2 '>.");

  py::class_<PyBound>(m, "BoundVariable",
                      "A variable of an instance bound once with Evaluator.bind, set and read "
                      "without looking its name up. Setting value is Evaluator.update of that "
                      "one name. After Evaluator.clear the variable is gone: value reads None, "
                      "and setting it creates the variable again.")
      .def_property(
          "value",
          [](const PyBound& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.variable.Value();
          },
          [](PyBound& self, double value) {
            // The guard lets the same thread in during its own evaluation, so refusing a change
            // made from a host function is left to the library.
            ThreadGuard::Scope scope(self.state->guard);
            self.variable.Set(value);
          },
          "The variable's value as a float, None while it does not exist (after clear). "
          "Setting it raises CallFailed during an evaluation of the instance (from a host "
          "function or the error box).")
      .def_property_readonly(
          "name", [](const PyBound& self) { return self.variable.Name(); },
          "The name as the instance keeps it (lower case, without outer spaces).")
      .def(
          "__repr__",
          [](const PyBound& self) {
            ThreadGuard::Scope scope(self.state->guard);
            // Read once and tested afterwards, so a variable that clear has removed prints as None
            // instead of failing.
            const std::optional<double> value = self.variable.Value();
            return py::str("<vandrelcalc.BoundVariable {}={!r}>")
                .format(self.variable.Name(), value ? py::object(py::float_(*value)) : py::none());
          },
          "The name and the value, such as <vandrelcalc.BoundVariable x=2.5>.");

  py::class_<PyEvaluator>(m, "Evaluator",
                          "One calculator instance: its variables (a mapping of names to "
                          "floats), its error state and its two settings. An instance is used "
                          "by one thread at a time; a call from another thread while one runs "
                          "raises RuntimeError.")
      .def(py::init([](bool raise_errors) {
             auto self = std::make_unique<PyEvaluator>();
             // Kept in the shared state, not in the evaluator, so that expressions prepared later
             // follow it too.
             self->state->raise_errors = raise_errors;
             return self;
           }),
           py::kw_only(), py::arg("raise_errors") = false,
           "A new instance: no variables, error_show_enabled true, the default caption, no "
           "error box. With raise_errors=True an evaluation that reports an error raises "
           "EvaluationError instead of returning 'Error'.")
      .def(
          "evaluate",
          [](PyEvaluator& self, const Text& text, py::object names,
             std::optional<bool> raise_errors) {
            std::string exp = text.utf8;
            // Read before the guard is taken and before anything is set. Reading may run Python
            // code, such as a mapping's keys() or a value's __float__, and an error there leaves
            // the variables as they were.
            Assignments assignments = names.is_none() ? Assignments{} : ReadAssignments(names);
            const std::string result = Evaluation(*self.state, [&] {
              // Set inside the guarded call, so no other thread can change the variables between
              // this and the evaluation. A name the table refuses throws here, and the text is
              // then not evaluated.
              self.Assign(assignments);
              return self.evaluator.GetExpressionValue(exp);
            });
            // The captured flag is asked first, so an evaluation without an error does not touch
            // its diagnostic.
            if (Raises(*self.state, raise_errors) && self.evaluator.ErrorCaptured())
              RaiseIfReported(self.evaluator.LastDiagnostic());
            return py::str(result.data(), result.size());
          },
          py::arg("text"), py::kw_only(), py::arg("names") = py::none(),
          py::arg("raise_errors") = py::none(),
          "Evaluates text and returns the result text: the number's text, 'Error', 'Inf', "
          "'-Inf', a note line, or '' for a blank text. Variables assigned stay for the next "
          "evaluation. names, a mapping of names to numbers (or (name, value) pairs), sets "
          "those variables first, as update does. When errors raise (raise_errors of the "
          "instance, or of this call when given), an evaluation that reports an error, a blank "
          "text included, raises EvaluationError instead. Raises CallFailed when the call "
          "fails.")
      .def(
          "evaluate_number",
          [](PyEvaluator& self, const Text& text, py::object names,
             std::optional<bool> raise_errors) {
            std::string exp = text.utf8;
            Assignments assignments = names.is_none() ? Assignments{} : ReadAssignments(names);
            // The result text is dropped. The evaluation is the same as evaluate's, and the number
            // is read from the instance after the error check below.
            Evaluation(*self.state, [&] {
              self.Assign(assignments);
              return self.evaluator.GetExpressionValue(exp);
            });
            if (Raises(*self.state, raise_errors) && self.evaluator.ErrorCaptured())
              RaiseIfReported(self.evaluator.LastDiagnostic());
            return self.evaluator.NumericalResult();
          },
          py::arg("text"), py::kw_only(), py::arg("names") = py::none(),
          py::arg("raise_errors") = py::none(),
          "Evaluates text as evaluate does and returns numerical_result, a float: 0.0 after "
          "an error (unless errors raise: then EvaluationError), about ±1.797e308 for 'Inf' "
          "and '-Inf'.")
      .def_property(
          "raise_errors",
          [](const PyEvaluator& self) { return self.state->raise_errors; },
          [](PyEvaluator& self, bool on) {
            ThreadGuard::Scope scope(self.state->guard);
            self.state->raise_errors = on;
          },
          "Whether an evaluation that reports an error (by evaluate, evaluate_number and the "
          "prepared expressions' evaluate and evaluate_number) raises EvaluationError; False, "
          "the default, returns the result text 'Error' (0.0 from evaluate_number). A call's "
          "own raise_errors argument takes precedence.")
      .def(
          "update",
          [](PyEvaluator& self, py::object other, const py::kwargs& more) {
            // Read completely before the guard is taken, because the source may itself be an
            // Evaluator, this one included, whose methods take a guard of their own.
            Assignments assignments = ReadAssignments(other, more);
            ThreadGuard::Scope scope(self.state->guard);
            self.Assign(assignments);
          },
          py::arg("other") = py::none(), py::pos_only(),
          "Sets variables as dict.update does: from a mapping of names to numbers, an "
          "iterable of (name, value) pairs, and keyword arguments. Every key and value is "
          "checked first (TypeError, ValueError), so a wrong one sets nothing; a name the "
          "variable table refuses raises CallFailed, the names before it staying set.")
      .def(
          "setdefault",
          [](PyEvaluator& self, py::object key, py::object fallback) {
            const std::string name = NameToSet(key);
            ThreadGuard::Scope scope(self.state->guard);
            // Returns before the default is looked at, so an unsuitable default does no harm when
            // the variable exists.
            if (auto value = self.evaluator.VariableNumber(std::string_view(name))) return *value;
            // Converted only when it is needed and before the variable is created, so a default of
            // None raises TypeError and leaves no variable behind.
            const double value = VariableValue(key, fallback);
            self.evaluator.SetVariable(std::string_view(name), value);
            return value;
          },
          py::arg("name"), py::arg("default") = py::none(),
          "The value of variable name; when there is none, sets it to default first (a "
          "number: the default None raises TypeError).")
      .def(
          "pop",
          [](PyEvaluator& self, py::object key, py::args fallback) -> py::object {
            // One is added for the name itself: pop('x', 1, 2) collects two values here and
            // reports 3 arguments.
            if (fallback.size() > 1)
              throw py::type_error("pop expected at most 2 arguments, got " +
                                   std::to_string(fallback.size() + 1));
            std::optional<std::string> name = KeyName(key);
            bool present = false;
            if (name) {
              ThreadGuard::Scope scope(self.state->guard);
              present = self.evaluator.VariableNumber(std::string_view(*name)).has_value();
            }
            // Tested before the default is used. Returning a default for a variable that exists,
            // and stays, would tell the caller it was not there.
            if (present) RaiseNoRemoval();
            if (fallback.size() == 1) return fallback[0];
            RaiseKeyError(key);
          },
          py::arg("name"),
          "pop(name[, default]): default for a name that is no variable (KeyError without "
          "one). A variable cannot be removed on its own, so for one it raises KeyError; "
          "clear() removes them all.")
      .def(
          "popitem", [](PyEvaluator&) { RaiseNoRemoval(); },
          "Raises KeyError: variables cannot be removed one by one (clear() removes them "
          "all).")
      .def("__repr__", &Repr,
           "The number of variables and the settings, such as <vandrelcalc.Evaluator: 2 "
           "variables, raise_errors=False, error_show_enabled=True, error_window_caption='...'>.")
      .def(
          "prepare",
          [](PyEvaluator& self, const Text& text, std::optional<std::vector<Text>> inputs) {
            ThreadGuard::Scope scope(self.state->guard);
            // Leaving inputs out and giving an empty sequence take different library calls,
            // although both lead to an expression without inputs.
            if (!inputs) return PyPrepared{self.evaluator.Prepare(text.utf8), self.state};
            // The views point into the strings held by inputs, which lives until this function
            // returns.
            std::vector<std::string_view> names;
            for (const Text& name : *inputs) names.push_back(name.utf8);
            return PyPrepared{self.evaluator.Prepare(text.utf8, std::span{names}), self.state};
          },
          py::arg("text"), py::arg("inputs") = py::none(), py::keep_alive<0, 1>(),
          "The text worked out once, to be evaluated many times (the prepared expression keeps "
          "its Evaluator alive). inputs, a sequence of variable names, lets "
          "evaluate_number(x, y, ...) set them from its values; each is checked as update "
          "checks a name, none may be given twice, and no variable is created before the "
          "first evaluation.")
      .def_property_readonly(
          "_formulas", [](PyEvaluator& self) { return PyFormulas{&self}; },
          py::keep_alive<0, 1>(), "The Evaluator's named formulas (a Formulas mapping).")
      .def(
          "names",
          [](PyEvaluator& self, const Text& text) {
            ThreadGuard::Scope scope(self.state->guard);
            return NamesToPy(self.evaluator.Names(text.utf8));
          },
          py::arg("text"),
          "The names the text uses, without evaluating it (a Names); nothing about the "
          "instance changes.")
      .def(
          "bind",
          [](PyEvaluator& self, const Text& name) {
            ThreadGuard::Scope scope(self.state->guard);
            return PyBound{self.evaluator.Bind(name.utf8), self.state};
          },
          py::arg("name"), py::keep_alive<0, 1>(),
          "The variable name as a BoundVariable, created with 0.0 when it does not exist yet: "
          "for a loop that sets inputs before each evaluation of a prepared expression. The "
          "name rules and failures are update's (the bound variable keeps its Evaluator "
          "alive).")
      .def(
          "clear",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.ClearVarList();
          },
          "Removes every variable.")
      .def_property_readonly(
          "numerical_result",
          [](const PyEvaluator& self) {
            // Reads take the guard too: from another thread during a call this raises instead of
            // showing a result in the making, while the error box, running on the calling thread,
            // is let in.
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.NumericalResult();
          },
          "The value of the last evaluation: 0 after an error, about ±1.797e308 for 'Inf' "
          "and '-Inf'.")
      .def_property_readonly(
          "raw_result",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.RawResult();
          },
          "The value of the last evaluation before the rendering rules (infinities and NaN as "
          "computed); NaN when the evaluation ended before computing one.")
      .def_property_readonly(
          "error_captured",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.ErrorCaptured();
          },
          "Whether the last evaluation reported an error.")
      .def_property_readonly(
          "error_number",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.ErrorNumber();
          },
          "The number of the last error of the last evaluation, or -1.")
      .def_property_readonly(
          "last_diagnostic",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return DiagnosticToPy(self.evaluator.LastDiagnostic());
          },
          "Every error of the last evaluation, with their spans (a Diagnostic).")
      .def_property_readonly(
          "vars_list",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return ToPy(self.evaluator.VarsList());
          },
          "The variable listing as of the last evaluation: name TAB '=' TAB value CR LF a "
          "variable.")
      .def_property(
          "error_show_enabled",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.ErrorShowEnabled();
          },
          [](PyEvaluator& self, bool on) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.SetErrorShowEnabled(on);
          },
          "Whether the first error of an evaluation goes to the error box.")
      .def_property(
          "error_window_caption",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return ToPy(self.evaluator.ErrorWindowCaption());
          },
          [](PyEvaluator& self, const Text& caption) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.SetErrorWindowCaption(std::string_view(caption.utf8));
          },
          "The caption the error box is shown with.")
      .def_property(
          "strict_names",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.StrictNames();
          },
          [](PyEvaluator& self, bool on) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.SetStrictNames(on);
          },
          "Whether a variable read before anything assigned or set it is error 4 at its name "
          "(hint '<name> is not defined'), and stays undefined, instead of a new variable "
          "worth 0. False by default; raises CallFailed during an evaluation of this instance.")
      .def_property(
          "error_box",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.state->display.callable;
          },
          [](PyEvaluator& self, py::object callable) {
            // Checked when it is set, so that a wrong object fails here and not in the middle of a
            // later evaluation.
            if (!callable.is_none() && !PyCallable_Check(callable.ptr()))
              throw py::type_error("error_box must be a callable (caption, text) or None");
            ThreadGuard::Scope scope(self.state->guard);
            self.state->display.callable = callable;
            // With None the display is taken away from the library altogether, so ShowError never
            // runs with None as its callable. Otherwise the library keeps a pointer to the display
            // inside the shared state.
            self.evaluator.SetErrorDisplay(callable.is_none() ? nullptr : &self.state->display);
          },
          "None (the default: nothing is shown) or a callable (caption, text) called with the "
          "first error of an evaluation while error_show_enabled is true. An Exception it "
          "raises is reported as unraisable and the evaluation goes on; KeyboardInterrupt, "
          "SystemExit and any other BaseException that is no Exception end the call and are "
          "raised by it.")
      .def(
          "__setitem__",
          [](PyEvaluator& self, py::object key, py::object value) {
            // Name and value are both converted before the guard is taken and the table touched,
            // the name first, so a wrong key is reported before a wrong value.
            const std::string name = NameToSet(key);
            const double number = VariableValue(key, value);
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.SetVariable(std::string_view(name), number);
          },
          py::arg("name"), py::arg("value"),
          "self[name] = value sets variable name (read as an expression reads it: full-width "
          "folded, outer spaces trimmed, any case) to value exactly, NaN and infinities as "
          "given. A name that is no str is TypeError, a value that is no real number TypeError "
          "(ValueError for an int beyond a float's range); a name the variable table refuses "
          "(pi, sin, 2x, ...) raises CallFailed. Either changes nothing.")
      .def(
          "__getitem__",
          [](PyEvaluator& self, py::object key) {
            std::optional<std::string> name = KeyName(key);
            if (!name) RaiseKeyError(key);
            ThreadGuard::Scope scope(self.state->guard);
            auto value = self.evaluator.VariableNumber(std::string_view(*name));
            if (!value) RaiseKeyError(key);
            return *value;
          },
          py::arg("name"),
          "self[name]: the exact value of variable name (read as an expression reads it); "
          "KeyError for any key that names no variable.")
      .def(
          "get",
          [](PyEvaluator& self, py::object key, py::object fallback) -> py::object {
            std::optional<std::string> name = KeyName(key);
            if (!name) return fallback;
            ThreadGuard::Scope scope(self.state->guard);
            auto value = self.evaluator.VariableNumber(std::string_view(*name));
            // The default is returned as the very object given, without conversion, so it may be
            // of any type.
            return value ? py::float_(*value) : fallback;
          },
          py::arg("name"), py::arg("default") = py::none(),
          "The value of variable name, or default (None) when there is no such variable.")
      .def(
          "__contains__",
          [](PyEvaluator& self, py::object key) {
            std::optional<std::string> name = KeyName(key);
            if (!name) return false;
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.VariableNumber(std::string_view(*name)).has_value();
          },
          py::arg("name"),
          "name in self: whether name (read as an expression reads it) is a variable; False "
          "for any key that is no str.")
      .def(
          "__delitem__", [](PyEvaluator&, py::object) { RaiseNoRemoval(); }, py::arg("name"),
          "Raises KeyError: variables cannot be removed one by one (the component keeps no "
          "single removal); clear() removes them all.")
      .def(
          "__iter__",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            // The iterator runs over a list made now. The guard ends with this function, and
            // variables set during the loop neither appear in it nor upset it.
            return py::iter(py::cast(self.Names()));
          },
          "iter(self): the variable names, in the order of the variable table, as they are "
          "when iteration starts.")
      .def(
          "__len__",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.Names().size();
          },
          "len(self): the number of variables.")
      .def(
          "keys",
          [](PyEvaluator& self) {
            // Returns a list, not a live view as dict.keys() does: variables set later do not show
            // up in it.
            ThreadGuard::Scope scope(self.state->guard);
            return self.Names();
          },
          "The variable names, in the order of the variable table.")
      .def(
          "items",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            std::vector<std::pair<std::string, double>> items;
            for (vc::Evaluator::Variable& variable : self.evaluator.Variables())
              items.emplace_back(std::move(variable.name), variable.value);
            return items;
          },
          "(name, value) pairs, in the order of the variable table.")
      .def(
          "values",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            std::vector<double> values;
            for (const vc::Evaluator::Variable& variable : self.evaluator.Variables())
              values.push_back(variable.value);
            return values;
          },
          "The variables' values, in the order of the variable table.")
      .def(
          "define_function",
          [](PyEvaluator& self, const Text& name, py::function fn, int min_args, int max_args) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.DefineFunction(name.utf8, min_args, max_args,
                                          WrapHostFunction(std::move(fn), self.state->fatal));
          },
          py::arg("name"), py::arg("function"), py::arg("min_args") = 1, py::arg("max_args") = 1,
          "Defines a function of this instance, called with its arguments as floats and "
          "returning a float; with min_args 0 it is called as f(), with no argument. ValueError from it is error 5, OverflowError error 6, any other "
          "Exception error 9 (and reported as unraisable). KeyboardInterrupt, SystemExit and "
          "any other BaseException that is no Exception end the whole call, which raises it.")
      .def(
          "set_extra_functions",
          [](PyEvaluator& self, bool defined) {
            ThreadGuard::Scope scope(self.state->guard);
            vc::SetExtraFunctions(self.evaluator, defined);
          },
          py::arg("defined") = true,
          "Defines (or with False removes) the extra functions floor, ceil, round (halves "
          "away from zero), trunc, asin, acos, atan, atan2, sinh, cosh, tanh, log10, log2, "
          "cbrt, hypot and pow as host functions of this instance: a domain error is error "
          "5, an overflow error 6. Raises CallFailed, defining none, when one of the names "
          "is a variable of this instance.")
      .def(
          "define_constant",
          [](PyEvaluator& self, const Text& name, double value) {
            // Converted by pybind11 before this code runs, so a value of the wrong type, or an int
            // too large for a float, is a TypeError from the argument conversion.
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.DefineConstant(name.utf8, value);
          },
          py::arg("name"), py::arg("value"),
          "Defines a constant of this instance: read as exactly value, never assigned.")
      .def(
          "undefine_function",
          [](PyEvaluator& self, const Text& name) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.UndefineFunction(name.utf8);
          },
          py::arg("name"), "Removes a host function; False when there was none.")
      .def(
          "undefine_constant",
          [](PyEvaluator& self, const Text& name) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.UndefineConstant(name.utf8);
          },
          py::arg("name"), "Removes a host constant; False when there was none.")
      .def_property_readonly(
          "host_functions",
          [](const PyEvaluator& self) {
            // Each read builds a new list, so changing it has no effect on the instance;
            // host_constants behaves alike.
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.HostFunctionNames();
          },
          "The names of the host functions defined, in order.")
      .def_property_readonly(
          "host_constants",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.HostConstantNames();
          },
          "The names of the host constants defined, in order.");
}
