/**
 * @file vandrelcalc.h
 * @brief C API of VandrelCalc: one opaque calculator instance behind plain C functions.
 *
 * Every text that crosses this interface is UTF-8 and NUL-terminated. A call that fails
 * returns a status other than ::VANDRELCALC_OK; no C++ exception ever leaves a function
 * of this header.
 *
 * @par Who owns a returned text
 * Each function that returns a text comes in two forms:
 * - **Caller-owned buffer** (`vandrelcalc_evaluate`, `vandrelcalc_get_variable_value`, ...):
 *   the caller passes `buffer` and `size`, where `*size` holds the capacity of `buffer` in
 *   bytes. On return `*size` holds the number of bytes the whole text needs, its NUL
 *   included, like the return value of `snprintf` plus one. When the text does not fit,
 *   as much of it as fits is written, always NUL-terminated, and the call returns
 *   ::VANDRELCALC_BUFFER_TOO_SMALL. `buffer` may be NULL when `*size` is 0, which asks
 *   for the size only.
 * - **Library-owned text** (the `_alloc` forms): the library allocates the text and hands
 *   the pointer over; the caller releases it with vandrelcalc_free() and with nothing
 *   else. Every output pointer is set to NULL at the start of the call, so whatever is
 *   non-NULL on return belongs to the caller, whatever the status; vandrelcalc_free(NULL)
 *   does nothing.
 *
 * @par Instances and threads
 * Instances share nothing: any number may live in one process. One instance is used
 * from one thread at a time; the library starts no threads and holds no locks.
 */
#ifndef VANDRELCALC_VANDRELCALC_H
#define VANDRELCALC_VANDRELCALC_H

#include <stddef.h>
#include <stdint.h>

#include "vandrelcalc/export.hpp" /* preprocessor only, valid C */
#include "vandrelcalc/version.h"

