// The C API: extern "C" functions over one Evaluator per vandrelcalc_instance. Every entry
// catches everything, so no C++ exception reaches a C caller.
#include "vandrelcalc/vandrelcalc.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capi/c_texts.hpp"
#include "api/entry.hpp"
#include "base/number_text.hpp"
#include "vandrelcalc/evaluator.hpp"
#include "vandrelcalc/extras.hpp"
#include "vandrelcalc/formula_set.hpp"
#include "vandrelcalc/utf.hpp"

namespace vandrelcalc::capi {

// The documented result capacity must hold every result text with its NUL.
static_assert(NUMBER_TEXT_CAPACITY < VANDRELCALC_RESULT_CAPACITY);
// The strict comparison leaves one character for the NUL: with NUMBER_TEXT_CAPACITY at 32, the
// assertion above already needs a capacity of at least 33.
static_assert(RESULT_NOTE_LINE.size() < VANDRELCALC_RESULT_CAPACITY);

// Indexed by vandrelcalc_status.
inline constexpr std::array<const char*, 9> STATUS_TEXTS = {
    "ok",
    "failed: a count or value left its range",
    "failed: the call was not acceptable",
    "a text is not valid UTF-8",
    "a text did not fit its buffer",
    "a required pointer was NULL",
    "out of memory",
    "internal error",
    "failed: the host stopped it (its cancel flag or a limit)",
};
// STATUS_TEXTS covers the status values 0 to 8 in order. A new status needs its text at the
// matching index and a larger array size, or callers see this text instead.
inline constexpr const char* UNKNOWN_STATUS_TEXT = "unknown status";

// Hands the error box to the host's C callback, in UTF-8.
class CallbackErrorDisplay final : public ErrorDisplay {
 public:
  // Keeps the two pointers as they are; user goes back to the host untouched. A null show is
  // allowed and means that there is no callback.
  void Set(vandrelcalc_error_box_fn show, void* user) noexcept {
    show_ = show;
    user_ = user;
  }
  // Another instance's callback and user pointer (a clone's box goes where its original's goes).
  void SetFrom(const CallbackErrorDisplay& other) noexcept { Set(other.show_, other.user_); }
  // Has to be asked before the box is registered with an evaluator, because ShowError calls show_
  // without a check of its own.
  bool Shows() const noexcept { return show_ != nullptr; }

  // Precondition: show_ is set. Registration keeps this rule, since vandrelcalc_set_error_box and
  // vandrelcalc_clone hand the evaluator a null display when there is no callback.
  void ShowError(std::u16string_view caption, std::u16string_view text) override {
    // Both conversions are held in named strings so that the pointers handed to the callback stay
    // valid while it runs. They end with this call, so a host that wants the texts later has to
    // copy them.
    const std::string caption_utf8 = Utf16ToUtf8(caption);
    const std::string text_utf8 = Utf16ToUtf8(text);
    show_(user_, caption_utf8.c_str(), text_utf8.c_str());
  }

 private:
  vandrelcalc_error_box_fn show_ = nullptr;
  void* user_ = nullptr;
};

// Maps a failure to its status.
vandrelcalc_status StatusOf(const CallFailed& failure) noexcept {
  // The cancelled kind is tested first; otherwise a stop by the host would fall through to the
  // overflow test and come out as one of the two evaluation failures.
  if (failure.kind() == vandrelcalc::FailureKind::Cancelled) return VANDRELCALC_FAILED_CANCELLED;
  return failure.is_overflow() ? VANDRELCALC_FAILED_OVERFLOW : VANDRELCALC_FAILED_INVALID;
}

// Tells the two failures that belong to the expression itself from the rest. The evaluating calls
// keep the expression text for these two and empty it for the others, a cancelled run included.
bool IsEvaluationFailure(vandrelcalc_status status) noexcept {
  return status == VANDRELCALC_FAILED_OVERFLOW || status == VANDRELCALC_FAILED_INVALID;
}

// Runs work (returning a status) and turns every exception into a status.
template <typename Work>
vandrelcalc_status Guard(Work&& work) noexcept {
  // The function is noexcept, so an exception that slipped past these handlers would end the
  // process. New entries that can throw should do their work inside work().
  try {
    return work();
  } catch (const CallFailed& failure) {
    // CallFailed carries the kind of failure, so it needs its own handler ahead of the catch-all,
    // which would reduce it to an internal error.
    return StatusOf(failure);
  } catch (const std::bad_alloc&) {
    return VANDRELCALC_OUT_OF_MEMORY;
  } catch (...) {
    // Takes whatever is neither a CallFailed nor a bad_alloc, including other standard exceptions.
    return VANDRELCALC_INTERNAL_ERROR;
  }
}

// Guard for a call that takes a UTF-8 text: a malformed one is refused before any work,
// and work(std::string_view) -> status receives it.
template <typename Work>
vandrelcalc_status GuardText(const char* text_utf8, Work&& work) noexcept {
  // text_utf8 must not be NULL: building the string_view reads up to the NUL. The callers
  // therefore test their pointers before they come here.
  return Guard([&] {
    const std::string_view text{text_utf8};
    // The test runs inside Guard and before work, so a refused text leaves the evaluator
    // untouched.
    if (FindInvalidUtf8(text)) return VANDRELCALC_BAD_UTF8;
    return work(text);
  });
}

// produce(std::string&) -> status fills a text; it goes to a caller-owned buffer, and an
// empty text goes there instead when produce fails.
template <typename Produce>
vandrelcalc_status ReturnText(TextBuffer out, Produce&& produce) noexcept {
  // Checked before produce runs, because an unsound buffer could not even take the empty text of a
  // failure.
  if (!out.IsSound()) return VANDRELCALC_NULL_ARGUMENT;
  std::string text;
  // produce may throw or return a status of its own, such as the one for a NULL instance; both
  // arrive here as status and empty the buffer.
  const vandrelcalc_status status = Guard([&] { return produce(text); });
  if (status != VANDRELCALC_OK) {
    // The outcome of writing the empty text is dropped on purpose: the caller should learn why
    // produce failed, not how the write went.
    WriteText({}, out);
    return status;
  }
  // On success the write decides the status, so a short buffer is reported from here.
  return WriteText(text, out);
}

// The same text as a library-owned copy in *out, which stays NULL when produce fails.
template <typename Produce>
vandrelcalc_status ReturnAllocated(char** out, Produce&& produce) noexcept {
  // Without a place for the pointer there is nothing to set to NULL, so this is refused before the
  // first write.
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  // *out is already NULL here, so a failing status and an exception both leave it that way without
  // further cleanup.
  return Guard([&] {
    std::string text;
    const vandrelcalc_status status = produce(text);
    // The copy passes to the caller, who gives it back through vandrelcalc_free.
    if (status == VANDRELCALC_OK) *out = DuplicateText(text);
    return status;
  });
}

}  // namespace vandrelcalc::capi

// The type behind the C caller's instance pointer, made with new and released with delete.
// vandrelcalc_clone initialises the members by position, so their order matters there.
struct vandrelcalc_instance {
  vandrelcalc::Evaluator evaluator;
  // Referred to by the evaluator while set, so an instance never moves.
  vandrelcalc::capi::CallbackErrorDisplay error_box;
};

