// The vandrelcalc extension module: the C++ Evaluator for Python programs.
//
// Each Python Evaluator owns one vandrelcalc::Evaluator and a small shared state (the
// error box callable, the names assigned through the mapping, the thread guard) that its
// prepared expressions keep too. Spans of diagnostics are turned from UTF-16 code units
// into indices of the Python str.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "vandrelcalc/diagnostic.hpp"
#include "vandrelcalc/error_display.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/utf.hpp"
#include "vandrelcalc/version.h"

namespace py = pybind11;
namespace vc = vandrelcalc;

namespace {

// Both globals are set while the module initialises, before the exception translator that reads
// them is registered.
py::object g_call_failed;   // vandrelcalc.CallFailed
py::object g_failure_kind;  // vandrelcalc.FailureKind

// Needs the GIL. The length is passed along with the pointer, so a NUL character inside the text
// does not cut it short.
py::str ToPy(std::u16string_view text) {
  const std::string utf8 = vc::Utf16ToUtf8(text);
  return py::str(utf8.data(), utf8.size());
}

// Index in the Python str of UTF-16 position pos of text (a surrogate pair is one
// character there).
std::size_t CodePointIndex(std::u16string_view text, std::size_t pos) {
  // Counts every unit before pos except a low surrogate that follows a high one. For the units a,
  // D83D, DE00, b, position 3 gives index 2; position 2, inside the pair, gives 2 as well. A pos
  // past the end gives the length of the whole str.
  std::size_t index = 0;
  for (std::size_t i = 0; i < pos && i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool low_after_high = c >= 0xDC00 && c <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
                                text[i - 1] <= 0xDBFF;
    if (!low_after_high) ++index;
  }
  return index;
}

// One instance used from one thread at a time: a call from another thread while a call
// runs raises instead of entering the instance. The same thread may come back in (from the
// error box or a host function), where the library itself refuses what it must.
class ThreadGuard {
 public:
  // Holds the guard for as long as it lives. When the constructor throws, no destructor runs, so
  // the owner's depth is left as it was.
  class Scope {
   public:
    explicit Scope(ThreadGuard& guard) : guard_(guard) {
      const std::thread::id me = std::this_thread::get_id();
      std::thread::id expected{};
      // A default thread id means that the guard is free. When the exchange fails, expected holds
      // the current owner: the same thread again is a nested call and goes on, a different one is
      // turned away.
      if (!guard_.owner_.compare_exchange_strong(expected, me) && expected != me) {
        throw std::runtime_error(
            "vandrelcalc: this Evaluator is in use by another thread; an instance is used by "
            "one thread at a time (give each thread its own, or hold a lock)");
      }
      ++guard_.depth_;
    }
    ~Scope() {
      // Only the outermost scope frees the guard. A host function that reads a variable takes the
      // depth from 1 to 2 and back to 1, and the running evaluation still owns the instance.
      if (--guard_.depth_ == 0) guard_.owner_.store(std::thread::id{});
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ThreadGuard& guard_;
  };

 private:
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // touched only by the owner
};

// The error box: a Python callable taking (caption, text). An exception it raises is
// reported as unraisable and the evaluation carries on.
class PyErrorDisplay final : public vc::ErrorDisplay {
 public:
  py::object callable = py::none();
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    // EvaluateMany runs the evaluator without the GIL, so it is taken here before any Python
    // object is made. In the calls that still hold it this merely nests.
    py::gil_scoped_acquire gil;
    try {
      callable(ToPy(caption), ToPy(text));
    } catch (py::error_already_set& e) {
      e.discard_as_unraisable("vandrelcalc error box");
    }
  }
};

// Held through a shared_ptr by the Evaluator and its prepared expressions, so all of them take the
// same guard. It lives on the heap at a fixed address, which matters because the evaluator is
// given a pointer to display.
struct SharedState {
  ThreadGuard guard;
  PyErrorDisplay display;
  // Names assigned through the mapping, in order, not yet known to be in the listing.
  std::vector<std::string> assigned;
  // Has to match assigned name for name: it answers quickly whether a name is already there, while
  // the vector keeps the order.
  std::unordered_set<std::string> assigned_set;  // the same names
  // After clear(): the listing is ignored until the next evaluation.
  bool listing_stale = false;
};

struct PyEvaluator;

struct PyPrepared {
  vc::PreparedExpression prepared;
  std::shared_ptr<SharedState> state;
};

struct PyEvaluator {
  vc::Evaluator evaluator;
  std::shared_ptr<SharedState> state = std::make_shared<SharedState>();