#ifdef __cplusplus
/* C++ callers see what the C API guarantees: none of its functions throws. */
#define VANDRELCALC_NOEXCEPT noexcept
extern "C" {
#else
#define VANDRELCALC_NOEXCEPT
#endif

/** A result text always fits a buffer of this many bytes (the longest number text and
 *  the note-line text included). The same holds for vandrelcalc_get_variable_value(). */
#define VANDRELCALC_RESULT_CAPACITY 64

/** Outcome of a call. */
typedef enum vandrelcalc_status {
  VANDRELCALC_OK = 0,                      /**< The call did its work. An evaluation that
                                           reported an expression error is still OK: its
                                           result text is "Error"; see
                                           vandrelcalc_error_number(). */
  VANDRELCALC_FAILED_OVERFLOW = 1,         /**< The call failed: a count or value left its range
                                           (for example a text beyond 32,767 characters). */
  VANDRELCALC_FAILED_INVALID = 2,          /**< The call failed: it was not acceptable, such as
                                           a call back into an instance that is evaluating
                                           (from the error-box callback). */
  VANDRELCALC_BAD_UTF8 = 3,                /**< An input text is not valid UTF-8; nothing was
                                           done. */
  VANDRELCALC_BUFFER_TOO_SMALL = 4,        /**< The work was done, but a text did not fit its
                                           caller-owned buffer (see the ownership rule). */
  VANDRELCALC_NULL_ARGUMENT = 5,           /**< A required pointer was NULL; nothing was done. */
  VANDRELCALC_OUT_OF_MEMORY = 6,           /**< Memory ran out; the instance stays usable. */
  VANDRELCALC_INTERNAL_ERROR = 7,          /**< An unexpected fault inside the library. */
  VANDRELCALC_FAILED_CANCELLED = 8,        /**< The call failed: the host stopped it, by its
                                           cancel flag or a limit (see "Stopping long
                                           work"); what it finished stays in place. */
  VANDRELCALC_STATUS_MAX_ENUM = 0x7FFFFFFF /**< Not a status: keeps the type 32 bits wide,
                                                so every int value is a valid one. */
} vandrelcalc_status;

/** One calculator instance: its variables, its error state and its two settings. */
typedef struct vandrelcalc_instance vandrelcalc_instance;

/**
 * Shows the first error of an evaluation, while error display is enabled.
 *
 * Called during vandrelcalc_evaluate(); the evaluation waits until it returns, as it would
 * for a modal message box. @p caption_utf8 is the instance's error-window caption and
 * @p text_utf8 the two lines "错误号：N" CR LF "错误信息：message". Both texts are valid only
 * during the call. The callback may read the instance's properties; evaluating or
 * clearing variables from inside it fails with ::VANDRELCALC_FAILED_INVALID. It may
 * destroy the instance (vandrelcalc_destroy()): the instance is then released when the
 * running evaluation returns, and the callback is not called again. It may also destroy
 * the prepared expression being evaluated (vandrelcalc_prepared_destroy()). It must not
 * throw or longjmp out.
 */
typedef void (*vandrelcalc_error_box_fn)(void* user, const char* caption_utf8,
                                         const char* text_utf8);

/** The library's version, "MAJOR.MINOR.PATCH"; compare with ::VANDRELCALC_VERSION_STRING. */
VANDRELCALC_API const char* vandrelcalc_version(void) VANDRELCALC_NOEXCEPT;

/** A short English description of @p status (a static text, never NULL). */
VANDRELCALC_API const char* vandrelcalc_status_text(vandrelcalc_status status) VANDRELCALC_NOEXCEPT;

/** Creates an instance: no variables, error display on, the default error caption.
 *  @param[out] out receives the instance, or NULL when the call fails. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_create(vandrelcalc_instance** out)
    VANDRELCALC_NOEXCEPT;

/** Destroys an instance and its variables. NULL is allowed and does nothing. Called from
 *  the instance's own error-box callback, it releases the instance when the running
 *  evaluation returns. */
VANDRELCALC_API void vandrelcalc_destroy(vandrelcalc_instance* calc) VANDRELCALC_NOEXCEPT;

/** Releases a text returned by an `_alloc` function. NULL is allowed and does nothing. */
VANDRELCALC_API void vandrelcalc_free(char* text) VANDRELCALC_NOEXCEPT;

/**
 * Evaluates @p expression and writes the result text into a caller-owned buffer.
 *
 * The result text is "Error" when the evaluation reported an expression error, "Inf",
 * "-Inf", "0", the note-line text for a comment-only line, the empty text for a blank
 * line, or the number's text. The evaluation runs once whatever the buffers: a
 * ::VANDRELCALC_BUFFER_TOO_SMALL status means its effects (assigned variables, error state)
 * have already happened. A buffer of ::VANDRELCALC_RESULT_CAPACITY bytes always holds the
 * result, and one of `strlen(expression) + 1` bytes always holds the expression text.
 *
 * When the evaluation fails (::VANDRELCALC_FAILED_OVERFLOW, ::VANDRELCALC_FAILED_INVALID)
 * the result text is empty and the expression text is the input as far as the evaluation
 * had changed it. After any other failure both texts are empty, written into every buffer
 * that is there to take them.
 *
 * @param calc            the instance.
 * @param expression      the text as a person typed it.
 * @param result          buffer for the result text (see the ownership rule).
 * @param result_size     in: capacity of @p result; out: bytes the result text needs.
 * @param expression_out  buffer for the expression as the evaluation leaves it: folded to
 *                        ASCII and cut before its comment. May be NULL together with
 *                        @p expression_out_size when not wanted.
 * @param expression_out_size in: capacity of @p expression_out; out: bytes it needs.
 */
VANDRELCALC_API vandrelcalc_status vandrelcalc_evaluate(
    vandrelcalc_instance* calc, const char* expression, char* result, size_t* result_size,
    char* expression_out, size_t* expression_out_size) VANDRELCALC_NOEXCEPT;

/**
 * Evaluates @p expression like vandrelcalc_evaluate(), returning library-owned texts.
 *
 * The texts are set when the status is ::VANDRELCALC_OK, ::VANDRELCALC_FAILED_OVERFLOW or
 * ::VANDRELCALC_FAILED_INVALID (the latter two with an empty result); after any other
 * failure they stay NULL.
 *
 * @param calc                the instance.
 * @param expression          the text as a person typed it.
 * @param[out] result          receives the result text; release it with vandrelcalc_free().
 * @param[out] expression_out  receives the changed expression text; may be NULL when not
 *                             wanted. Release it with vandrelcalc_free().
 */
VANDRELCALC_API vandrelcalc_status
vandrelcalc_evaluate_alloc(vandrelcalc_instance* calc, const char* expression, char** result,
                           char** expression_out) VANDRELCALC_NOEXCEPT;

/** Removes every variable. The listing keeps its text until the next evaluation.
 *  Fails with ::VANDRELCALC_FAILED_INVALID when called from the error-box callback. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_clear_var_list(vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;

/** The value text of variable @p var_name (surrounding spaces ignored), or the empty text
 *  when there is no such variable; into a caller-owned buffer. */
VANDRELCALC_API vandrelcalc_status
vandrelcalc_get_variable_value(const vandrelcalc_instance* calc, const char* var_name, char* buffer,
                               size_t* size) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_get_variable_value() returning a library-owned text (NULL after a
 *  failure). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_get_variable_value_alloc(
    const vandrelcalc_instance* calc, const char* var_name, char** value) VANDRELCALC_NOEXCEPT;

/** The variable listing as of the last evaluation that reached the grammar: one line per
 *  variable, name TAB "=" TAB value CR LF; into a caller-owned buffer. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_vars_list(const vandrelcalc_instance* calc,
                                                         char* buffer,
                                                         size_t* size) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_vars_list() returning a library-owned text (NULL after a failure). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_vars_list_alloc(const vandrelcalc_instance* calc,
                                                               char** listing) VANDRELCALC_NOEXCEPT;

/** @name Properties
 *  The getters cannot fail; given NULL they answer 0, and vandrelcalc_error_number()
 *  answers -1.
 *  @{ */

/** 1 when the first error of an evaluation goes to the error-box callback, else 0. */
VANDRELCALC_API int vandrelcalc_error_show_enabled(const vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;
/** Turns the error box on (@p enabled non-zero) or off. */
VANDRELCALC_API vandrelcalc_status
vandrelcalc_set_error_show_enabled(vandrelcalc_instance* calc, int enabled) VANDRELCALC_NOEXCEPT;

/** The caption passed to the error-box callback; into a caller-owned buffer. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_error_window_caption(
    const vandrelcalc_instance* calc, char* buffer, size_t* size) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_error_window_caption() returning a library-owned text (NULL after a
 *  failure). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_error_window_caption_alloc(
    const vandrelcalc_instance* calc, char** caption) VANDRELCALC_NOEXCEPT;
/** Stores @p caption_utf8 as given, spaces and blank texts included (the control shell's
 *  property setter is the one that replaces a blank caption). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_set_error_window_caption(
    vandrelcalc_instance* calc, const char* caption_utf8) VANDRELCALC_NOEXCEPT;

/** The value of the last evaluation as a double (0 after an error). */
VANDRELCALC_API double vandrelcalc_numerical_result(const vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;
/** 1 when the last evaluation reported an expression error, else 0. */
VANDRELCALC_API int vandrelcalc_error_captured(const vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;
/** The number (0 to 9) of the last error of the last evaluation, or -1 when it reported
 *  none. */
VANDRELCALC_API int16_t vandrelcalc_error_number(const vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;

/** @} */

/** @name Where the errors are
 *  Every error the last evaluation reported, in order, each with its span in the
 *  expression it was given: the piece of the text a person should look at, [start, end),
 *  a point when end equals start. Item 0 is the first error, the one the error box shows;
 *  the last item's number is vandrelcalc_error_number().
 *  @{ */

/** One error of the last evaluation. */
typedef struct vandrelcalc_error_item {
  int16_t number;    /**< The error number, 0 to 9. */
  size_t start_utf8; /**< The span in bytes of the UTF-8 expression passed. */
  size_t end_utf8;
  size_t start_utf16; /**< The same span in UTF-16 code units. */
  size_t end_utf16;
} vandrelcalc_error_item;

/** The language of an error message. */
typedef enum vandrelcalc_language {
  VANDRELCALC_CHINESE = 0, /**< The component's fixed text, as the error box shows it. */
  VANDRELCALC_ENGLISH = 1  /**< An English text of the same meaning. */
} vandrelcalc_language;

/** The number of errors the last evaluation reported (0 when it reported none, and for
 *  NULL). @param[out] count receives it. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_error_count(const vandrelcalc_instance* calc,
                                                           size_t* count) VANDRELCALC_NOEXCEPT;
/** Error @p index of the last evaluation, in the order reported (0: the first). An index
 *  beyond the count fails with ::VANDRELCALC_FAILED_INVALID. */
VANDRELCALC_API vandrelcalc_status
vandrelcalc_error_item_at(const vandrelcalc_instance* calc, size_t index,
                          vandrelcalc_error_item* item) VANDRELCALC_NOEXCEPT;
/** The hint of error @p index of the last evaluation: what is wrong at its span, in English
 *  ("round is not a function; ...", "division by zero"); the empty text when the error's
 *  message says all there is. Into a caller-owned buffer; an index beyond the count fails
 *  with ::VANDRELCALC_FAILED_INVALID. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_error_hint(const vandrelcalc_instance* calc,
                                                          size_t index, char* buffer,
                                                          size_t* size) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_error_hint() returning a library-owned text (NULL after a failure). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_error_hint_alloc(const vandrelcalc_instance* calc,
                                                                size_t index,
                                                                char** hint) VANDRELCALC_NOEXCEPT;
/** The message of error @p number in @p language as a static UTF-8 text; NULL for a number
 *  outside 0 to 9 or an unknown language. */
VANDRELCALC_API const char* vandrelcalc_error_message(int number, vandrelcalc_language language)
    VANDRELCALC_NOEXCEPT;

/** @} */

/** Sends the error box to @p show with @p user as its first argument; NULL for @p show
 *  shows nothing (the default). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_set_error_box(vandrelcalc_instance* calc,
                                                             vandrelcalc_error_box_fn show,
                                                             void* user) VANDRELCALC_NOEXCEPT;

/** @name Values in and out
 *  @{ */

/** Creates variable @p name_utf8 with @p value, or overwrites it (NaN and infinities as
 *  given). The name is taken as an expression takes it and must read back as that
 *  variable (see Evaluator::SetVariable): ::VANDRELCALC_FAILED_INVALID otherwise and while
 *  the instance evaluates, ::VANDRELCALC_FAILED_OVERFLOW when the list of names is full;
 *  then nothing changed. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_set_variable(vandrelcalc_instance* calc,
                                                            const char* name_utf8,
                                                            double value) VANDRELCALC_NOEXCEPT;
/** The exact value of variable @p name_utf8 in @p value and 1 in @p exists; 0 in both when
 *  there is no such variable. */
VANDRELCALC_API vandrelcalc_status
vandrelcalc_get_variable_number(const vandrelcalc_instance* calc, const char* name_utf8,
                                double* value, int* exists) VANDRELCALC_NOEXCEPT;
/** The value of the last evaluation that reached the rendering of its result, before the
 *  rendering rules; NaN after one that ended before, and for NULL. */
VANDRELCALC_API double vandrelcalc_raw_result(const vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;

/** @} */

/** @name The host's own functions and constants
 *  @{ */

/** What a host function answers: a value in `*result`, or one of the built-ins' outcomes. */
typedef enum vandrelcalc_host_outcome {
  VANDRELCALC_HOST_VALUE = 0,        /**< `*result` is the function's value. */
  VANDRELCALC_HOST_DOMAIN_ERROR = 1, /**< Error 5; the value stays as it came in. */
  VANDRELCALC_HOST_OVERFLOW = 2,     /**< Error 6; the value stays as it came in. */
  VANDRELCALC_HOST_FAILURE = 3       /**< Error 9; the value stays as it came in. */
} vandrelcalc_host_outcome;

/** A host function: the @p count items of its group, as doubles. It must not throw or
 *  longjmp out; calls into the same instance from inside it fail. It may destroy the
 *  instance or the prepared expression being evaluated, as the error-box callback may. */
typedef vandrelcalc_host_outcome (*vandrelcalc_host_fn)(void* user, const double* arguments,
                                                        size_t count, double* result);

/** Defines function @p name_utf8 (see Evaluator::DefineFunction): a call with fewer than
 *  @p min_args or more than @p max_args items is error 5. With @p min_args 0 it is called
 *  as `now()`, with @p count 0 (@p arguments may then be NULL). ::VANDRELCALC_FAILED_INVALID for a
 *  name that is a built-in word, a variable, or no name an expression reads, and for an
 *  empty range; then nothing changed. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_define_function(vandrelcalc_instance* calc,
                                                               const char* name_utf8, int min_args,
                                                               int max_args,
                                                               vandrelcalc_host_fn function,
                                                               void* user) VANDRELCALC_NOEXCEPT;
/** Defines constant @p name_utf8, read as exactly @p value; the same name rules. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_define_constant(vandrelcalc_instance* calc,
                                                               const char* name_utf8,
                                                               double value) VANDRELCALC_NOEXCEPT;
/** Removes the host function or constant @p name_utf8; ::VANDRELCALC_FAILED_INVALID when
 *  there is none. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_undefine(vandrelcalc_instance* calc,
                                                        const char* name_utf8) VANDRELCALC_NOEXCEPT;
/** Defines (@p defined non-zero) or removes (0) the extra functions floor, ceil, round,
 *  trunc, asin, acos, atan, atan2, sinh, cosh, tanh, log10, log2, cbrt, hypot and pow as
 *  host functions of @p calc, all in one call (see vandrelcalc/extras.hpp for their values
 *  and errors). ::VANDRELCALC_FAILED_INVALID when one of the names is a variable of the
 *  instance; then nothing changed. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_set_extra_functions(vandrelcalc_instance* calc,
                                                                   int defined)
    VANDRELCALC_NOEXCEPT;

/** @} */

/** @name One formula, many evaluations
 *  A prepared expression evaluates one text on its instance exactly as
 *  vandrelcalc_evaluate() of that text would at that moment, with every effect, but works
 *  the text out only once. It may outlive its instance: its evaluations then fail with
 *  ::VANDRELCALC_FAILED_INVALID, and destroying it stays safe.
 *  @{ */

/** A text prepared for an instance. */
typedef struct vandrelcalc_prepared vandrelcalc_prepared;

/** Prepares @p expression for @p calc; reports nothing (every outcome happens at each
 *  evaluation). @param[out] out receives the prepared expression, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status
vandrelcalc_prepare(vandrelcalc_instance* calc, const char* expression,
                    vandrelcalc_prepared** out) VANDRELCALC_NOEXCEPT;
/** Destroys a prepared expression. NULL is allowed and does nothing. Called while the
 *  prepared expression is being evaluated (from the instance's error-box callback or from
 *  a host function), it releases the prepared expression when the running evaluation
 *  returns; that evaluation finishes and answers as usual, and
 *  vandrelcalc_prepared_evaluate_many() evaluates no further point. */
VANDRELCALC_API void vandrelcalc_prepared_destroy(vandrelcalc_prepared* prepared)
    VANDRELCALC_NOEXCEPT;
/** Evaluates, with the texts and buffer rules of vandrelcalc_evaluate(). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate(
    vandrelcalc_prepared* prepared, char* result, size_t* result_size, char* expression_out,
    size_t* expression_out_size) VANDRELCALC_NOEXCEPT;
/** Evaluates without building the result text; @p numerical receives NumericalResult. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_number(
    vandrelcalc_prepared* prepared, double* numerical) VANDRELCALC_NOEXCEPT;
/** For each of the @p count values: vandrelcalc_set_variable(@p name_utf8, value) and
 *  vandrelcalc_prepared_evaluate_number(), with every effect of each. Writes each point's
 *  NumericalResult to @p results and, when @p errors is not NULL, 1 or 0 for whether it
 *  reported an error. A name that vandrelcalc_set_variable() refuses fails before the
 *  first point, also when @p count is 0.
 *
 *  When the instance or the prepared expression is destroyed during a point (from the
 *  error-box callback or a host function), no further point is evaluated and the call
 *  fails with ::VANDRELCALC_FAILED_INVALID: the points evaluated have their results and
 *  errors as above, each later one NaN in @p results and -1 in @p errors. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_many(
    vandrelcalc_prepared* prepared, const char* name_utf8, const double* values, size_t count,
    double* results, int* errors) VANDRELCALC_NOEXCEPT;

/** A variable for vandrelcalc_prepared_evaluate_columns(): its name and its @p length
 *  values, one per point, or a single value that every point takes (@p length 1). */
typedef struct vandrelcalc_column {
  const char* name_utf8;
  const double* values;
  size_t length;
} vandrelcalc_column;

/** vandrelcalc_prepared_evaluate_many() over several variables at once: for each of the
 *  @p points points, vandrelcalc_set_variable() of every column's name to its value at
 *  that point, in the order of @p columns, and vandrelcalc_prepared_evaluate_number(),
 *  with every effect of each. Every column has @p points values or one. Fails with
 *  ::VANDRELCALC_FAILED_INVALID before any point, and with nothing changed, for no column,
 *  a column of another length, a name vandrelcalc_set_variable() refuses or a name given
 *  twice; @p results and @p errors as for vandrelcalc_prepared_evaluate_many(), also when
 *  the points are cut short. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_columns(
    vandrelcalc_prepared* prepared, const vandrelcalc_column* columns, size_t column_count,
    size_t points, double* results, int* errors) VANDRELCALC_NOEXCEPT;

/** Prepares @p expression with inputs: the @p count names (UTF-8) that
 *  vandrelcalc_prepared_evaluate_with_inputs() sets, in this order. Each name is checked as
 *  vandrelcalc_set_variable() checks it; a name it refuses or a name given twice fails
 *  with ::VANDRELCALC_FAILED_INVALID, a malformed one with ::VANDRELCALC_BAD_UTF8. Creates
 *  no variable: the first evaluation creates them, in input order. @param[out] out receives the prepared expression, NULL after a
 *  failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepare_with_inputs(
    vandrelcalc_instance* calc, const char* expression, const char* const* names,
    size_t count, vandrelcalc_prepared** out) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_set_variable() of each input to its value of @p values, in order, then
 *  vandrelcalc_prepared_evaluate_number(), with every effect of those; @p numerical
 *  receives NumericalResult. Fails with ::VANDRELCALC_FAILED_INVALID, and nothing changed,
 *  when @p count is not the number of inputs; as those calls fail otherwise (after a clear
 *  or a change of the host's words, a name refused by then fails with the inputs before it
 *  set). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_with_inputs(
    vandrelcalc_prepared* prepared, const double* values, size_t count,
    double* numerical) VANDRELCALC_NOEXCEPT;
/** The number of inputs of @p prepared; 0 for NULL and for one prepared without inputs. */
VANDRELCALC_API size_t vandrelcalc_prepared_input_count(const vandrelcalc_prepared* prepared)
    VANDRELCALC_NOEXCEPT;
/** Input @p index's name as the variable table keeps it (UTF-8, lower case), valid while
 *  @p prepared lives; NULL for NULL and an index past the inputs. */
VANDRELCALC_API const char* vandrelcalc_prepared_input_at(const vandrelcalc_prepared* prepared,
                                                          size_t index) VANDRELCALC_NOEXCEPT;

/** @} */

/** @name The names a formula uses
 *  The variables a text reads and assigns, the functions it calls and the constants it
 *  uses, worked out without evaluating it (see Evaluator::Names). Each name is in its
 *  canonical form (UTF-8, lower case, an alias resolved to the function it stands for:
 *  `RND`, `Rnd` and the full-width spelling all list `rnd`), once per kind, in the order of
 *  first appearance, with the span of that appearance.
 *  @{ */
/** The kinds of names. */
typedef enum vandrelcalc_name_kind {
  VANDRELCALC_NAMES_READ = 0,     /**< Variables read. */
  VANDRELCALC_NAMES_ASSIGNED = 1, /**< Variables assigned. */
  VANDRELCALC_NAMES_FUNCTION = 2, /**< Functions called, built-in or the host's. */
  VANDRELCALC_NAMES_CONSTANT = 3  /**< Constants, built-in or the host's. */
} vandrelcalc_name_kind;
/** The names of one text, owned by the caller: release with vandrelcalc_names_destroy(). */
typedef struct vandrelcalc_names vandrelcalc_names;
/** Where a name first stands in the text: [start, end), as the error spans are given. */
typedef struct vandrelcalc_name_span {
  size_t start_utf8; /**< In bytes of the UTF-8 expression passed. */
  size_t end_utf8;
  size_t start_utf16; /**< The same span in UTF-16 code units. */
  size_t end_utf16;
} vandrelcalc_name_span;
/** The names @p expression uses, without evaluating it; nothing about @p calc changes (no
 *  variable is created, the error state and the last result stay). A text that reading
 *  reports for (the rewriting's refusal, a syntax error) still succeeds: its errors are
 *  read with vandrelcalc_names_error_count() and vandrelcalc_names_error_at(). Fails as
 *  every evaluation of the text would (::VANDRELCALC_FAILED_OVERFLOW beyond the
 *  32,767-character bound). @param[out] out receives the names, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_names_of(const vandrelcalc_instance* calc,
                                                        const char* expression,
                                                        vandrelcalc_names** out)
    VANDRELCALC_NOEXCEPT;
/** vandrelcalc_names_of() for the text of a prepared expression, with its instance's words
 *  as they stand; ::VANDRELCALC_FAILED_INVALID once the instance has ended. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_names(const vandrelcalc_prepared* prepared,
                                                              vandrelcalc_names** out)
    VANDRELCALC_NOEXCEPT;
/** How many names of @p kind there are; 0 for NULL and an unknown kind. */
VANDRELCALC_API size_t vandrelcalc_names_count(const vandrelcalc_names* names,
                                               vandrelcalc_name_kind kind) VANDRELCALC_NOEXCEPT;
/** The canonical name @p index of @p kind (UTF-8, lower case, aliases resolved), owned by
 *  @p names; NULL for NULL, an unknown kind and an index beyond the count. */
VANDRELCALC_API const char* vandrelcalc_names_at(const vandrelcalc_names* names,
                                                 vandrelcalc_name_kind kind,
                                                 size_t index) VANDRELCALC_NOEXCEPT;
/** The span of name @p index of @p kind; ::VANDRELCALC_FAILED_INVALID for an unknown kind
 *  or an index beyond the count. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_names_span(const vandrelcalc_names* names,
                                                          vandrelcalc_name_kind kind, size_t index,
                                                          vandrelcalc_name_span* span)
    VANDRELCALC_NOEXCEPT;
/** How many errors reading the text reported (0 for NULL). */
VANDRELCALC_API size_t vandrelcalc_names_error_count(const vandrelcalc_names* names)
    VANDRELCALC_NOEXCEPT;
/** Error @p index of reading the text, with its span as vandrelcalc_error_item_at() gives
 *  an evaluation's; ::VANDRELCALC_FAILED_INVALID for an index beyond the count. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_names_error_at(const vandrelcalc_names* names,
                                                              size_t index,
                                                              vandrelcalc_error_item* item)
    VANDRELCALC_NOEXCEPT;
/** Releases the names and their texts. NULL is allowed and does nothing. */
VANDRELCALC_API void vandrelcalc_names_destroy(vandrelcalc_names* names) VANDRELCALC_NOEXCEPT;
/** @} */

/** @name Bound variables
 *  A bound variable is one variable of an instance held by the host: setting it is
 *  vandrelcalc_set_variable() of its name, without looking the name up each time. After
 *  vandrelcalc_clear_var_list() the next set creates the variable again, as
 *  vandrelcalc_set_variable() would, and reading finds nothing until it exists again. It
 *  may outlive its instance: its calls then fail with ::VANDRELCALC_FAILED_INVALID, and
 *  destroying it stays safe.
 *  @{ */

/** A variable of an instance, bound by name. */
typedef struct vandrelcalc_bound vandrelcalc_bound;

/** Binds variable @p name_utf8 of @p calc, created with value 0 when it does not exist yet.
 *  The name rules and failures are vandrelcalc_set_variable()'s, and so is the refusal
 *  while the instance evaluates. @param[out] out receives the handle, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_bind(vandrelcalc_instance* calc,
                                                    const char* name_utf8,
                                                    vandrelcalc_bound** out) VANDRELCALC_NOEXCEPT;
/** Destroys a bound variable (not the variable). NULL is allowed and does nothing. */
VANDRELCALC_API void vandrelcalc_bound_destroy(vandrelcalc_bound* bound) VANDRELCALC_NOEXCEPT;
/** Stores @p value in the bound variable (NaN and infinities as given).
 *  ::VANDRELCALC_FAILED_INVALID while the instance evaluates (from the error-box callback
 *  or a host function) and once it has been destroyed; then nothing changed. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_bound_set(vandrelcalc_bound* bound,
                                                         double value) VANDRELCALC_NOEXCEPT;
/** The exact value of the bound variable in @p value and 1 in @p exists; 0 in both while
 *  it does not exist (after vandrelcalc_clear_var_list()). Allowed while the instance
 *  evaluates; ::VANDRELCALC_FAILED_INVALID once it has been destroyed. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_bound_get(const vandrelcalc_bound* bound,
                                                         double* value,
                                                         int* exists) VANDRELCALC_NOEXCEPT;

/** @} */

/** @name Strict names
 *  @{ */

/** 1 when strict names are on (see Evaluator::SetStrictNames): a variable read before
 *  anything assigned or set it is error 4 and is not created. 0 otherwise and for NULL. */
VANDRELCALC_API int vandrelcalc_strict_names(const vandrelcalc_instance* calc)
    VANDRELCALC_NOEXCEPT;
/** Turns strict names on (@p strict non-zero) or off; ::VANDRELCALC_FAILED_INVALID while the
 *  instance evaluates. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_set_strict_names(vandrelcalc_instance* calc,
                                                                int strict) VANDRELCALC_NOEXCEPT;

/** @} */

/** @name One formula on many threads
 *  An instance is used from one thread at a time. For one formula on many threads, each
 *  thread takes a clone of the instance and a copy of the prepared expression for it; or
 *  one bulk evaluation spreads its points over threads.
 *  @{ */

/** A new instance equal to @p calc in every observable: the variables, the listing, the
 *  last evaluation's results, error state and diagnostic, the settings and error-box
 *  callback, the host's functions and constants, the state of rnd (both then draw the same
 *  numbers). The callbacks' user pointers are shared: a clone used on another thread needs
 *  callbacks that allow it. Destroy it with vandrelcalc_destroy(). Fails with
 *  ::VANDRELCALC_FAILED_INVALID during an evaluation of @p calc.
 *  @param[out] out receives the clone, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_clone(const vandrelcalc_instance* calc,
                                                     vandrelcalc_instance** out)
    VANDRELCALC_NOEXCEPT;
/** The text of @p prepared prepared for @p calc (typically a clone of its instance) without
 *  working it out again; its evaluations there are those of vandrelcalc_prepare() of the
 *  text on @p calc. @param[out] out receives it, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_copy_for(
    const vandrelcalc_prepared* prepared, vandrelcalc_instance* calc,
    vandrelcalc_prepared** out) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_prepared_evaluate_many() on up to @p threads threads, the caller's included
 *  (0: one per processor; 1: the caller's alone), with the same results, errors, status
 *  and instance afterwards. The first and the last point run on the instance on the
 *  caller's thread, the points between on copies of it (at least 1,024 per thread). A
 *  formula with an assignment, rnd or a host function, or one read anew at every run,
 *  runs on the caller's thread alone. The error-box callback is called on the caller's
 *  thread in point order, each failing point evaluated again there after the point
 *  before it. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_many_parallel(
    vandrelcalc_prepared* prepared, const char* name_utf8, const double* values, size_t count,
    double* results, int* errors, unsigned threads) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_prepared_evaluate_columns() on up to @p threads threads, as
 *  vandrelcalc_prepared_evaluate_many_parallel() spreads its points: the same results,
 *  errors, status and instance afterwards as vandrelcalc_prepared_evaluate_columns(). */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_columns_parallel(
    vandrelcalc_prepared* prepared, const vandrelcalc_column* columns, size_t column_count,
    size_t points, double* results, int* errors, unsigned threads) VANDRELCALC_NOEXCEPT;

/** @} */

/** @name Named formulas
 *  A formula set over one instance (see vandrelcalc::FormulaSet): each name's value is its
 *  formula evaluated on the instance, a read-only variable of it, recalculated whenever an
 *  input changes (vandrelcalc_set_variable(), an evaluation that assigns one, a prepared or
 *  bulk evaluation), each dependent formula once and in dependency order.
 *  @{ */
/** The formula set of one instance. */
typedef struct vandrelcalc_formulas vandrelcalc_formulas;
/** Makes the formula set of @p calc; ::VANDRELCALC_FAILED_INVALID when it has one. It may
 *  outlive the instance (its calls then fail with ::VANDRELCALC_FAILED_INVALID).
 *  @param[out] out receives the set, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_create(vandrelcalc_instance* calc,
                                                               vandrelcalc_formulas** out)
    VANDRELCALC_NOEXCEPT;
/** Destroys the set; each value stays as a plain variable. NULL is allowed. */
VANDRELCALC_API void vandrelcalc_formulas_destroy(vandrelcalc_formulas* formulas)
    VANDRELCALC_NOEXCEPT;
/** Defines (or redefines) @p name_utf8 as the formula @p expression and recalculates what
 *  depends on it; @p recalculated (may be NULL) receives how many formulas were. A definition
 *  that would close a cycle fails with ::VANDRELCALC_FAILED_INVALID and leaves its members
 *  for vandrelcalc_formulas_cycle_at(); so does a text that assigns, or a name
 *  vandrelcalc_set_variable() refuses. Then nothing changed. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_define(vandrelcalc_formulas* formulas,
                                                               const char* name_utf8,
                                                               const char* expression,
                                                               size_t* recalculated)
    VANDRELCALC_NOEXCEPT;
/** The members of the cycle the last refused definition would have closed, each reading the
 *  next, the first repeated at the end ("b", "a", "b"); NULL past the end, and when the last
 *  definition closed none. Owned by the set, valid until its next definition. */
VANDRELCALC_API const char* vandrelcalc_formulas_cycle_at(const vandrelcalc_formulas* formulas,
                                                          size_t index) VANDRELCALC_NOEXCEPT;
/** Removes formula @p name_utf8, whose value stays as a plain variable;
 *  ::VANDRELCALC_FAILED_INVALID when it is no formula of the set. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_undefine(vandrelcalc_formulas* formulas,
                                                                 const char* name_utf8)
    VANDRELCALC_NOEXCEPT;
/** vandrelcalc_set_variable() and the recalculation it causes; @p recalculated (may be
 *  NULL) receives how many formulas were recalculated. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_set_input(vandrelcalc_formulas* formulas,
                                                                  const char* name_utf8,
                                                                  double value,
                                                                  size_t* recalculated)
    VANDRELCALC_NOEXCEPT;
/** The value of formula @p name_utf8: its NumericalResult in @p numerical (0 when it failed)
 *  and, in @p error_number, -1 for a value, the number of its evaluation's last error, or
 *  -2 when it failed through a formula it reads (not evaluated). Either pointer may be NULL.
 *  ::VANDRELCALC_FAILED_INVALID when it is no formula of the set. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_value(const vandrelcalc_formulas* formulas,
                                                              const char* name_utf8,
                                                              double* numerical,
                                                              int* error_number)
    VANDRELCALC_NOEXCEPT;
/** How many formulas the set holds (0 for NULL). */
VANDRELCALC_API size_t vandrelcalc_formulas_count(const vandrelcalc_formulas* formulas)
    VANDRELCALC_NOEXCEPT;
/** @} */

/** @name Stopping long work
 *  A bulk evaluation, its parallel form and a formula set's recalculation may be stopped
 *  by the host: by a cancel flag that any thread may set at any time (also a signal
 *  handler: it is a lock-free atomic, read with a relaxed load between blocks of points,
 *  between chunks and between formulas), and by a limit on the points or on the formulas
 *  recalculated. A stopped call fails with ::VANDRELCALC_FAILED_CANCELLED and leaves what
 *  it finished in place (see vandrelcalc::EvaluationCancelled and vandrelcalc::FormulaSet).
 *  @{ */
/** A request to stop, owned by the host; it must outlive the calls it is handed to. */
typedef struct vandrelcalc_cancel_flag vandrelcalc_cancel_flag;
/** Makes a flag, not set. @param[out] out receives it, NULL after a failure. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_cancel_flag_create(vandrelcalc_cancel_flag** out)
    VANDRELCALC_NOEXCEPT;
/** Destroys a flag; NULL is allowed. */
VANDRELCALC_API void vandrelcalc_cancel_flag_destroy(vandrelcalc_cancel_flag* flag)
    VANDRELCALC_NOEXCEPT;
/** Sets the flag: the calls reading it stop at their next check. Any thread, any time. */
VANDRELCALC_API void vandrelcalc_cancel_flag_set(vandrelcalc_cancel_flag* flag)
    VANDRELCALC_NOEXCEPT;
/** Clears the flag for the next call. */
VANDRELCALC_API void vandrelcalc_cancel_flag_reset(vandrelcalc_cancel_flag* flag)
    VANDRELCALC_NOEXCEPT;
/** 1 when the flag is set, 0 otherwise (and for NULL). */
VANDRELCALC_API int vandrelcalc_cancel_flag_is_set(const vandrelcalc_cancel_flag* flag)
    VANDRELCALC_NOEXCEPT;

/** No limit on the points or the formulas. */
#define VANDRELCALC_NO_LIMIT ((size_t)-1)

/** How a bulk evaluation may be stopped. */
typedef struct vandrelcalc_stop {
  const vandrelcalc_cancel_flag* cancel; /**< NULL: never cancelled. */
  size_t max_points;                     /**< At most this many points; ::VANDRELCALC_NO_LIMIT. */
} vandrelcalc_stop;

/** vandrelcalc_prepared_evaluate_many_parallel() (@p threads 1: on the caller's thread
 *  alone) that @p stop may stop (NULL: never). A stopped call fails with
 *  ::VANDRELCALC_FAILED_CANCELLED: the points evaluated have their results and errors,
 *  each later one NaN and -1, and the instance is as after evaluating those points one by
 *  one. A flag set before the call stops it before the first point. @p done (may be NULL)
 *  receives the points evaluated. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_many_stoppable(
    vandrelcalc_prepared* prepared, const char* name_utf8, const double* values, size_t count,
    double* results, int* errors, unsigned threads, const vandrelcalc_stop* stop,
    size_t* done) VANDRELCALC_NOEXCEPT;
/** vandrelcalc_prepared_evaluate_columns_parallel() (@p threads 1: on the caller's thread
 *  alone) that @p stop may stop, as above. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_prepared_evaluate_columns_stoppable(
    vandrelcalc_prepared* prepared, const vandrelcalc_column* columns, size_t column_count,
    size_t points, double* results, int* errors, unsigned threads, const vandrelcalc_stop* stop,
    size_t* done) VANDRELCALC_NOEXCEPT;
/** The flag (NULL: none) read between formulas, and the most formulas one recalculation
 *  recalculates (::VANDRELCALC_NO_LIMIT: all). A recalculation stopped so leaves the
 *  formulas it did not reach stale: failed (vandrelcalc_formulas_value() gives -2, and an
 *  expression reading one reports error 6) until the next recalculation, which takes them
 *  first. vandrelcalc_formulas_define(), vandrelcalc_formulas_set_input() and
 *  vandrelcalc_formulas_recalculate() then fail with ::VANDRELCALC_FAILED_CANCELLED after
 *  their change is made, @p recalculated receiving the formulas recalculated. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_set_stop(
    vandrelcalc_formulas* formulas, const vandrelcalc_cancel_flag* cancel,
    size_t max_recalculated) VANDRELCALC_NOEXCEPT;
/** Recalculates the stale formulas and what reads them; @p recalculated (may be NULL)
 *  receives how many were. */
VANDRELCALC_API vandrelcalc_status vandrelcalc_formulas_recalculate(
    vandrelcalc_formulas* formulas, size_t* recalculated) VANDRELCALC_NOEXCEPT;
/** How many formulas are stale (0 for NULL). */
VANDRELCALC_API size_t vandrelcalc_formulas_stale_count(const vandrelcalc_formulas* formulas)
    VANDRELCALC_NOEXCEPT;
/** @} */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VANDRELCALC_VANDRELCALC_H */