// A prepared expression with its cached input names. The cache is mutable because the accessors
// that fill it take a const pointer; its default lets the struct be built from the expression
// alone.
struct vandrelcalc_prepared {
  vandrelcalc::PreparedExpression expression;
  // Inputs(), kept once asked for, so that vandrelcalc_prepared_input_at's texts live on.
  mutable std::optional<std::vector<std::string>> input_names = std::nullopt;
};

// Wraps one variable handle, so that a host can set and read a variable repeatedly without passing
// its name each time.
struct vandrelcalc_bound {
  vandrelcalc::BoundVariable variable;
};

namespace vandrelcalc::capi {
namespace {

// The evaluation behind both forms. On an evaluation failure exp keeps the text as far as
// the evaluation had changed it; after any other failure both texts are empty.
vandrelcalc_status EvaluateInto(vandrelcalc_instance* calc, const char* expression,
                                std::string& result, std::string& exp) noexcept {
  // Tested before GuardText, which would read through a NULL expression.
  if (calc == nullptr || expression == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  const vandrelcalc_status status = GuardText(expression, [&](std::string_view input) {
    // The evaluation works on a copy because it changes the text it is given; the caller's string
    // stays as it was.
    exp.assign(input);
    // When this throws, result is not assigned but exp keeps the changes made so far, which is
    // what the failure path below hands on.
    result = calc->evaluator.GetExpressionValue(exp);
    return VANDRELCALC_OK;
  });
  if (status != VANDRELCALC_OK) {
    // A failing evaluation has no result text, whatever the caller's string held before.
    result.clear();
    // For bad UTF-8, lack of memory or an internal error the text would say nothing about the
    // expression, so it goes too.
    if (!IsEvaluationFailure(status)) exp.clear();
  }
  return status;
}

// Produces the text of a UTF-8 argument's lookup, checking the argument first.
vandrelcalc_status ProduceVariableValue(const vandrelcalc_instance* calc, const char* var_name,
                                        std::string& text) {
  // These checks sit here rather than in the two entries so that the buffer and the allocating
  // form treat bad arguments alike. This helper may throw and relies on the Guard around it.
  if (calc == nullptr || var_name == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  const std::string_view name{var_name};
  if (FindInvalidUtf8(name)) return VANDRELCALC_BAD_UTF8;
  // Only the status tells a failed lookup call apart, since the text is also empty when a check
  // above refuses the arguments.
  text = calc->evaluator.GetVariableValue(name);
  return VANDRELCALC_OK;
}

// Shared by both forms of the variable listing; it runs under the Guard of ReturnText or
// ReturnAllocated, which also deals with exceptions.
vandrelcalc_status ProduceVarsList(const vandrelcalc_instance* calc, std::string& text) {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  text = calc->evaluator.VarsListUtf8();
  return VANDRELCALC_OK;
}

// The evaluator gives the caption as UTF-16, so it is converted on the way out; the setter takes
// UTF-8.
vandrelcalc_status ProduceCaption(const vandrelcalc_instance* calc, std::string& text) {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  text = Utf16ToUtf8(calc->evaluator.ErrorWindowCaption());
  return VANDRELCALC_OK;
}

// Produces the hint of one error of the last diagnostic, counted from 0.
vandrelcalc_status ProduceErrorHint(const vandrelcalc_instance* calc, std::size_t index,
                                    std::string& text) {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // Held in a local so that the errors read below stay in place until the hint is converted.
  const Diagnostic diagnostic = calc->evaluator.LastDiagnostic();
  // With two errors the indices 0 and 1 are accepted, and 2 is refused. An empty diagnostic
  // refuses index 0 as well.
  if (index >= diagnostic.errors.size()) return VANDRELCALC_FAILED_INVALID;
  text = Utf16ToUtf8(diagnostic.errors[index].hint);
  return VANDRELCALC_OK;
}

// vandrelcalc_prepared_evaluate_many(), on the threads the options allow.
vandrelcalc_status EvaluateMany(vandrelcalc_prepared* prepared, const char* name_utf8,
                                const double* values, size_t count, double* results, int* errors,
                                ParallelOptions options, vandrelcalc::StopOptions stop = {},
                                size_t* done_out = nullptr) noexcept {
  // Set before the checks, so a call that is refused or fails outright reports no finished points.
  if (done_out != nullptr) *done_out = 0;
  // The arrays may be NULL when count is 0; the name is needed even then.
  if (prepared == nullptr || name_utf8 == nullptr ||
      (count != 0 && (values == nullptr || results == nullptr))) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  return GuardText(name_utf8, [&](std::string_view name) {
    // std::span<bool> needs bools; the C caller's ints are written from them. The
    // prepared expression may be gone once the call returns: only locals are read after it.
    std::unique_ptr<bool[]> flags(errors != nullptr ? new bool[count]() : nullptr);
    // Starts as the full count: if the evaluation returns normally, each point is done, and only a
    // stop lowers it.
    std::size_t done = count;
    vandrelcalc_status status = VANDRELCALC_OK;
    try {
      // An empty flag span is passed when the caller wants no errors, which also spares the
      // allocation above.
      prepared->expression.EvaluateMany(
          name, std::span<const double>{values, count}, std::span<double>{results, count},
          errors != nullptr ? std::span<bool>{flags.get(), count} : std::span<bool>{}, options,
          stop);
    } catch (const vandrelcalc::BulkEvaluationStopped& stopped) {
      // A stop is caught here instead of in Guard because the points finished before it still have
      // to be reported. Other exceptions pass on to Guard, so errors stays unwritten and *done_out
      // stays 0.
      done = stopped.points_done();
      status = StatusOf(stopped);
    }
    for (std::size_t i = 0; errors != nullptr && i < count; ++i) {
      // A point that was not reached gets -1. For example, with count 5, done 3 and flags false,
      // true, false, the caller reads 0, 1, 0, -1, -1.
      errors[i] = i >= done ? -1 : flags[i] ? 1 : 0;
    }
    // Written last, after a normal end or a stop alike; status tells the two apart.
    if (done_out != nullptr) *done_out = done;
    return status;
  });
}

// vandrelcalc_prepared_evaluate_columns(), on the threads the options allow, stopped as the
// host asks.
vandrelcalc_status EvaluateColumns(vandrelcalc_prepared* prepared,
                                   const vandrelcalc_column* columns, size_t column_count,
                                   size_t points, double* results, int* errors,
                                   ParallelOptions options, vandrelcalc::StopOptions stop = {},
                                   size_t* done_out = nullptr) noexcept {
  // As in EvaluateMany, set first so that refusals below report 0.
  if (done_out != nullptr) *done_out = 0;
  // Zero columns may come with a NULL array, and zero points with NULL results.
  if (prepared == nullptr || (column_count != 0 && columns == nullptr) ||
      (points != 0 && results == nullptr)) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  // All columns are tested before any is used, since the name is turned into a string_view and the
  // values into a span further down. A column of length 0 may have NULL values.
  for (std::size_t k = 0; k < column_count; ++k) {
    if (columns[k].name_utf8 == nullptr || (columns[k].length != 0 && columns[k].values == nullptr)) {
      return VANDRELCALC_NULL_ARGUMENT;
    }
  }
  return Guard([&] {
    // The entries only view the caller's names and values, so those arrays have to stay unchanged
    // until the call returns.
    std::vector<vandrelcalc::PreparedExpression::Column> spans;
    // The number of columns is known, so one allocation is enough, and running out of memory shows
    // up before any evaluation.
    spans.reserve(column_count);
    for (std::size_t k = 0; k < column_count; ++k) {
      const std::string_view name{columns[k].name_utf8};
      // One malformed name refuses the whole call; results and errors have not been written at
      // this point.
      if (vandrelcalc::FindInvalidUtf8(name)) return VANDRELCALC_BAD_UTF8;
      spans.push_back({name, std::span<const double>{columns[k].values, columns[k].length}});
    }
    // As in vandrelcalc_prepared_evaluate_many: bools for the C caller's ints, and only
    // locals read once the call returns.
    std::unique_ptr<bool[]> flags(errors != nullptr ? new bool[points]() : nullptr);
    // The same bookkeeping as for one variable: full unless a stop says otherwise.
    std::size_t done = points;
    vandrelcalc_status status = VANDRELCALC_OK;
    try {
      prepared->expression.EvaluateMany(
          spans, std::span<double>{results, points},
          errors != nullptr ? std::span<bool>{flags.get(), points} : std::span<bool>{}, options,
          stop);
    } catch (const vandrelcalc::BulkEvaluationStopped& stopped) {
      // The count has to be taken from the exception here, because Guard would pass on only a
      // status.
      done = stopped.points_done();
      status = StatusOf(stopped);
    }
    for (std::size_t i = 0; errors != nullptr && i < points; ++i) {
      // With 4 points and done 2, the first two entries become 0 or 1 from their flags and the
      // last two become -1.
      errors[i] = i >= done ? -1 : flags[i] ? 1 : 0;
    }
    if (done_out != nullptr) *done_out = done;
    return status;
  });
}

}  // namespace
}  // namespace vandrelcalc::capi

using namespace vandrelcalc::capi;

extern "C" {

// The text is part of the library, so the caller must not pass it to vandrelcalc_free.
const char* vandrelcalc_version(void) noexcept { return VANDRELCALC_VERSION_STRING; }

// Returns a static text for each value, known or not, so the caller needs no NULL test.
const char* vandrelcalc_status_text(vandrelcalc_status status) noexcept {
  // The conversion to an unsigned index lets one comparison reject both ends: a negative value
  // becomes a huge index and gets the fallback text, just as 9 does.
  const auto index = static_cast<std::size_t>(status);
  return index < STATUS_TEXTS.size() ? STATUS_TEXTS[index] : UNKNOWN_STATUS_TEXT;
}

// On success the caller owns the instance and ends it with vandrelcalc_destroy.
vandrelcalc_status vandrelcalc_create(vandrelcalc_instance** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  // Construction may throw; *out has been set to NULL above and is assigned only once the new
  // object is complete.
  return Guard([&] {
    *out = new vandrelcalc_instance{};
    return VANDRELCALC_OK;
  });
}

// Accepts NULL, as delete does.
void vandrelcalc_destroy(vandrelcalc_instance* calc) noexcept { delete calc; }

// For the texts of the _alloc functions only. Pointers from functions such as vandrelcalc_names_at
// or vandrelcalc_prepared_input_at belong to their objects and must not come here.
void vandrelcalc_free(char* text) noexcept { std::free(text); }

vandrelcalc_status vandrelcalc_evaluate(vandrelcalc_instance* calc, const char* expression,
                                        char* result, size_t* result_size, char* expression_out,
                                        size_t* expression_out_size) noexcept {
  const TextBuffer result_buffer{result, result_size};
  const TextBuffer expression_buffer{expression_out, expression_out_size};
  // The expression text is optional: both arguments NULL means it is not wanted. If either is
  // given, the pair has to be sound.
  const bool wants_expression = expression_out != nullptr || expression_out_size != nullptr;
  // Tested before the evaluation, so a call with unusable buffers evaluates nothing.
  if (!result_buffer.IsSound() || (wants_expression && !expression_buffer.IsSound())) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  std::string result_text;
  std::string expression_text;
  // The status is kept rather than returned at once, because both buffers are filled after a
  // failure as well.
  const vandrelcalc_status status = EvaluateInto(calc, expression, result_text, expression_text);
  // Each write is its own statement. Joined in one condition, a result that did not fit would keep
  // the expression from being written.
  const bool result_fits = WriteText(result_text, result_buffer) == VANDRELCALC_OK;
  const bool expression_fits =
      !wants_expression || WriteText(expression_text, expression_buffer) == VANDRELCALC_OK;
  // The size problem is reported only after a successful evaluation, so it cannot hide an
  // evaluation failure. The evaluation has already taken place by then, and a second call with
  // larger buffers runs it again.
  if (status == VANDRELCALC_OK && !(result_fits && expression_fits)) {
    return VANDRELCALC_BUFFER_TOO_SMALL;
  }
  return status;
}

vandrelcalc_status vandrelcalc_evaluate_alloc(vandrelcalc_instance* calc, const char* expression,
                                              char** result, char** expression_out) noexcept {
  if (result == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *result = nullptr;
  // Both outputs are cleared before anything can fail, so the caller may free them after any
  // status that follows.
  if (expression_out != nullptr) *expression_out = nullptr;
  std::string result_text;
  std::string expression_text;
  const vandrelcalc_status status = EvaluateInto(calc, expression, result_text, expression_text);
  // Overflow and invalid go on to the copies, since the expression text is useful then; after
  // other failures both outputs stay NULL.
  if (status != VANDRELCALC_OK && !IsEvaluationFailure(status)) return status;
  // Copying has a status of its own, because it can run out of memory after the evaluation went
  // well.
  const vandrelcalc_status copied = Guard([&] {
    *result = DuplicateText(result_text);
    // If this second copy throws, the first is already in *result and is released below.
    if (expression_out != nullptr) *expression_out = DuplicateText(expression_text);
    return VANDRELCALC_OK;
  });
  if (copied != VANDRELCALC_OK) {
    // Either all wanted texts are handed over or none; vandrelcalc_free also accepts the NULL left
    // when the first copy failed.
    vandrelcalc_free(*result);
    *result = nullptr;
    return copied;
  }
  // The evaluation's own status, which may be overflow or invalid with texts allocated. The caller
  // therefore has to free the texts after those two as well as after success.
  return status;
}

vandrelcalc_status vandrelcalc_clear_var_list(vandrelcalc_instance* calc) noexcept {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // Guarded like the other calls into the evaluator that may throw, so a failure reaches the
  // caller as a status.
  return Guard([&] {
    calc->evaluator.ClearVarList();
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_get_variable_value(const vandrelcalc_instance* calc,
                                                  const char* var_name, char* buffer,
                                                  size_t* size) noexcept {
  // The same producer as in the allocating form below; the two differ only in where the text goes.
  return ReturnText(TextBuffer{buffer, size},
                    [&](std::string& text) { return ProduceVariableValue(calc, var_name, text); });
}

vandrelcalc_status vandrelcalc_get_variable_value_alloc(const vandrelcalc_instance* calc,
                                                        const char* var_name,
                                                        char** value) noexcept {
  // *value is NULL after every failure, so a test of the pointer is enough to decide whether there
  // is something to free.
  return ReturnAllocated(
      value, [&](std::string& text) { return ProduceVariableValue(calc, var_name, text); });
}

vandrelcalc_status vandrelcalc_vars_list(const vandrelcalc_instance* calc, char* buffer,
                                         size_t* size) noexcept {
  return ReturnText(TextBuffer{buffer, size},
                    [&](std::string& text) { return ProduceVarsList(calc, text); });
}

vandrelcalc_status vandrelcalc_vars_list_alloc(const vandrelcalc_instance* calc,
                                               char** listing) noexcept {
  return ReturnAllocated(listing, [&](std::string& text) { return ProduceVarsList(calc, text); });
}

// The answer is 0 for a NULL instance, since there is no status through which to report it.
int vandrelcalc_error_show_enabled(const vandrelcalc_instance* calc) noexcept {
  return calc != nullptr && calc->evaluator.ErrorShowEnabled() ? 1 : 0;
}

vandrelcalc_status vandrelcalc_set_error_show_enabled(vandrelcalc_instance* calc,
                                                      int enabled) noexcept {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // C has ints for truth values here, so 2 or -1 switches the display on just as 1 does.
  calc->evaluator.SetErrorShowEnabled(enabled != 0);
  return VANDRELCALC_OK;
}

vandrelcalc_status vandrelcalc_error_window_caption(const vandrelcalc_instance* calc, char* buffer,
                                                    size_t* size) noexcept {
  return ReturnText(TextBuffer{buffer, size},
                    [&](std::string& text) { return ProduceCaption(calc, text); });
}

vandrelcalc_status vandrelcalc_error_window_caption_alloc(const vandrelcalc_instance* calc,
                                                          char** caption) noexcept {
  return ReturnAllocated(caption, [&](std::string& text) { return ProduceCaption(calc, text); });
}

vandrelcalc_status vandrelcalc_set_error_window_caption(vandrelcalc_instance* calc,
                                                        const char* caption_utf8) noexcept {
  if (calc == nullptr || caption_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // A caption that is not valid UTF-8 is refused before the setter runs, and the present caption
  // stays.
  return GuardText(caption_utf8, [&](std::string_view caption) {
    calc->evaluator.SetErrorWindowCaption(caption);
    return VANDRELCALC_OK;
  });
}

double vandrelcalc_numerical_result(const vandrelcalc_instance* calc) noexcept {
  // For a NULL instance this gives 0.0, while vandrelcalc_raw_result gives NaN; a caller that must
  // tell the cases apart should test the pointer.
  return calc != nullptr ? calc->evaluator.NumericalResult() : 0.0;
}

int vandrelcalc_error_captured(const vandrelcalc_instance* calc) noexcept {
  return calc != nullptr && calc->evaluator.ErrorCaptured() ? 1 : 0;
}

int16_t vandrelcalc_error_number(const vandrelcalc_instance* calc) noexcept {
  // The number -1 stands in when there is no instance to ask.
  return calc != nullptr ? calc->evaluator.ErrorNumber() : int16_t{-1};
}

vandrelcalc_status vandrelcalc_error_count(const vandrelcalc_instance* calc,
                                           size_t* count) noexcept {
  if (count == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *count = 0;
  // A NULL instance simply has no errors: the count is 0 and the status OK, unlike in
  // vandrelcalc_error_item_at, which refuses it.
  if (calc == nullptr) return VANDRELCALC_OK;
  return Guard([&] {
    *count = calc->evaluator.LastDiagnostic().errors.size();
    return VANDRELCALC_OK;
  });
}

// Describes one error by its number and its range, given both in UTF-16 units and in UTF-8 bytes.
vandrelcalc_status vandrelcalc_error_item_at(const vandrelcalc_instance* calc, size_t index,
                                             vandrelcalc_error_item* item) noexcept {
  if (calc == nullptr || item == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return Guard([&] {
    // The local keeps the diagnostic alive, since error below refers into it.
    const vandrelcalc::Diagnostic diagnostic = calc->evaluator.LastDiagnostic();
    // Leaves before the first write, so *item is unchanged for an index out of range.
    if (index >= diagnostic.errors.size()) return VANDRELCALC_FAILED_INVALID;
    const vandrelcalc::DiagnosticError& error = diagnostic.errors[index];
    item->number = error.number;
    item->start_utf16 = error.start;
    item->end_utf16 = error.end;
    // The offsets count UTF-16 units and are converted against the text they belong to. In "é+1"
    // the plus sign starts at 1 in UTF-16 but at 2 in UTF-8, because é takes two bytes.
    item->start_utf8 = vandrelcalc::Utf8Offset(diagnostic.text, error.start);
    item->end_utf8 = vandrelcalc::Utf8Offset(diagnostic.text, error.end);
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_error_hint(const vandrelcalc_instance* calc, size_t index,
                                          char* buffer, size_t* size) noexcept {
  // The index is checked in ProduceErrorHint, so an index out of range also leaves an empty text
  // in the buffer.
  return ReturnText(TextBuffer{buffer, size},
                    [&](std::string& text) { return ProduceErrorHint(calc, index, text); });
}

vandrelcalc_status vandrelcalc_error_hint_alloc(const vandrelcalc_instance* calc, size_t index,
                                                char** hint) noexcept {
  return ReturnAllocated(hint,
                         [&](std::string& text) { return ProduceErrorHint(calc, index, text); });
}

const char* vandrelcalc_error_message(int number, vandrelcalc_language language) noexcept {
  // A C caller can pass any integer as the language, so values other than the two known ones are
  // turned away with NULL.
  if (language != VANDRELCALC_CHINESE && language != VANDRELCALC_ENGLISH) return nullptr;
  // The second argument selects English; false means Chinese, the only other language left after
  // the test above.
  return vandrelcalc::capi::ErrorMessageUtf8(number, language == VANDRELCALC_ENGLISH);
}

vandrelcalc_status vandrelcalc_set_error_box(vandrelcalc_instance* calc,
                                             vandrelcalc_error_box_fn show, void* user) noexcept {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // The callback is stored before the box is registered, so the evaluator does not get hold of a
  // box that is still empty.
  calc->error_box.Set(show, user);
  // A NULL callback removes the box from the evaluator, which keeps ShowError from calling through
  // a null pointer.
  calc->evaluator.SetErrorDisplay(show != nullptr ? &calc->error_box : nullptr);
  return VANDRELCALC_OK;
}

vandrelcalc_status vandrelcalc_set_variable(vandrelcalc_instance* calc, const char* name_utf8,
                                            double value) noexcept {
  if (calc == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(name_utf8, [&](std::string_view name) {
    // value is passed on unchanged, infinities and NaN included; a failure thrown by the evaluator
    // becomes the status.
    calc->evaluator.SetVariable(name, value);
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_get_variable_number(const vandrelcalc_instance* calc,
                                                   const char* name_utf8, double* value,
                                                   int* exists) noexcept {
  // Both outputs are required here, since a value of 0 alone would not show whether the variable
  // exists.
  if (calc == nullptr || name_utf8 == nullptr || value == nullptr || exists == nullptr) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  *value = 0;
  *exists = 0;
  return GuardText(name_utf8, [&](std::string_view name) {
    // An unknown variable is no failure: the status is OK and *exists stays 0. A variable that
    // holds 0 gives *value 0 with *exists 1.
    if (const std::optional<double> found = calc->evaluator.VariableNumber(name)) {
      *value = *found;
      *exists = 1;
    }
    return VANDRELCALC_OK;
  });
}

double vandrelcalc_raw_result(const vandrelcalc_instance* calc) noexcept {
  // NaN marks the lack of an instance, as a finite number could be taken for a result.
  return calc != nullptr ? calc->evaluator.RawResult() : std::numeric_limits<double>::quiet_NaN();
}

vandrelcalc_status vandrelcalc_prepare(vandrelcalc_instance* calc, const char* expression,
                                       vandrelcalc_prepared** out) noexcept {
  // Tested apart from the other pointers so that *out can be set to NULL before those are refused.
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  if (calc == nullptr || expression == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // If Prepare throws, no object has been assigned and *out stays NULL. On success the caller owns
  // the object and ends it with vandrelcalc_prepared_destroy.
  return GuardText(expression, [&](std::string_view text) {
    *out = new vandrelcalc_prepared{calc->evaluator.Prepare(text)};
    return VANDRELCALC_OK;
  });
}

// Also ends the pointers that vandrelcalc_prepared_input_at returned for this object.
void vandrelcalc_prepared_destroy(vandrelcalc_prepared* prepared) noexcept { delete prepared; }

vandrelcalc_status vandrelcalc_prepared_evaluate(vandrelcalc_prepared* prepared, char* result,
                                                 size_t* result_size, char* expression_out,
                                                 size_t* expression_out_size) noexcept {
  const TextBuffer result_buffer{result, result_size};
  const TextBuffer expression_buffer{expression_out, expression_out_size};
  // The same rule as in vandrelcalc_evaluate: either argument given means that the text is wanted.
  const bool wants_expression = expression_out != nullptr || expression_out_size != nullptr;
  if (prepared == nullptr || !result_buffer.IsSound() ||
      (wants_expression && !expression_buffer.IsSound())) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  std::string result_text;
  std::string expression_text;
  vandrelcalc_status status = Guard([&] {
    // Read before the evaluation, so the text is there to return when EvaluateUtf8 throws on the
    // next line.
    expression_text = vandrelcalc::Utf16ToUtf8(prepared->expression.Exp());
    result_text = prepared->expression.EvaluateUtf8();
    return VANDRELCALC_OK;
  });
  if (status != VANDRELCALC_OK) {
    result_text.clear();
    // Keeps the expression text for overflow and invalid, in line with EvaluateInto.
    if (!IsEvaluationFailure(status)) expression_text.clear();
  }
  // Both writes are made whatever the status, which puts empty texts in the buffers after a
  // failure instead of old contents.
  const bool result_fits = WriteText(result_text, result_buffer) == VANDRELCALC_OK;
  const bool expression_fits =
      !wants_expression || WriteText(expression_text, expression_buffer) == VANDRELCALC_OK;
  // As in vandrelcalc_evaluate, an evaluation failure takes precedence over a short buffer.
  if (status == VANDRELCALC_OK && !(result_fits && expression_fits)) {
    status = VANDRELCALC_BUFFER_TOO_SMALL;
  }
  return status;
}

vandrelcalc_status vandrelcalc_prepared_evaluate_number(vandrelcalc_prepared* prepared,
                                                        double* numerical) noexcept {
  if (prepared == nullptr || numerical == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *numerical = 0;
  // The assignment happens only after EvaluateNumber returns, so *numerical remains 0 when it
  // throws.
  return Guard([&] {
    *numerical = prepared->expression.EvaluateNumber();
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_prepared_evaluate_many(vandrelcalc_prepared* prepared,
                                                      const char* name_utf8, const double* values,
                                                      size_t count, double* results,
                                                      int* errors) noexcept {
  // The empty braces are default thread options; stop and done_out also keep their defaults.
  return EvaluateMany(prepared, name_utf8, values, count, results, errors, {});
}

vandrelcalc_status vandrelcalc_prepared_evaluate_columns(vandrelcalc_prepared* prepared,
                                                         const vandrelcalc_column* columns,
                                                         size_t column_count, size_t points,
                                                         double* results, int* errors) noexcept {
  // The column form of the call above, again with default options and no count of finished points.
  return EvaluateColumns(prepared, columns, column_count, points, results, errors, {});
}

vandrelcalc_status vandrelcalc_prepare_with_inputs(vandrelcalc_instance* calc,
                                                   const char* expression, const char* const* names,
                                                   size_t count, vandrelcalc_prepared** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  // names may be NULL only when count is 0.
  if (calc == nullptr || expression == nullptr || (count != 0 && names == nullptr)) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  // Each name is tested up front, because building a string_view from a NULL pointer is undefined.
  for (std::size_t k = 0; k < count; ++k) {
    if (names[k] == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  }
  return GuardText(expression, [&](std::string_view text) {
    // Views of the caller's strings, in the caller's order; they are needed only while Prepare
    // runs.
    std::vector<std::string_view> inputs;
    inputs.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::string_view name{names[k]};
      // A malformed name refuses the whole call, and *out is still NULL then.
      if (vandrelcalc::FindInvalidUtf8(name)) return VANDRELCALC_BAD_UTF8;
      inputs.push_back(name);
    }
    *out = new vandrelcalc_prepared{calc->evaluator.Prepare(text, std::span{inputs}), {}};
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_prepared_evaluate_with_inputs(vandrelcalc_prepared* prepared,
                                                             const double* values, size_t count,
                                                             double* numerical) noexcept {
  // An expression without inputs may be evaluated with a NULL values pointer and count 0.
  if (prepared == nullptr || numerical == nullptr || (count != 0 && values == nullptr)) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  *numerical = 0;
  // Values are passed by position, not by name, as a view of the caller's array.
  return Guard([&] {
    *numerical = prepared->expression.EvaluateNumber(std::span<const double>{values, count});
    return VANDRELCALC_OK;
  });
}

namespace {

// Returns the cached names, reading them from the expression on first use. NULL means that there
// is no object or that the names could not be built.
const std::vector<std::string>* InputNames(const vandrelcalc_prepared* prepared) noexcept {
  if (prepared == nullptr) return nullptr;
  try {
    // The vector is built once and then kept, so pointers into its strings stay valid across later
    // calls. When Inputs() throws, the cache stays empty and the next call tries again.
    if (!prepared->input_names) prepared->input_names = prepared->expression.Inputs();
  } catch (...) {
    return nullptr;  // out of memory
  }
  return &*prepared->input_names;
}

}  // namespace

size_t vandrelcalc_prepared_input_count(const vandrelcalc_prepared* prepared) noexcept {
  const std::vector<std::string>* names = InputNames(prepared);
  // 0 covers three cases: no inputs, a NULL object, and names that could not be built.
  return names == nullptr ? 0 : names->size();
}

const char* vandrelcalc_prepared_input_at(const vandrelcalc_prepared* prepared,
                                          size_t index) noexcept {
  const std::vector<std::string>* names = InputNames(prepared);
  if (names == nullptr || index >= names->size()) return nullptr;
  // The pointer belongs to the prepared object and lasts until that is destroyed.
  return (*names)[index].c_str();
}

vandrelcalc_status vandrelcalc_define_function(vandrelcalc_instance* calc, const char* name_utf8,
                                               int min_args, int max_args,
                                               vandrelcalc_host_fn function, void* user) noexcept {
  // user may be NULL, since it is only handed back to the function; the function itself is
  // required.
  if (calc == nullptr || name_utf8 == nullptr || function == nullptr) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  return GuardText(name_utf8, [&](std::string_view name) {
    // The lambda adapts the host's C function to the evaluator's form. It holds function and user
    // by value, so what user points to has to live as long as the definition can be called.
    calc->evaluator.DefineFunction(
        name, min_args, max_args,
        [function, user](std::span<const double> arguments) -> vandrelcalc::HostResult {
          // Gives a defined value to a function that reports success without writing its result:
          // the call then yields 0.
          double result = 0;
          switch (function(user, arguments.data(), arguments.size(), &result)) {
            case VANDRELCALC_HOST_VALUE:
              return vandrelcalc::HostResult::Of(result);
            case VANDRELCALC_HOST_DOMAIN_ERROR:
              return vandrelcalc::HostResult::Domain();
            case VANDRELCALC_HOST_OVERFLOW:
              return vandrelcalc::HostResult::Overflowed();
            // Any other return value counts as a failed call, so a host that returns an unknown
            // code does not pass its result off as valid.
            default:
              return vandrelcalc::HostResult::Failed();
          }
        });
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_define_constant(vandrelcalc_instance* calc, const char* name_utf8,
                                               double value) noexcept {
  if (calc == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(name_utf8, [&](std::string_view name) {
    // Uses the same name check as functions and variables at this level; further refusals come as
    // exceptions from the evaluator.
    calc->evaluator.DefineConstant(name, value);
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_undefine(vandrelcalc_instance* calc,
                                        const char* name_utf8) noexcept {
  if (calc == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(name_utf8, [&](std::string_view name) {
    // One call removes at most one definition. The constant is tried only when no function of that
    // name was removed.
    const bool removed =
        calc->evaluator.UndefineFunction(name) || calc->evaluator.UndefineConstant(name);
    // Invalid tells the caller that the name was neither a defined function nor a defined
    // constant.
    return removed ? VANDRELCALC_OK : VANDRELCALC_FAILED_INVALID;
  });
}

vandrelcalc_status vandrelcalc_set_extra_functions(vandrelcalc_instance* calc,
                                                   int defined) noexcept {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return Guard([&] {
    // Any nonzero value defines the extra functions and 0 takes the other branch; the evaluator is
    // changed in place.
    vandrelcalc::SetExtraFunctions(calc->evaluator, defined != 0);
    return VANDRELCALC_OK;
  });
}

// ---------------------------------------------------------------------------------------
// The names a formula uses

}  // extern "C"

// Holds its own FormulaNames, so the lists and texts can be read until vandrelcalc_names_destroy
// without asking the evaluator again.
struct vandrelcalc_names {
  vandrelcalc::FormulaNames names;
};

namespace vandrelcalc::capi {
namespace {

// Picks the list for a kind, so that the count, name and span functions agree on which kinds
// exist. NULL means no object or an unknown kind.
const std::vector<NameUse>* NameListOf(const vandrelcalc_names* names,
                                       vandrelcalc_name_kind kind) noexcept {
  if (names == nullptr) return nullptr;
  // There is no default case: a value that matches none of the four leaves the switch and reaches
  // the final return.
  switch (kind) {
    case VANDRELCALC_NAMES_READ:
      return &names->names.reads;
    case VANDRELCALC_NAMES_ASSIGNED:
      return &names->names.assigns;
    case VANDRELCALC_NAMES_FUNCTION:
      return &names->names.functions;
    case VANDRELCALC_NAMES_CONSTANT:
      return &names->names.constants;
  }
  return nullptr;  // a value outside the enumeration
}

// Moves the names into a new object owned by the caller. The allocation may throw, so both callers
// run this inside Guard, with *out already NULL.
vandrelcalc_status ReturnNames(vandrelcalc_names** out, FormulaNames names) {
  *out = new vandrelcalc_names{std::move(names)};
  return VANDRELCALC_OK;
}

}  // namespace
}  // namespace vandrelcalc::capi

extern "C" {

vandrelcalc_status vandrelcalc_names_of(const vandrelcalc_instance* calc, const char* expression,
                                        vandrelcalc_names** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  if (calc == nullptr || expression == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(expression, [&](std::string_view text) {
    // Works on a const instance and a text that need not be prepared first.
    return ReturnNames(out, calc->evaluator.Names(text));
  });
}

vandrelcalc_status vandrelcalc_prepared_names(const vandrelcalc_prepared* prepared,
                                              vandrelcalc_names** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  if (prepared == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // No text comes in here, so plain Guard is enough.
  return Guard([&] { return ReturnNames(out, prepared->expression.Names()); });
}

size_t vandrelcalc_names_count(const vandrelcalc_names* names,
                               vandrelcalc_name_kind kind) noexcept {
  const auto* list = NameListOf(names, kind);
  // An unknown kind looks like an empty list, which lets a loop over the count end at once.
  return list == nullptr ? 0 : list->size();
}

const char* vandrelcalc_names_at(const vandrelcalc_names* names, vandrelcalc_name_kind kind,
                                 size_t index) noexcept {
  const auto* list = NameListOf(names, kind);
  if (list == nullptr || index >= list->size()) return nullptr;
  // The string belongs to the names object and is valid until that is destroyed.
  return (*list)[index].name.c_str();
}

vandrelcalc_status vandrelcalc_names_span(const vandrelcalc_names* names,
                                          vandrelcalc_name_kind kind, size_t index,
                                          vandrelcalc_name_span* span) noexcept {
  // A NULL pointer and a wrong index or kind get different statuses; *span is not written in
  // either case.
  if (names == nullptr || span == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  const auto* list = NameListOf(names, kind);
  if (list == nullptr || index >= list->size()) return VANDRELCALC_FAILED_INVALID;
  const vandrelcalc::NameUse& use = (*list)[index];
  span->start_utf16 = use.start;
  span->end_utf16 = use.end;
  // Converted against the text stored with the names, which is the one these offsets count in. The
  // error functions below use the diagnostic's text in the same way.
  span->start_utf8 = vandrelcalc::Utf8Offset(names->names.text, use.start);
  span->end_utf8 = vandrelcalc::Utf8Offset(names->names.text, use.end);
  return VANDRELCALC_OK;
}

size_t vandrelcalc_names_error_count(const vandrelcalc_names* names) noexcept {
  // These are the errors found while the names were collected; they are separate from the
  // instance's last diagnostic.
  return names == nullptr ? 0 : names->names.diagnostic.errors.size();
}

vandrelcalc_status vandrelcalc_names_error_at(const vandrelcalc_names* names, size_t index,
                                              vandrelcalc_error_item* item) noexcept {
  if (names == nullptr || item == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // A reference is enough here, since the names object owns the diagnostic;
  // vandrelcalc_error_item_at needs a local instead.
  const vandrelcalc::Diagnostic& diagnostic = names->names.diagnostic;
  if (index >= diagnostic.errors.size()) return VANDRELCALC_FAILED_INVALID;
  const vandrelcalc::DiagnosticError& error = diagnostic.errors[index];
  item->number = error.number;
  item->start_utf16 = error.start;
  item->end_utf16 = error.end;
  // Uses diagnostic.text, not the text of the names, because the error offsets refer to the
  // former.
  item->start_utf8 = vandrelcalc::Utf8Offset(diagnostic.text, error.start);
  item->end_utf8 = vandrelcalc::Utf8Offset(diagnostic.text, error.end);
  return VANDRELCALC_OK;
}

// Ends the strings that vandrelcalc_names_at returned for this object.
void vandrelcalc_names_destroy(vandrelcalc_names* names) noexcept { delete names; }

vandrelcalc_status vandrelcalc_bind(vandrelcalc_instance* calc, const char* name_utf8,
                                    vandrelcalc_bound** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  if (calc == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // Looks the name up once; later sets and reads go through the returned handle, which the caller
  // ends with vandrelcalc_bound_destroy.
  return GuardText(name_utf8, [&](std::string_view name) {
    *out = new vandrelcalc_bound{calc->evaluator.Bind(name)};
    return VANDRELCALC_OK;
  });
}

void vandrelcalc_bound_destroy(vandrelcalc_bound* bound) noexcept { delete bound; }

vandrelcalc_status vandrelcalc_bound_set(vandrelcalc_bound* bound, double value) noexcept {
  if (bound == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // Guarded because setting the variable may throw; the caller then gets a status.
  return Guard([&] {
    bound->variable.Set(value);
    return VANDRELCALC_OK;
  });
}

// Copies for other threads, and the bulk evaluation over threads.

vandrelcalc_status vandrelcalc_clone(const vandrelcalc_instance* calc,
                                     vandrelcalc_instance** out) noexcept {
  // When a pointer is NULL the call returns before touching *out, so its old value remains.
  if (calc == nullptr || out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  return Guard([&] {
    // The unique_ptr owns the clone until everything is set up; if a later step throws, the
    // half-finished clone is deleted and *out stays NULL.
    auto clone = std::unique_ptr<vandrelcalc_instance>(
        new vandrelcalc_instance{calc->evaluator.Clone(), {}});
    clone->error_box.SetFrom(calc->error_box);  // its own box object, not the original's
    // The clone's evaluator is pointed at the clone's own box, so that it does not depend on the
    // original instance staying alive. Without a callback it gets no display.
    clone->evaluator.SetErrorDisplay(clone->error_box.Shows() ? &clone->error_box : nullptr);
    *out = clone.release();
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_prepared_copy_for(const vandrelcalc_prepared* prepared,
                                                 vandrelcalc_instance* calc,
                                                 vandrelcalc_prepared** out) noexcept {
  if (prepared == nullptr || calc == nullptr || out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  return Guard([&] {
    *out = new vandrelcalc_prepared{prepared->expression.CopyFor(calc->evaluator)};
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_bound_get(const vandrelcalc_bound* bound, double* value,
                                         int* exists) noexcept {
  // Both outputs are required for the same reason as in vandrelcalc_get_variable_number.
  if (bound == nullptr || value == nullptr || exists == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *value = 0;
  *exists = 0;
  return Guard([&] {
    // A variable without a value leaves *exists at 0 with status OK.
    if (const std::optional<double> found = bound->variable.Value()) {
      *value = *found;
      *exists = 1;
    }
    return VANDRELCALC_OK;
  });
}

int vandrelcalc_strict_names(const vandrelcalc_instance* calc) noexcept {
  // The null test comes first and guards the call; a NULL instance reads as not strict.
  return calc != nullptr && calc->evaluator.StrictNames() ? 1 : 0;
}

vandrelcalc_status vandrelcalc_set_strict_names(vandrelcalc_instance* calc, int strict) noexcept {
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return Guard([&] {
    calc->evaluator.SetStrictNames(strict != 0);
    return VANDRELCALC_OK;
  });
}

vandrelcalc_status vandrelcalc_prepared_evaluate_many_parallel(
    vandrelcalc_prepared* prepared, const char* name_utf8, const double* values, size_t count,
    double* results, int* errors, unsigned threads) noexcept {
  // Differs from the plain call only in the thread options; checks, error flags and exception
  // handling are shared in EvaluateMany.
  return EvaluateMany(prepared, name_utf8, values, count, results, errors,
                      vandrelcalc::ParallelOptions{threads});
}

vandrelcalc_status vandrelcalc_prepared_evaluate_columns_parallel(
    vandrelcalc_prepared* prepared, const vandrelcalc_column* columns, size_t column_count,
    size_t points, double* results, int* errors, unsigned threads) noexcept {
  // The column counterpart, sharing EvaluateColumns in the same way.
  return EvaluateColumns(prepared, columns, column_count, points, results, errors,
                         vandrelcalc::ParallelOptions{threads});
}

// ---------------------------------------------------------------------------------------
// Named formulas

}  // extern "C"

// A formula set with the names of the last cycle. They are stored here because the exception that
// carries them is gone by the time the C caller can ask.
struct vandrelcalc_formulas {
  vandrelcalc::FormulaSet set;
  std::vector<std::string> cycle;  // of the last refused definition
};

extern "C" {

vandrelcalc_status vandrelcalc_formulas_create(vandrelcalc_instance* calc,
                                               vandrelcalc_formulas** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  if (calc == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // The set is built on the instance's evaluator; *out is filled only when construction has
  // succeeded.
  return Guard([&] {
    *out = new vandrelcalc_formulas{vandrelcalc::FormulaSet{calc->evaluator}, {}};
    return VANDRELCALC_OK;
  });
}

// Also ends the strings returned by vandrelcalc_formulas_cycle_at.
void vandrelcalc_formulas_destroy(vandrelcalc_formulas* formulas) noexcept { delete formulas; }

namespace {

// A recalculation the host stopped: how far it got, and its status.
vandrelcalc_status Stopped(const vandrelcalc::EvaluationCancelled& stopped,
                           size_t* recalculated) noexcept {
  // The count is optional, as in the functions that call this, so NULL is simply skipped.
  if (recalculated != nullptr) *recalculated = stopped.points_done();
  return VANDRELCALC_FAILED_CANCELLED;
}

}  // namespace

vandrelcalc_status vandrelcalc_formulas_define(vandrelcalc_formulas* formulas,
                                               const char* name_utf8, const char* expression,
                                               size_t* recalculated) noexcept {
  // Set ahead of the checks, so a refused call does not leave an old count behind.
  if (recalculated != nullptr) *recalculated = 0;
  if (formulas == nullptr || name_utf8 == nullptr || expression == nullptr) {
    return VANDRELCALC_NULL_ARGUMENT;
  }
  // Forgets the cycle of an earlier call before anything is checked further, so the names always
  // belong to the latest definition. Pointers from vandrelcalc_formulas_cycle_at end here.
  formulas->cycle.clear();
  // The name is checked first and the expression second; Define runs only when both are valid
  // UTF-8.
  return GuardText(name_utf8, [&](std::string_view name) {
    return GuardText(expression, [&](std::string_view text) {
      try {
        const std::size_t count = formulas->set.Define(name, text);
        if (recalculated != nullptr) *recalculated = count;
      } catch (const vandrelcalc::FormulaCycle& cycle) {
        // The names are saved and the exception goes on to the surrounding Guard, which turns it
        // into the status. Without the copy the host would learn of a refusal but not of the
        // formulas involved.
        formulas->cycle = cycle.cycle();
        throw;
      } catch (const vandrelcalc::EvaluationCancelled& stopped) {
        // Handled here and not in Guard so that the number of formulas recalculated before the
        // stop reaches the caller.
        return Stopped(stopped, recalculated);
      }
      return VANDRELCALC_OK;
    });
  });
}

const char* vandrelcalc_formulas_cycle_at(const vandrelcalc_formulas* formulas,
                                          size_t index) noexcept {
  // The end of the list is marked by NULL, so a host can count the index up from 0 until it gets
  // NULL; with no cycle, index 0 already gives it.
  if (formulas == nullptr || index >= formulas->cycle.size()) return nullptr;
  return formulas->cycle[index].c_str();
}

vandrelcalc_status vandrelcalc_formulas_undefine(vandrelcalc_formulas* formulas,
                                                 const char* name_utf8) noexcept {
  if (formulas == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(name_utf8, [&](std::string_view name) {
    // Undefine reports whether there was such a formula; an unknown name becomes the invalid
    // status.
    return formulas->set.Undefine(name) ? VANDRELCALC_OK : VANDRELCALC_FAILED_INVALID;
  });
}

vandrelcalc_status vandrelcalc_formulas_set_input(vandrelcalc_formulas* formulas,
                                                  const char* name_utf8, double value,
                                                  size_t* recalculated) noexcept {
  if (recalculated != nullptr) *recalculated = 0;
  if (formulas == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(name_utf8, [&](std::string_view name) {
    try {
      // Setting an input recalculates as part of the same call, and the return value says how much
      // was recalculated.
      const std::size_t count = formulas->set.SetInput(name, value);
      if (recalculated != nullptr) *recalculated = count;
    } catch (const vandrelcalc::EvaluationCancelled& stopped) {
      // The partial count is reported together with the cancelled status, as in
      // vandrelcalc_formulas_define.
      return Stopped(stopped, recalculated);
    }
    return VANDRELCALC_OK;
  });
}

// Reads a formula's value together with its error number. The status is OK for a formula that
// exists even if its evaluation failed, so the caller has to look at *error_number, where -1 means
// no error.
vandrelcalc_status vandrelcalc_formulas_value(const vandrelcalc_formulas* formulas,
                                              const char* name_utf8, double* numerical,
                                              int* error_number) noexcept {
  // Both outputs are optional and get their neutral values first, which is what remains after a
  // refusal.
  if (numerical != nullptr) *numerical = 0;
  if (error_number != nullptr) *error_number = -1;
  if (formulas == nullptr || name_utf8 == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return GuardText(name_utf8, [&](std::string_view name) {
    const std::optional<vandrelcalc::FormulaSet::Value> value = formulas->set.ValueOf(name);
    // No formula of that name; this is the only use of the invalid status in this function's own
    // checks.
    if (!value) return VANDRELCALC_FAILED_INVALID;
    if (numerical != nullptr) *numerical = value->numerical;
    // A failed value gives -2 when it failed through other formulas or carries no diagnostic;
    // otherwise it gives the number of the last error. With errors numbered 3 and 7 and
    // failed_through empty, the caller reads 7.
    if (error_number != nullptr && value->failed()) {
      *error_number = !value->failed_through.empty() ? -2
                      : value->diagnostic.empty()    ? -2
                                                     : value->diagnostic.errors.back().number;
    }
    return VANDRELCALC_OK;
  });
}

size_t vandrelcalc_formulas_count(const vandrelcalc_formulas* formulas) noexcept {
  // Counts 0 for NULL, so a caller needs no separate test.
  return formulas == nullptr ? 0 : formulas->set.size();
}

// ---------------------------------------------------------------------------------------
// Stopping long work

}  // extern "C"

// A flag with a life of its own, apart from the work it stops: the calls that use it take only its
// address, so it has to outlive them.
struct vandrelcalc_cancel_flag {
  vandrelcalc::CancelFlag flag;
};

namespace {

// Translates the C form of the stop conditions. Either part may be left out: a NULL stop gives
// default options, and a NULL cancel leaves only the point limit.
vandrelcalc::StopOptions StopOf(const vandrelcalc_stop* stop) noexcept {
  if (stop == nullptr) return {};
  // The options point into the caller's flag object and do not copy it, so a flag set while the
  // work runs is the one the work looks at.
  return {stop->cancel != nullptr ? &stop->cancel->flag : nullptr, stop->max_points};
}

}  // namespace

extern "C" {

vandrelcalc_status vandrelcalc_cancel_flag_create(vandrelcalc_cancel_flag** out) noexcept {
  if (out == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  *out = nullptr;
  // Even this small allocation is guarded, since a failed new has to reach C as a status.
  return Guard([&] {
    *out = new vandrelcalc_cancel_flag{};
    return VANDRELCALC_OK;
  });
}

// To be called only when no running evaluation and no formula set refers to the flag any more.
void vandrelcalc_cancel_flag_destroy(vandrelcalc_cancel_flag* flag) noexcept { delete flag; }

void vandrelcalc_cancel_flag_set(vandrelcalc_cancel_flag* flag) noexcept {
  // NULL is ignored, as there is no status to return.
  if (flag != nullptr) flag->flag.Cancel();
}

void vandrelcalc_cancel_flag_reset(vandrelcalc_cancel_flag* flag) noexcept {
  // Makes the flag usable for another run; until it is reset, it keeps reading as set.
  if (flag != nullptr) flag->flag.Reset();
}

int vandrelcalc_cancel_flag_is_set(const vandrelcalc_cancel_flag* flag) noexcept {
  // Gives a plain 0 or 1, with 0 for NULL.
  return flag != nullptr && flag->flag.Cancelled() ? 1 : 0;
}

vandrelcalc_status vandrelcalc_prepared_evaluate_many_stoppable(
    vandrelcalc_prepared* prepared, const char* name_utf8, const double* values, size_t count,
    double* results, int* errors, unsigned threads, const vandrelcalc_stop* stop,
    size_t* done) noexcept {
  // The full form of the one-variable call: done receives how many points were finished, and may
  // be NULL.
  return EvaluateMany(prepared, name_utf8, values, count, results, errors,
                      vandrelcalc::ParallelOptions{threads}, StopOf(stop), done);
}

vandrelcalc_status vandrelcalc_prepared_evaluate_columns_stoppable(
    vandrelcalc_prepared* prepared, const vandrelcalc_column* columns, size_t column_count,
    size_t points, double* results, int* errors, unsigned threads, const vandrelcalc_stop* stop,
    size_t* done) noexcept {
  // The full form of the column call, with the same meaning of stop and done.
  return EvaluateColumns(prepared, columns, column_count, points, results, errors,
                         vandrelcalc::ParallelOptions{threads}, StopOf(stop), done);
}

vandrelcalc_status vandrelcalc_formulas_set_stop(vandrelcalc_formulas* formulas,
                                                 const vandrelcalc_cancel_flag* cancel,
                                                 size_t max_recalculated) noexcept {
  if (formulas == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  // The set gets the flag's address for its later recalculations, so the flag has to stay alive
  // until this is called again with another flag or NULL, or the set is destroyed.
  formulas->set.SetCancelFlag(cancel != nullptr ? &cancel->flag : nullptr);
  // Each call replaces both settings: to change the limit alone, the same flag has to be passed
  // again.
  formulas->set.SetRecalculationLimit(max_recalculated);
  return VANDRELCALC_OK;
}

vandrelcalc_status vandrelcalc_formulas_recalculate(vandrelcalc_formulas* formulas,
                                                    size_t* recalculated) noexcept {
  if (recalculated != nullptr) *recalculated = 0;
  if (formulas == nullptr) return VANDRELCALC_NULL_ARGUMENT;
  return Guard([&] {
    try {
      // Runs a recalculation without a new definition or input, for instance to go on after one
      // that was stopped; the return value is the number recalculated.
      const std::size_t count = formulas->set.Recalculate();
      if (recalculated != nullptr) *recalculated = count;
    } catch (const vandrelcalc::EvaluationCancelled& stopped) {
      // A further stop is reported like the first, so the host can call again after resetting the
      // flag.
      return Stopped(stopped, recalculated);
    }
    return VANDRELCALC_OK;
  });
}

size_t vandrelcalc_formulas_stale_count(const vandrelcalc_formulas* formulas) noexcept {
  // Takes the size of the list of stale formulas; a NULL set has none.
  return formulas == nullptr ? 0 : formulas->set.Stale().size();
}

}  // extern "C"