  // The name as the variable table keeps it: folded to ASCII, trimmed, lower case.
  std::string CanonicalName(std::string_view name) {
    // Preparing the name as if it were an expression borrows the library's own folding. Then
    // blanks are trimmed and the ASCII capitals lowered: two blanks, Ab and a blank become ab. A
    // name of blanks alone gives the empty string.
    std::string folded = vc::Utf16ToUtf8(evaluator.Prepare(name).Exp());
    const auto first = folded.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    folded = folded.substr(first, folded.find_last_not_of(' ') - first + 1);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
  }

  // Merges two sources: the listing of the last evaluation, then the assigned names that it lacks.
  // With x and y in the listing and y and z assigned, the result is x, y, z and only z stays in
  // assigned. It changes the shared state, so callers hold the guard.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    if (!state->listing_stale) {
      const std::string listing = evaluator.VarsListUtf8();
      std::size_t pos = 0;
      // Lines end in CR LF, and a last line without them is taken too. The name is what stands
      // before the first tab.
      while (pos < listing.size()) {
        std::size_t end = listing.find("\r\n", pos);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(pos, end - pos);
        pos = end + 2;
        const std::string name = line.substr(0, line.find('\t'));
        // The listing can be older than the table, so each name is looked up before it counts;
        // insert then rejects a repeated one.
        if (!name.empty() && evaluator.VariableNumber(name) && seen.insert(name).second)
          names.push_back(name);
      }
    }
    std::vector<std::string> still_assigned;
    for (const std::string& name : state->assigned) {
      // Names the listing already gave, and names with no value now, leave the pending list here.
      if (seen.count(name) || !evaluator.VariableNumber(name)) continue;
      seen.insert(name);
      names.push_back(name);
      still_assigned.push_back(name);
    }
    // The set is rebuilt from the shortened vector, because a name left only in the set would keep
    // __setitem__ from recording it again.
    state->assigned = std::move(still_assigned);
    state->assigned_set = {state->assigned.begin(), state->assigned.end()};
    return names;
  }

  // To be called once an evaluation has returned; when one throws, the flag stays as it was.
  void Evaluated() { state->listing_stale = false; }
};

py::object DiagnosticToPy(const vc::Diagnostic& diagnostic) {
  py::module_ m = py::module_::import("vandrelcalc._core");
  py::list errors;
  for (const vc::DiagnosticError& e : diagnostic.errors) {
    // The order of these arguments is the field order of the DiagnosticError namedtuple. Both ends
    // of the span are converted, so that they index the Python str made from the same text.
    errors.append(m.attr("DiagnosticError")(
        e.number, CodePointIndex(diagnostic.text, e.start), CodePointIndex(diagnostic.text, e.end),
        ToPy(diagnostic.Token(e)), e.shown,
        ToPy(vc::ErrorMessage(e.number, vc::MessageLanguage::English)),
        ToPy(vc::ErrorMessage(e.number, vc::MessageLanguage::Chinese))));
  }
  return m.attr("Diagnostic")(ToPy(diagnostic.text), py::tuple(errors));
}

vc::HostFunction WrapHostFunction(py::function fn) {
  // Copies of the std::function may be made with the GIL released, so the callable is
  // held through a shared_ptr whose last owner takes the GIL to drop it.
  std::shared_ptr<py::object> held(new py::object(std::move(fn)), [](py::object* p) {
    py::gil_scoped_acquire gil;
    delete p;
  });
  return [held](std::span<const double> arguments) -> vc::HostResult {
    // The lock comes first so that it is released last, after the tuple and the result have
    // dropped their references. EvaluateMany gets here without the GIL.
    py::gil_scoped_acquire gil;
    try {
      py::tuple args(arguments.size());
      for (std::size_t i = 0; i < arguments.size(); ++i) args[i] = py::float_(arguments[i]);
      py::object result = (*held)(*args);
      const double value = PyFloat_AsDouble(result.ptr());
      // PyFloat_AsDouble returns -1.0 on failure, which is also a valid result; only the pending
      // exception tells the two apart. A result that is no number raises TypeError here and so
      // ends as Failed.
      if (value == -1.0 && PyErr_Occurred()) throw py::error_already_set();
      return vc::HostResult::Of(value);
    } catch (py::error_already_set& e) {
      // These two are a function's normal way to signal an error, so they are not reported as
      // unraisable.
      if (e.matches(PyExc_ValueError)) return vc::HostResult::Domain();
      if (e.matches(PyExc_OverflowError)) return vc::HostResult::Overflowed();
      e.discard_as_unraisable("vandrelcalc host function");
      return vc::HostResult::Failed();
    } catch (...) {
      return vc::HostResult::Failed();
    }
  };
}

// The values of a buffer of doubles, or of any iterable of numbers (copied into an
// array('d')).
py::buffer AsDoubleBuffer(py::handle values) {
  // An object with a buffer is used in place whatever its element type, and EvaluateMany checks
  // the format; only other iterables are converted.
  if (PyObject_CheckBuffer(values.ptr())) return py::reinterpret_borrow<py::buffer>(values);
  return py::module_::import("array").attr("array")("d", values);
}

// Works in three stages: with the GIL it gets the input as contiguous doubles and allocates the
// outputs, without it the evaluator fills them, and with it again the error flags are copied out.
// The input's buffer_info stays alive throughout, so the memory it points to stays exported.
py::object EvaluateMany(PyPrepared& self, const std::string& name, py::handle values,
                        bool with_errors) {
  py::buffer source = AsDoubleBuffer(values);
  py::buffer_info in = source.request();
  // The format must be exactly d: integers or 32-bit floats in a buffer are refused rather than
  // reinterpreted.
  if (in.ndim != 1 || in.format != py::format_descriptor<double>::format() ||
      in.itemsize != sizeof(double)) {
    throw py::type_error("evaluate_many: values must be a one-dimensional buffer of doubles "
                         "(format 'd'), such as a float64 NumPy array or array('d')");
  }
  const auto n = static_cast<std::size_t>(in.shape[0]);
  std::vector<double> contiguous;
  const double* data = static_cast<const double*>(in.ptr);
  // The evaluator takes a plain span, so a buffer with gaps is gathered first. Every second
  // element of a float64 array has a stride of 16 bytes; a reversed one has -8, with ptr at its
  // first logical element, so the same formula serves both.
  if (in.strides[0] != static_cast<py::ssize_t>(sizeof(double)) && n > 0) {
    contiguous.resize(n);
    const char* base = static_cast<const char*>(in.ptr);
    for (std::size_t i = 0; i < n; ++i)
      std::memcpy(&contiguous[i], base + static_cast<py::ssize_t>(i) * in.strides[0], sizeof(double));
    data = contiguous.data();
  }

  py::object numpy = py::none();
  // An import that fails is no error here; numpy stays None and the standard array type is used.
  try {
    numpy = py::module_::import("numpy");
  } catch (py::error_already_set&) {
  }
  py::object results;
  py::object errors = py::none();
  if (!numpy.is_none()) {
    results = numpy.attr("empty")(n, "float64");
    if (with_errors) errors = numpy.attr("zeros")(n, "bool");
  } else {
    py::object array = py::module_::import("array").attr("array");
    // Given bytes, array takes them as raw machine values, so n * 8 zero bytes make n doubles.
    results = array("d", py::bytes(std::string(n * sizeof(double), '\0')));
    if (with_errors) errors = array("b", py::bytes(std::string(n, '\0')));
  }
  py::buffer_info out = py::reinterpret_borrow<py::buffer>(results).request(true);
  // A span needs contiguous bools, which std::vector<bool> does not offer. The Python error array
  // is filled from these only once the GIL is back.
  std::unique_ptr<bool[]> flags;
  if (with_errors) flags = std::make_unique<bool[]>(n);

  {
    // The guard is taken while the GIL is held and, as locals end in reverse order, given back
    // only after the GIL has been taken again. Other Python threads can run meanwhile, and one
    // that calls this instance gets a RuntimeError from the guard.
    ThreadGuard::Scope scope(self.state->guard);
    py::gil_scoped_release release;
    self.prepared.EvaluateMany(name, std::span<const double>(data, n),
                               std::span<double>(static_cast<double*>(out.ptr), n),
                               with_errors ? std::span<bool>(flags.get(), n) : std::span<bool>());
  }
  self.state->listing_stale = false;
  if (!with_errors) return results;
  py::buffer_info eout = py::reinterpret_borrow<py::buffer>(errors).request(true);
  // Both forms of the error array, NumPy's bool and array('b'), have one byte an element, so one
  // loop fills either.
  auto* e = static_cast<unsigned char*>(eout.ptr);
  for (std::size_t i = 0; i < n; ++i) e[i] = flags[i] ? 1 : 0;
  return py::make_tuple(results, errors);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The VandrelCalc expression evaluator (the compiled part of the vandrelcalc package).";
  m.attr("__version__") = VANDRELCALC_VERSION_STRING;

  py::module_ enum_module = py::module_::import("enum");
  // Enum numbers the names from 1 in this order. The exception translator picks a member by its
  // name, so the spellings must agree.
  g_failure_kind = enum_module.attr("Enum")("FailureKind",
                                            py::make_tuple("OVERFLOW", "INVALID_ARGUMENT"));
  // Makes the type appear as part of the public package rather than of _core; the namedtuples
  // below are treated alike.
  g_failure_kind.attr("__module__") = "vandrelcalc";
  g_failure_kind.attr("__doc__") = "What kind of failure ended a call.";
  m.attr("FailureKind") = g_failure_kind;

  // The call returns a new reference, so it is stolen rather than counted again. The base is
  // RuntimeError, so a handler for that catches CallFailed as well as the guard's own error.
  g_call_failed = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
      "vandrelcalc.CallFailed",
      "A call that produced no result (a text over the length bounds, a name the variable "
      "table refuses, a prepared expression whose instance has ended, a call from inside an "
      "evaluation of the same instance). Its kind attribute is a FailureKind.",
      PyExc_RuntimeError, nullptr));
  m.attr("CallFailed") = g_call_failed;
  // Only CallFailed is caught; another exception leaves the lambda, and pybind11 hands it to the
  // next translator. The error object is built by hand because kind has to be set on it before it
  // is raised.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vc::CallFailed& e) {
      py::object error = g_call_failed(e.what());
      error.attr("kind") = g_failure_kind.attr(e.is_overflow() ? "OVERFLOW" : "INVALID_ARGUMENT");
      PyErr_SetObject(g_call_failed.ptr(), error.ptr());
    }
  });

  py::module_ collections = py::module_::import("collections");
  // DiagnosticToPy fills these fields by position, so a change of order here has to be made there
  // too.
  py::object error_type = collections.attr("namedtuple")(
      "DiagnosticError", py::make_tuple("number", "start", "end", "token", "shown", "message",
                                        "message_zh"));
  error_type.attr("__module__") = "vandrelcalc";
  error_type.attr("__doc__") =
      "One error of an evaluation: its number, its span [start, end) as indices of the "
      "Diagnostic's text (a Python str), the text of that span, whether it is the first "
      "error (the one the error box shows), and its English and Chinese messages.";
  m.attr("DiagnosticError") = error_type;
  py::object diagnostic_type =
      collections.attr("namedtuple")("Diagnostic", py::make_tuple("text", "errors"));
  diagnostic_type.attr("__module__") = "vandrelcalc";
  diagnostic_type.attr("__doc__") =
      "Every error of the last evaluation in order (errors, a tuple of DiagnosticError, "
      "empty when there was none) and the code part of the text evaluated (text) that their "
      "spans point into.";
  m.attr("Diagnostic") = diagnostic_type;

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
          [](PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            std::u16string result = self.prepared.Evaluate();
            // From here on Names may read the listing again. An exception skips this line, as in
            // the other evaluating methods.
            self.state->listing_stale = false;
            return ToPy(result);
          },
          "Evaluates the text; returns the result text.")
      .def(
          "evaluate_number",
          [](PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            const double value = self.prepared.EvaluateNumber();
            self.state->listing_stale = false;
            return value;
          },
          "Evaluates the text without building the result text; returns numerical_result.")
      .def("evaluate_many", &EvaluateMany, py::arg("name"), py::arg("values"), py::kw_only(),
           py::arg("with_errors") = false,
           "For each value: sets variable name to it and evaluates, with every effect of each "
           "evaluation. values is a one-dimensional buffer of doubles (a float64 NumPy array, "
           "array('d')) or any iterable of numbers. Returns the numerical results as a NumPy "
           "array when NumPy is installed, else as array('d'); with with_errors=True, a pair "
           "(results, errors) where errors flags the points that reported an error. Releases "
           "the GIL while it runs.")
      .def_property_readonly(
          "exp", [](const PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return ToPy(self.prepared.Exp()); },
          "The text folded to ASCII and cut before its comment.")
      .def_property_readonly(
          "last_diagnostic",
          [](const PyPrepared& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return DiagnosticToPy(self.prepared.LastDiagnostic()); },
          "The diagnostic of the instance's last evaluation.")
      .def("__repr__", [](const PyPrepared& self) {
        return py::str("<vandrelcalc.PreparedExpression {!r}>").format(ToPy(self.prepared.Exp()));
      });

  // Each method takes the guard before it touches the evaluator, and the properties that only read
  // do so as well, because evaluate_many runs without the GIL and could be changing the instance
  // at that moment.
  py::class_<PyEvaluator>(m, "Evaluator",
                          "One calculator instance: its variables (a mapping of names to "
                          "floats), its error state and its two settings. An instance is used "
                          "by one thread at a time; a call from another thread while one runs "
                          "raises RuntimeError.")
      .def(py::init<>())
      .def(
          "evaluate",
          [](PyEvaluator& self, const std::string& text) {
            ThreadGuard::Scope scope(self.state->guard);
            std::string exp = text;
            std::string result = self.evaluator.GetExpressionValue(exp);
            self.Evaluated();
            return py::str(result.data(), result.size());
          },
          py::arg("text"),
          "Evaluates text and returns the result text: the number's text, 'Error', 'Inf', "
          "'-Inf', a note line, or '' for a blank text. Variables assigned stay for the next "
          "evaluation. Raises CallFailed when the call fails.")
      .def(
          "prepare",
          [](PyEvaluator& self, const std::string& text) {
            ThreadGuard::Scope scope(self.state->guard);
            // The copy of the state pointer makes both objects share one guard. In keep_alive<0,
            // 1>, 0 is the returned object and 1 is self, which must outlive it.
            return PyPrepared{self.evaluator.Prepare(text), self.state};
          },
          py::arg("text"), py::keep_alive<0, 1>(),
          "The text worked out once, to be evaluated many times (the prepared expression keeps "
          "its Evaluator alive).")
      .def(
          "clear",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.ClearVarList();
            self.state->assigned.clear();
            self.state->assigned_set.clear();
            // The old listing would bring back the old order. With x, y listed, then clear() and
            // assignments to y and x, it would give x, y, while assigned holds y, x.
            self.state->listing_stale = true;
          },
          "Removes every variable.")
      .def_property_readonly(
          "numerical_result", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.NumericalResult(); },
          "The value of the last evaluation: 0 after an error, about ±1.797e308 for 'Inf' "
          "and '-Inf'.")
      .def_property_readonly(
          "raw_result", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.RawResult(); },
          "The value of the last evaluation before the rendering rules (infinities and NaN as "
          "computed); NaN when the evaluation ended before computing one.")
      .def_property_readonly(
          "error_captured", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.ErrorCaptured(); },
          "Whether the last evaluation reported an error.")
      .def_property_readonly(
          "error_number", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.ErrorNumber(); },
          "The number of the last error of the last evaluation, or -1.")
      .def_property_readonly(
          "last_diagnostic",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return DiagnosticToPy(self.evaluator.LastDiagnostic()); },
          "Every error of the last evaluation, with their spans (a Diagnostic).")
      .def_property_readonly(
          "vars_list", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            // Passes on the evaluator's own text; names that stand only in assigned are not merged
            // in, as Names does.
            return ToPy(self.evaluator.VarsList()); },
          "The variable listing as of the last evaluation: name TAB '=' TAB value CR LF a "
          "variable.")
      .def_property(
          "error_show_enabled",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.ErrorShowEnabled(); },
          [](PyEvaluator& self, bool on) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.SetErrorShowEnabled(on);
          },
          "Whether the first error of an evaluation goes to the error box.")
      .def_property(
          "error_window_caption",
          [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return ToPy(self.evaluator.ErrorWindowCaption()); },
          [](PyEvaluator& self, const std::string& caption) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.SetErrorWindowCaption(std::string_view(caption));
          },
          "The caption the error box is shown with.")
      .def_property(
          "error_box", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.state->display.callable; },
          [](PyEvaluator& self, py::object callable) {
            // Checked before anything is stored, so a wrong argument leaves the previous error box
            // in place.
            if (!callable.is_none() && !PyCallable_Check(callable.ptr()))
              throw py::type_error("error_box must be a callable (caption, text) or None");
            ThreadGuard::Scope scope(self.state->guard);
            self.state->display.callable = callable;
            // With None the evaluator gets no display at all, so ShowError is not left to call
            // None.
            self.evaluator.SetErrorDisplay(callable.is_none() ? nullptr : &self.state->display);
          },
          "None (the default: nothing is shown) or a callable (caption, text) called with the "
          "first error of an evaluation while error_show_enabled is true. An exception it "
          "raises is reported as unraisable and the evaluation goes on.")
      .def(
          "__setitem__",
          [](PyEvaluator& self, const std::string& name, double value) {
            ThreadGuard::Scope scope(self.state->guard);
            // Comes first: when the evaluator refuses the name by throwing, nothing is recorded as
            // assigned.
            self.evaluator.SetVariable(std::string_view(name), value);
            // A name already in the table's spelling needs no folding.
            const bool canonical_already = std::all_of(name.begin(), name.end(), [](char c) {
              return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            });
            // Rate and rate are one variable, so the set has to hold a single spelling. Assigning
            // again finds the name in the set and keeps its place in the order.
            std::string canonical = canonical_already ? name : self.CanonicalName(name);
            if (self.state->assigned_set.insert(canonical).second)
              self.state->assigned.push_back(std::move(canonical));
          },
          py::arg("name"), py::arg("value"))
      .def(
          "__getitem__",
          [](PyEvaluator& self, const std::string& name) {
            ThreadGuard::Scope scope(self.state->guard);
            // Asks the evaluator directly, so a lookup works whether or not the name has reached
            // the listing.
            auto value = self.evaluator.VariableNumber(std::string_view(name));
            if (!value) throw py::key_error(name);
            return *value;
          },
          py::arg("name"))
      .def(
          "get",
          [](PyEvaluator& self, const std::string& name, py::object fallback) -> py::object {
            ThreadGuard::Scope scope(self.state->guard);
            auto value = self.evaluator.VariableNumber(std::string_view(name));
            return value ? py::float_(*value) : fallback;
          },
          py::arg("name"), py::arg("default") = py::none())
      .def("__contains__",
           [](PyEvaluator& self, py::object key) {
             // A key of another type is simply absent, as in a dict, instead of failing in the
             // cast.
             if (!py::isinstance<py::str>(key)) return false;
             ThreadGuard::Scope scope(self.state->guard);
             return self.evaluator.VariableNumber(key.cast<std::string>()).has_value();
           })
      .def("__delitem__",
           [](PyEvaluator&, py::object) {
             // Present so that del gets this explanation; it does not touch the instance and takes
             // no guard.
             throw py::type_error(
                 "variables cannot be removed one by one; clear() removes them all");
           })
      .def("__iter__",
           [](PyEvaluator& self) {
             ThreadGuard::Scope scope(self.state->guard);
             // Iterates over a finished list of names, so the loop's body may assign variables or
             // evaluate without disturbing it.
             return py::iter(py::cast(self.Names()));
           })
      .def("__len__",
           [](PyEvaluator& self) {
             ThreadGuard::Scope scope(self.state->guard);
             // Counts what keys() would return, at the cost of building the whole list.
             return self.Names().size();
           })
      .def(
          "keys",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.Names();
          },
          "The variable names, in the order of the variable table.")
      .def(
          "items",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            std::vector<std::pair<std::string, double>> items;
            // Names returns only names that it has just found in the table, and the guard is held
            // in between, so the optional can be dereferenced without a test.
            for (std::string& name : self.Names())
              items.emplace_back(name, *self.evaluator.VariableNumber(name));
            return items;
          },
          "(name, value) pairs, in the order of the variable table.")
      .def(
          "values",
          [](PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            std::vector<double> values;
            // Built on Names like keys() and items(), so with no change in between the three line
            // up position by position.
            for (std::string& name : self.Names()) values.push_back(*self.evaluator.VariableNumber(name));
            return values;
          },
          "The variables' values, in the order of the variable table.")
      .def(
          "define_function",
          [](PyEvaluator& self, const std::string& name, py::function fn, int min_args,
             int max_args) {
            ThreadGuard::Scope scope(self.state->guard);
            // The order of arguments changes here: Python passes the function second,
            // DefineFunction takes it last. The wrapper keeps the callable alive until the last
            // copy of the wrapper is gone.
            self.evaluator.DefineFunction(name, min_args, max_args, WrapHostFunction(std::move(fn)));
          },
          py::arg("name"), py::arg("function"), py::arg("min_args") = 1, py::arg("max_args") = 1,
          "Defines a function of this instance, called with its arguments as floats and "
          "returning a float. ValueError from it is error 5, OverflowError error 6, any other "
          "exception error 9 (and reported as unraisable).")
      .def(
          "define_constant",
          [](PyEvaluator& self, const std::string& name, double value) {
            ThreadGuard::Scope scope(self.state->guard);
            self.evaluator.DefineConstant(name, value);
          },
          py::arg("name"), py::arg("value"),
          "Defines a constant of this instance: read as exactly value, never assigned.")
      .def(
          "undefine_function",
          [](PyEvaluator& self, const std::string& name) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.UndefineFunction(name);
          },
          py::arg("name"), "Removes a host function; False when there was none.")
      .def(
          "undefine_constant",
          [](PyEvaluator& self, const std::string& name) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.UndefineConstant(name);
          },
          py::arg("name"), "Removes a host constant; False when there was none.")
      .def_property_readonly(
          "host_functions", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.HostFunctionNames(); },
          "The names of the host functions defined, in order.")
      .def_property_readonly(
          "host_constants", [](const PyEvaluator& self) {
            ThreadGuard::Scope scope(self.state->guard);
            return self.evaluator.HostConstantNames(); },
          "The names of the host constants defined, in order.");
}
