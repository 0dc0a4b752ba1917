/* The C API seen from a C program: results, variables, the error box, the ownership rules
 * of both text forms and the statuses of failed calls. Linked against the shared library,
 * so every function used here must also be exported by it. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vandrelcalc/vandrelcalc.h"

/* Count of failed checks over the whole run. The macros below add to it and carry on, so one run
   reports every mismatch it reaches, and main turns a non-zero count into exit status 1. Its
   address also serves TestNames and TestFormulas as a non-NULL pointer that a call has to
   overwrite. */
static int failures = 0;

/* The do/while (0) wrapper makes the macro one statement that takes a semicolon, so it also works
   as the body of an if without braces. The condition is evaluated once and its source text is
   printed on failure. */
#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* Both arguments go into locals first because the macro uses them several times: a call such as
   Evaluate(calc, "x=2") must run once, not once per use. A NULL actual counts as a failure before
   strcmp can see it; expected must not be NULL. */
#define CHECK_TEXT(actual, expected)                                              \
  do {                                                                            \
    const char* actual_ = (actual);                                               \
    const char* expected_ = (expected);                                           \
    if (actual_ == NULL || strcmp(actual_, expected_) != 0) {                     \
      fprintf(stderr, "%s:%d: got \"%s\", expected \"%s\"\n", __FILE__, __LINE__, \
              actual_ == NULL ? "(null)" : actual_, expected_);                   \
      ++failures;                                                                 \
    }                                                                             \
  } while (0)

/* The call under test is run once and its status kept, then reported both as a number and through
   vandrelcalc_status_text. The expected status is printed by its constant's name, so pass the
   constant itself and not a variable. */
#define CHECK_STATUS(actual, expected)                                                          \
  do {                                                                                          \
    const vandrelcalc_status actual_ = (actual);                                                \
    if (actual_ != (expected)) {                                                                \
      fprintf(stderr, "%s:%d: status %d (%s), expected %s\n", __FILE__, __LINE__, (int)actual_, \
              vandrelcalc_status_text(actual_), #expected);                                     \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

/* Compared byte for byte with the library's UTF-8, so this source has to be compiled with UTF-8
   string literals. */
#define DEFAULT_CAPTION "[岚舟表达式求值控件]发现错误：("
/* The whole box text for error number 5, number line and message line joined by CR LF.
   TestErrorBox gets it from 1/0. */
#define BAD_ARGUMENT_BOX "错误号：5\r\n错误信息：函数自变量参数(或运算符的操作数)无效或错误!"

/* Leaves the program when there is no instance, since the tests would otherwise carry on with a
   NULL handle. The caller owns the instance and has to destroy it. */
static vandrelcalc_instance* NewInstance(void) {
  vandrelcalc_instance* calc = NULL;
  CHECK_STATUS(vandrelcalc_create(&calc), VANDRELCALC_OK);
  if (calc == NULL) {
    fprintf(stderr, "no instance\n");
    exit(1);
  }
  return calc;
}

/* One evaluation through caller-owned buffers of the documented sizes. */
typedef struct {
  /* The status of the call, not of the calculation: 1/0 still gives VANDRELCALC_OK with "Error" as
     its result. */
  vandrelcalc_status status;
  char result[VANDRELCALC_RESULT_CAPACITY];
  /* The expression as the call hands it back, which may differ from the one passed in: "1+2 'the
     sum" returns as "1+2 ". */
  char expression[256];
} Evaluation;

/* The struct is returned by value, so each call has its own buffers and the results of two
   evaluations can't overwrite each other. The status is left for the caller to look at; most
   callers here use the result text alone. */
static Evaluation Evaluate(vandrelcalc_instance* calc, const char* expression) {
  Evaluation e;
  /* The sizes work in both directions: capacity going in, bytes needed coming out. */
  size_t result_size = sizeof e.result;
  size_t expression_size = sizeof e.expression;
  e.status = vandrelcalc_evaluate(calc, expression, e.result, &result_size, e.expression,
                                  &expression_size);
  /* The size that comes back includes the terminating NUL, so the result "3" reports 2. */
  CHECK(result_size == strlen(e.result) + 1);
  CHECK(expression_size == strlen(e.expression) + 1);
  return e;
}

static void TestVersion(void) {
  CHECK_TEXT(vandrelcalc_version(), VANDRELCALC_VERSION_STRING);
  CHECK_TEXT(vandrelcalc_status_text(VANDRELCALC_OK), "ok");
  CHECK_TEXT(vandrelcalc_status_text(VANDRELCALC_BUFFER_TOO_SMALL),
             "a text did not fit its buffer");
  /* A number outside the enumeration still has to give a printable text, which CHECK_STATUS relies
     on when it reports an unexpected status. */
  CHECK_TEXT(vandrelcalc_status_text((vandrelcalc_status)99), "unknown status");
}

/* Runs all rows on one instance, so each row also shows that the state of the row before is
   replaced: the note line follows three rows with errors and must report no error again. */
static void TestResults(void) {
  static const struct {
    const char* expression;
    const char* result;
    /* -1 stands for no error. Zero can't do that job, because 0 is an error number itself, as
       sin() shows in TestNoArgumentFunctions. A blank expression has number 2 and an empty result
       instead of "Error". */
    int error_number;
    double value;
    const char* expression_after;
  } cases[] = {
      {"1+2", "3", -1, 3.0, "1+2"},
      {"1+2 'the sum", "3", -1, 3.0, "1+2 "},
      {"7/2", "3.5", -1, 3.5, "7/2"},
      {"1/0", "Error", 5, 0.0, "1/0"},
      {"(1", "Error", 1, 0.0, "(1"},
      {"   ", "", 2, 0.0, "   "},
      {"' only a note", "VandrelCalc Note Line", -1, 0.0, "' only a note"},
  };
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_set_error_show_enabled(calc, 0);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Evaluation e = Evaluate(calc, cases[i].expression);
    /* Rows with a calculation error expect VANDRELCALC_OK too: the error is part of the answer,
       not a failure of the call. */
    CHECK_STATUS(e.status, VANDRELCALC_OK);
    CHECK_TEXT(e.result, cases[i].result);
    CHECK_TEXT(e.expression, cases[i].expression_after);
    CHECK(vandrelcalc_error_number(calc) == cases[i].error_number);
    /* The right side is 0 or 1, so this also demands that error_captured returns exactly 1 and not
       just some non-zero value. */
    CHECK(vandrelcalc_error_captured(calc) == (cases[i].error_number >= 0));
    /* Exact comparison is sound here because 3, 3.5 and 0 have exact double representations. */
    CHECK(vandrelcalc_numerical_result(calc) == cases[i].value);
  }
  vandrelcalc_destroy(calc);
}

/* Follows variables through assignment, lookup, listing and clearing. The steps build on each
   other: x=2 is still needed by the listing check after the second instance is gone. */
static void TestVariables(void) {
  vandrelcalc_instance* calc = NewInstance();
  char value[VANDRELCALC_RESULT_CAPACITY];
  size_t size = sizeof value;

  CHECK_TEXT(Evaluate(calc, "x=2").result, "2");
  CHECK_TEXT(Evaluate(calc, "x*3").result, "6");
  /* Spaces around the name are ignored in the lookup. */
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, " x ", value, &size), VANDRELCALC_OK);
  CHECK_TEXT(value, "2");
  /* The last call left the needed size in here, 2 for "2" and its NUL. Without this reset the next
     call would be told that the buffer has only 2 bytes. */
  size = sizeof value;
  /* An unknown name isn't a failure: the status is OK and the text empty, so the size is 1 for the
     NUL alone. */
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, "nothing", value, &size), VANDRELCALC_OK);
  CHECK_TEXT(value, "");
  CHECK(size == 1);

  /* A second instance shares nothing with the first. */
  vandrelcalc_instance* other = NewInstance();
  vandrelcalc_set_error_show_enabled(other, 0);
  /* An undefined name evaluates to 0, so a 2 here would mean that x had leaked over from the first
     instance. */
  CHECK_TEXT(Evaluate(other, "x").result, "0");
  vandrelcalc_destroy(other);

  char* listing = NULL;
  CHECK_STATUS(vandrelcalc_vars_list_alloc(calc, &listing), VANDRELCALC_OK);
  /* One line per variable: name, tab, equals sign, tab, value, CR LF. */
  CHECK_TEXT(listing, "x\t=\t2\r\n");
  vandrelcalc_free(listing);

  /* Clearing acts at once on lookups by name but not on the listing text, which the next two
     checks tell apart. */
  CHECK_STATUS(vandrelcalc_clear_var_list(calc), VANDRELCALC_OK);
  size = sizeof value;
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, "x", value, &size), VANDRELCALC_OK);
  CHECK_TEXT(value, "");
  CHECK_STATUS(vandrelcalc_vars_list_alloc(calc, &listing), VANDRELCALC_OK);
  CHECK_TEXT(listing, "x\t=\t2\r\n"); /* the listing waits for the next evaluation */
  vandrelcalc_free(listing);
  /* This evaluation brings the listing up to date: x, cleared before, drops out and y is the one
     line left. */
  CHECK_TEXT(Evaluate(calc, "y=5").result, "5");
  CHECK_STATUS(vandrelcalc_vars_list_alloc(calc, &listing), VANDRELCALC_OK);
  CHECK_TEXT(listing, "y\t=\t5\r\n");
  vandrelcalc_free(listing);
  vandrelcalc_destroy(calc);
}

/* What the error-box callback saw, and what calling back into the instance gave. */
typedef struct {
  /* The callback receives nothing but the user pointer and the two texts, so the instance it calls
     back into has to travel in the log. */
  vandrelcalc_instance* calc;
  int calls;
  char caption[128];
  char text[256];
  /* The statuses of the two nested calls are stored here and checked by TestErrorBox once the
     outer evaluation has returned. */
  vandrelcalc_status evaluate_inside;
  vandrelcalc_status clear_inside;
} ErrorBoxLog;

/* Copies both texts into the log, so that the checks made after the evaluation don't depend on how
   long the caller's strings live. snprintf cuts a text that is too long and still terminates it. */
static void RecordErrorBox(void* user, const char* caption_utf8, const char* text_utf8) {
  ErrorBoxLog* log = (ErrorBoxLog*)user;
  ++log->calls;
  snprintf(log->caption, sizeof log->caption, "%s", caption_utf8);
  snprintf(log->text, sizeof log->text, "%s", text_utf8);
  char result[VANDRELCALC_RESULT_CAPACITY];
  size_t size = sizeof result;
  /* Tries to evaluate and to clear while the outer evaluation is still running; the test expects
     both to be refused. The two NULLs say that the changed expression isn't wanted. */
  log->evaluate_inside = vandrelcalc_evaluate(log->calc, "1+1", result, &size, NULL, NULL);
  log->clear_inside = vandrelcalc_clear_var_list(log->calc);
}

/* The log is a local whose address the instance keeps as the user pointer, so the instance must
   not evaluate anything once this function has returned; it is destroyed at the end. */
static void TestErrorBox(void) {
  vandrelcalc_instance* calc = NewInstance();
  ErrorBoxLog log;
  memset(&log, 0, sizeof log);
  log.calc = calc;
  /* Showing errors is on in a new instance, so installing the callback is enough to receive boxes. */
  CHECK(vandrelcalc_error_show_enabled(calc) == 1);
  CHECK_STATUS(vandrelcalc_set_error_box(calc, RecordErrorBox, &log), VANDRELCALC_OK);

  /* The parts run from left to right: a becomes 4, then 1/0 raises the error that is shown, then
     2/0 raises one that isn't. */
  CHECK_TEXT(Evaluate(calc, "a=4,1/0,2/0").result, "Error");
  CHECK(log.calls == 1); /* only the first error of an evaluation is shown */
  CHECK_TEXT(log.caption, DEFAULT_CAPTION);
  CHECK_TEXT(log.text, BAD_ARGUMENT_BOX);
  CHECK_STATUS(log.evaluate_inside, VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(log.clear_inside, VANDRELCALC_FAILED_INVALID);
  char value[VANDRELCALC_RESULT_CAPACITY];
  size_t size = sizeof value;
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, "a", value, &size), VANDRELCALC_OK);
  CHECK_TEXT(value, "4"); /* the refused clear left the variable alone */

  /* The spaces around the caption are kept, unlike those around a variable name. */
  CHECK_STATUS(vandrelcalc_set_error_window_caption(calc, "  Rechner  "), VANDRELCALC_OK);
  char* caption = NULL;
  CHECK_STATUS(vandrelcalc_error_window_caption_alloc(calc, &caption), VANDRELCALC_OK);
  CHECK_TEXT(caption, "  Rechner  ");
  vandrelcalc_free(caption);
  /* The second box, now for error 1, must carry the new caption. */
  Evaluate(calc, "(1");
  CHECK(log.calls == 2);
  CHECK_TEXT(log.caption, "  Rechner  ");

  CHECK_STATUS(vandrelcalc_set_error_show_enabled(calc, 0), VANDRELCALC_OK);
  CHECK(vandrelcalc_error_show_enabled(calc) == 0);
  /* With showing turned off the callback is not called, but the error is still recorded and can be
     read as number 5. */
  Evaluate(calc, "1/0");
  CHECK(log.calls == 2);
  CHECK(vandrelcalc_error_number(calc) == 5);

  /* The opposite combination: showing is on again but the callback is removed, so the log's count
     has to stay at 2. */
  vandrelcalc_set_error_show_enabled(calc, 1);
  CHECK_STATUS(vandrelcalc_set_error_box(calc, NULL, NULL), VANDRELCALC_OK);
  Evaluate(calc, "1/0");
  CHECK(log.calls == 2);
  vandrelcalc_destroy(calc);
}

/* Covers the text form where the caller supplies the memory: what comes back when a buffer is too
   small, how to ask for the size first, and where a text is cut. */
static void TestCallerBuffers(void) {
  vandrelcalc_instance* calc = NewInstance();

  /* Too small: the evaluation still ran once, the needed sizes come back and the part
   * that fits is NUL-terminated. */
  char small[3];
  /* The result "12345" needs 6 bytes with its NUL. Three bytes hold "12" and the NUL. */
  size_t result_size = sizeof small;
  char expression[4];
  size_t expression_size = sizeof expression;
  CHECK_STATUS(
      vandrelcalc_evaluate(calc, "y=12345", small, &result_size, expression, &expression_size),
      VANDRELCALC_BUFFER_TOO_SMALL);
  CHECK(result_size == 6);
  CHECK_TEXT(small, "12");
  /* "y=12345" has 7 characters, so 8 bytes are needed, and the 4 available hold "y=1" and the NUL.
     Each text has its own size and is cut on its own. */
  CHECK(expression_size == 8);
  CHECK_TEXT(expression, "y=1");
  /* y really became 12345, so the assignment took effect in spite of the status. Calling again
     with larger buffers would evaluate the expression a second time. */
  CHECK_TEXT(Evaluate(calc, "y+1").result, "12346");

  /* A size query with no buffer, then the real call. */
  size_t size = 0;
  /* A NULL buffer is accepted as a size query because the size is 0. With a non-zero size a NULL
     buffer is refused, as TestFailedCalls checks for vandrelcalc_evaluate. */
  CHECK_STATUS(vandrelcalc_vars_list(calc, NULL, &size), VANDRELCALC_BUFFER_TOO_SMALL);
  /* One name, a tab, the equals sign, a tab, five digits, CR and LF make 11 bytes, and the NUL
     makes 12. */
  CHECK(size == strlen("y\t=\t12345\r\n") + 1);
  char* listing = (char*)malloc(size);
  CHECK_STATUS(vandrelcalc_vars_list(calc, listing, &size), VANDRELCALC_OK);
  CHECK_TEXT(listing, "y\t=\t12345\r\n");
  free(listing);

  /* A cut never splits a character: "é" is two bytes. */
  CHECK_STATUS(vandrelcalc_set_error_window_caption(calc, "éé"), VANDRELCALC_OK);
  /* "éé" takes 4 bytes and its NUL a fifth. Three bytes would fit beside the NUL here, but the
     third is half of the second character, so just the first two are copied. */
  char caption[4];
  size = sizeof caption;
  CHECK_STATUS(vandrelcalc_error_window_caption(calc, caption, &size),
               VANDRELCALC_BUFFER_TOO_SMALL);
  CHECK(size == 5);
  CHECK_TEXT(caption, "é");

  /* The default caption round-trips as UTF-8. */
  vandrelcalc_instance* fresh = NewInstance();
  /* A separate instance is needed for this, as the caption of calc has been changed above. */
  char full[128];
  size = sizeof full;
  CHECK_STATUS(vandrelcalc_error_window_caption(fresh, full, &size), VANDRELCALC_OK);
  CHECK_TEXT(full, DEFAULT_CAPTION);
  vandrelcalc_destroy(fresh);
  vandrelcalc_destroy(calc);
}

/* Covers the other text form, where the library allocates. Each text handed out is released by the
   caller through vandrelcalc_free, not through the C library's free, since the two may use
   different heaps. */
static void TestLibraryOwnedTexts(void) {
  vandrelcalc_instance* calc = NewInstance();
  char* result = NULL;
  char* expression = NULL;
  /* Stores 42 in z, which the later steps read. The note after the apostrophe is dropped from the
     returned expression, but the space before it stays. */
  CHECK_STATUS(vandrelcalc_evaluate_alloc(calc, "z=2*21 'answer", &result, &expression),
               VANDRELCALC_OK);
  CHECK_TEXT(result, "42");
  CHECK_TEXT(expression, "z=2*21 ");
  vandrelcalc_free(result);
  vandrelcalc_free(expression);

  /* The expression output is optional. With NULL for it there is just the result to release. */
  CHECK_STATUS(vandrelcalc_evaluate_alloc(calc, "z+1", &result, NULL), VANDRELCALC_OK);
  CHECK_TEXT(result, "43");
  vandrelcalc_free(result);

  char* value = NULL;
  CHECK_STATUS(vandrelcalc_get_variable_value_alloc(calc, "z", &value), VANDRELCALC_OK);
  CHECK_TEXT(value, "42");
  vandrelcalc_free(value);
  /* Releasing NULL has to be accepted, like free(NULL). */
  vandrelcalc_free(NULL);
  vandrelcalc_destroy(calc);
}

/* Goes through the kinds of failed call in turn: NULL arguments, malformed UTF-8 and a real
   failure during evaluation. In between it checks that the refused calls left nothing behind. */
static void TestFailedCalls(void) {
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_set_error_show_enabled(calc, 0);
  char result[VANDRELCALC_RESULT_CAPACITY];
  size_t size = sizeof result;

  /* NULL pointers: refused before anything happens. */
  vandrelcalc_instance* none = NULL;
  CHECK_STATUS(vandrelcalc_create(NULL), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_evaluate(NULL, "1", result, &size, NULL, NULL),
               VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_evaluate(calc, NULL, result, &size, NULL, NULL),
               VANDRELCALC_NULL_ARGUMENT);
  /* The refused calls use q=1 on purpose: had one of them been evaluated, it would have left a
     variable q, which the lookup at the end of this group would find. */
  CHECK_STATUS(vandrelcalc_evaluate(calc, "q=1", NULL, &size, NULL, NULL),
               VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_evaluate(calc, "q=1", result, NULL, NULL, NULL),
               VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_evaluate_alloc(calc, "q=1", NULL, NULL), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_clear_var_list(none), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_set_error_window_caption(calc, NULL), VANDRELCALC_NULL_ARGUMENT);
  /* Functions that return a plain value have no status to report NULL with, so they answer as for
     an instance without an error: number -1, captured 0. */
  CHECK(vandrelcalc_error_number(none) == -1);
  CHECK(vandrelcalc_error_captured(none) == 0);
  /* Destroying NULL has to do nothing. EndScene depends on this. */
  vandrelcalc_destroy(none);
  /* The variable was passed by address to several calls above, so it gets its full capacity back
     before it is used again. */
  size = sizeof result;
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, "q", result, &size), VANDRELCALC_OK);
  CHECK_TEXT(result, ""); /* none of the refused calls evaluated q=1 */

  /* Malformed UTF-8: nothing done, empty texts. */
  char expression[16];
  size_t expression_size = sizeof expression;
  size = sizeof result;
  /* The byte 0xFF can't occur in UTF-8 at all. Both output texts still have to be set to empty
     strings, so a caller that ignores the status doesn't read old contents. */
  CHECK_STATUS(vandrelcalc_evaluate(calc, "r=1+\xff", result, &size, expression, &expression_size),
               VANDRELCALC_BAD_UTF8);
  CHECK_TEXT(result, "");
  CHECK_TEXT(expression, "");
  size = sizeof result;
  /* The other malformed forms: 0xC3 opens a two-byte character that never ends, ED A0 80 encodes a
     UTF-16 surrogate, and C0 AF is an overlong form of the slash. */
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, "r\xc3", result, &size), VANDRELCALC_BAD_UTF8);
  CHECK_STATUS(vandrelcalc_set_error_window_caption(calc, "\xed\xa0\x80"), VANDRELCALC_BAD_UTF8);
  /* Gives text a non-NULL start value, so that finding NULL afterwards proves the call overwrote
     it. The array isn't heap memory, so it must not reach vandrelcalc_free. */
  char untouched[] = "untouched";
  char* text = untouched;
  CHECK_STATUS(vandrelcalc_evaluate_alloc(calc, "\xc0\xaf", &text, NULL), VANDRELCALC_BAD_UTF8);
  CHECK(text == NULL);

  /* A failed call: a name beyond 32,767 characters overflows; the instance stays usable. */
  enum { LONG_NAME = 40000 };
  char* long_name = (char*)malloc(LONG_NAME + 1);
  memset(long_name, 'n', LONG_NAME);
  long_name[LONG_NAME] = '\0';
  char* changed = NULL;
  /* Unlike the refusals above, this failure does hand out both texts: an empty result and the
     whole expression of 40,000 characters. Both still have to be released by the caller. */
  CHECK_STATUS(vandrelcalc_evaluate_alloc(calc, long_name, &text, &changed),
               VANDRELCALC_FAILED_OVERFLOW);
  CHECK_TEXT(text, "");
  CHECK(changed != NULL && strlen(changed) == LONG_NAME);
  vandrelcalc_free(text);
  vandrelcalc_free(changed);
  free(long_name);
  CHECK_TEXT(Evaluate(calc, "6*7").result, "42");
  vandrelcalc_destroy(calc);
}

/* The callback releases its own instance; the evaluation still ends normally. */
static void ReleaseFromBox(void* user, const char* caption, const char* text) {
  (void)caption;
  (void)text;
  /* The user pointer is the address of the test's own handle, so the test can see by the NULL that
     the callback ran. Were it called once more, it would destroy NULL, which does nothing. */
  vandrelcalc_instance** calc = (vandrelcalc_instance**)user;
  vandrelcalc_destroy(*calc);
  *calc = NULL;
}

/* The callback destroys the instance while vandrelcalc_evaluate is still working on it. The call
   must still return OK and the result "Error". */
static void TestReleaseFromErrorBox(void) {
  vandrelcalc_instance* calc = NewInstance();
  /* A second copy of the handle, used for the call while the callback sets calc to NULL. It must
     not be used after the evaluation, when the instance has been released. */
  vandrelcalc_instance* kept = calc;
  CHECK_STATUS(vandrelcalc_set_error_box(calc, ReleaseFromBox, &calc), VANDRELCALC_OK);
  char result[VANDRELCALC_RESULT_CAPACITY];
  size_t size = sizeof result;
  /* The first error releases the instance in its box, and sqr(-1) then still has to be worked out. */
  CHECK_STATUS(vandrelcalc_evaluate(kept, "1/0 + sqr(-1)", result, &size, NULL, NULL),
               VANDRELCALC_OK);
  CHECK_TEXT(result, "Error");
  /* The callback has already released the instance, so no destroy follows here. */
  CHECK(calc == NULL);
}

/* Destroys what it is given (the prepared expression first) from the error box, or from
 * kill(v), which returns v, at its release_at-th call. */
typedef struct {
  /* Both handles are set to NULL when they are destroyed, which tells the tests what was released
     and keeps EndScene from releasing it twice. */
  vandrelcalc_instance* calc;
  vandrelcalc_prepared* prepared;
  int release_calc;
  int release_prepared;
  /* Calls of kill so far, counted from 1 and compared with release_at. */
  int calls;
  int release_at;
  /* Counts error boxes. A box releases at once, whatever release_at says. */
  int boxes;
} Releaser;

/* Releases what the two flags ask for, the prepared expression before the instance. As the handles
   become NULL, running it again just passes NULL to the destroy functions. */
static void Release(Releaser* releaser) {
  if (releaser->release_prepared) {
    vandrelcalc_prepared_destroy(releaser->prepared);
    releaser->prepared = NULL;
  }
  if (releaser->release_calc) {
    vandrelcalc_destroy(releaser->calc);
    releaser->calc = NULL;
  }
}

static void ReleaseInBox(void* user, const char* caption, const char* text) {
  (void)caption;
  (void)text;
  Releaser* releaser = (Releaser*)user;
  ++releaser->boxes;
  Release(releaser);
}

/* Returns its argument unchanged, so an expression has the same value whether or not a release
   happens inside it. */
static vandrelcalc_host_outcome Kill(void* user, const double* a, size_t count, double* result) {
  Releaser* releaser = (Releaser*)user;
  (void)count;
  /* The test for equality makes the release happen at one call alone; later calls go past
     release_at and just return their value. */
  if (++releaser->calls == releaser->release_at) Release(releaser);
  *result = a[0];
  return VANDRELCALC_HOST_VALUE;
}

/* An instance with q = 1, x = 0 and kill, the releaser as its box, and a prepared text. */
static vandrelcalc_prepared* ReleaseScene(Releaser* releaser, const char* text, int release_calc,
                                          int release_prepared) {
  /* Clears the counters and handles first, so the settings below must come after it. The address
     of the releaser goes into the instance twice, as user pointer of kill and of the box, so the
     struct must stay where it is until EndScene. */
  memset(releaser, 0, sizeof *releaser);
  releaser->calc = NewInstance();
  releaser->release_calc = release_calc;
  releaser->release_prepared = release_prepared;
  /* The default is the first call of kill. A test that wants a later one changes this after
     ReleaseScene and before evaluating. */
  releaser->release_at = 1;
  CHECK_STATUS(vandrelcalc_set_variable(releaser->calc, "q", 1), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_set_variable(releaser->calc, "x", 0), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_define_function(releaser->calc, "kill", 1, 1, Kill, releaser),
               VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_set_error_box(releaser->calc, ReleaseInBox, releaser), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_prepare(releaser->calc, text, &releaser->prepared), VANDRELCALC_OK);
  /* The caller gets its own copy of the handle, because the one in the releaser may become NULL
     during the evaluation. */
  return releaser->prepared;
}

/* Releases whatever the run did not. Handles already released are NULL by now, which both destroy
   functions accept. */
static void EndScene(Releaser* releaser) {
  vandrelcalc_prepared_destroy(releaser->prepared);
  vandrelcalc_destroy(releaser->calc);
}

/* The prepared expression (and the instance) destroyed during its own evaluation, from
 * the box and from a host function: the evaluation finishes and answers as usual. */
static void TestReleasePreparedDuringItsRun(void) {
  int both;
  /* With 0 the prepared expression alone is released during its run, with 1 the instance goes as
     well. */
  for (both = 0; both <= 1; ++both) {
    Releaser releaser;
    char result[VANDRELCALC_RESULT_CAPACITY];
    size_t size = sizeof result;
    /* The box for 1/0 releases the expression while "+q" is still to be worked out. */
    vandrelcalc_prepared* prepared = ReleaseScene(&releaser, "1/0+q", both, 1);
    CHECK_STATUS(vandrelcalc_prepared_evaluate(prepared, result, &size, NULL, NULL),
                 VANDRELCALC_OK);
    CHECK_TEXT(result, "Error");
    CHECK(releaser.boxes == 1 && releaser.prepared == NULL);
    EndScene(&releaser);

    double numerical = -1;
    /* The release happens inside kill(1), so kill(2) and q are both worked out after it. The sum
       is 1 + 2 + 1 = 4, which shows that neither the host function nor the variable was lost. */
    prepared = ReleaseScene(&releaser, "kill(1)+kill(2)+q", both, 1);
    CHECK_STATUS(vandrelcalc_prepared_evaluate_number(prepared, &numerical), VANDRELCALC_OK);
    CHECK(numerical == 4 && releaser.calls == 2);
    /* The comparison with NULL gives 0 or 1, so it can be held against both directly: the instance
       is gone exactly when both is 1. */
    CHECK(releaser.prepared == NULL && (releaser.calc == NULL) == both);
    EndScene(&releaser);
  }
}

/* A bulk evaluation cut short fails: the points done as usual, NaN and -1 after them. */
static void TestBulkEvaluationCutShort(void) {
  /* The rows combine the two places to release from, box and host function, with the three choices
     of what to release. */
  static const struct {
    const char* text;
    int release_calc;
    int release_prepared;
    double second; /* the result of the second point, the last one done */
    /* The bulk flags differ from error numbers: 0 is a point without error, 1 a point with one and
       -1 a point not evaluated. So 1/x at 0 gives 1 here, while its error number is 5. */
    int second_error;
  } rows[] = {
      {"1/x+q", 1, 0, 0, 1},     {"1/x+q", 0, 1, 0, 1},     {"1/x+q", 1, 1, 0, 1},
      {"kill(x)+q", 1, 0, 1, 0}, {"kill(x)+q", 0, 1, 1, 0}, {"kill(x)+q", 1, 1, 1, 0},
  };
  /* The second point is 0, where 1/x+q has its error and opens the box. For kill(x)+q the same
     point gives 0 + 1 = 1. */
  const double xs[4] = {1, 0, 2, 4};
  size_t r;
  for (r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
    Releaser releaser;
    /* Start values that no expected result uses, so an entry that the call leaves unwritten is
       noticed, even after the point where it stopped. */
    double ys[4] = {-1, -1, -1, -1};
    int errors[4] = {7, 7, 7, 7};
    vandrelcalc_prepared* prepared =
        ReleaseScene(&releaser, rows[r].text, rows[r].release_calc, rows[r].release_prepared);
    /* Replaces the 1 set by ReleaseScene, so that kill releases at the second point. The 1/x rows
       don't use it, as the zero in xs decides when the box opens. */
    releaser.release_at = 2;
    CHECK_STATUS(vandrelcalc_prepared_evaluate_many(prepared, "x", xs, 4, ys, errors),
                 VANDRELCALC_FAILED_INVALID);
    /* The first point is complete in both forms: 1/1 + 1 and kill(1) + 1 are 2. */
    CHECK(ys[0] == 2 && errors[0] == 0);
    CHECK(ys[1] == rows[r].second && errors[1] == rows[r].second_error);
    CHECK(isnan(ys[2]) && isnan(ys[3]));
    CHECK(errors[2] == -1 && errors[3] == -1);
    /* Nothing may run for the third and fourth point: no further call of kill and no further box. */
    CHECK(releaser.calls <= 2 && releaser.boxes <= 1);
    EndScene(&releaser);
  }
  /* Without the errors array. */
  {
    Releaser releaser;
    double ys[3] = {-1, -1, -1};
    vandrelcalc_prepared* prepared = ReleaseScene(&releaser, "1/x+q", 1, 1);
    /* Starting at xs + 1 makes 0 the first point, so the release comes at once. That point still
       gets its result 0, and the other two become NaN. */
    CHECK_STATUS(vandrelcalc_prepared_evaluate_many(prepared, "x", xs + 1, 3, ys, NULL),
                 VANDRELCALC_FAILED_INVALID);
    CHECK(ys[0] == 0 && isnan(ys[1]) && isnan(ys[2]));
    EndScene(&releaser);
  }
}

/* A host function with all three outcomes: a value, a domain error for bounds in the wrong order,
   and a failure for a wrong count. The last is just a guard, since it is defined for exactly 3
   arguments. */
static vandrelcalc_host_outcome Clamp(void* user, const double* a, size_t count, double* result) {
  int* calls = (int*)user;
  /* Counted before the checks, so a call that ends in a domain error counts as well. */
  ++*calls;
  if (count != 3) return VANDRELCALC_HOST_FAILURE;
  if (a[1] > a[2]) return VANDRELCALC_HOST_DOMAIN_ERROR;
  *result = a[0] < a[1] ? a[1] : a[0] > a[2] ? a[2] : a[0];
  return VANDRELCALC_HOST_VALUE;
}

static void TestHostWords(void) {
  vandrelcalc_instance* calc = NewInstance();
  int calls = 0;
  CHECK_STATUS(vandrelcalc_define_function(calc, "clamp", 3, 3, Clamp, &calls), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_define_constant(calc, "limit", 2.5), VANDRELCALC_OK);
  /* The name of a built-in function can't be redefined as a constant. */
  CHECK_STATUS(vandrelcalc_define_constant(calc, "sin", 1), VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(vandrelcalc_define_function(calc, "f", 1, 1, NULL, NULL), VANDRELCALC_NULL_ARGUMENT);
  /* The upper bound is the host constant, so clamp(7, 0, 2.5) returns 2.5. */
  CHECK_TEXT(Evaluate(calc, "clamp(7, 0, limit)").result, "2.5");
  /* The lower bound 3 lies above the upper bound 0. Clamp answers with a domain error, which the
     expression reports as error 5. */
  CHECK_TEXT(Evaluate(calc, "clamp(7, 3, 0)").result, "Error");
  CHECK(vandrelcalc_error_number(calc) == 5);
  CHECK_TEXT(Evaluate(calc, "clamp(7)").result, "Error"); /* outside its count: not called */
  /* The two calls with three arguments reached Clamp, the domain error included; the one with a
     single argument did not. */
  CHECK(calls == 2);
  CHECK_STATUS(vandrelcalc_undefine(calc, "limit"), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_undefine(calc, "limit"), VANDRELCALC_FAILED_INVALID);
  /* Once undefined, the name is an ordinary unknown name again and evaluates to 0. */
  CHECK_TEXT(Evaluate(calc, "limit").result, "0");
  vandrelcalc_destroy(calc);
}

/* One call defines the sixteen; a variable of one of their names refuses all of them. */
static void TestExtraFunctions(void) {
  vandrelcalc_instance* calc = NewInstance();
  CHECK_TEXT(Evaluate(calc, "round(2.5)").result, "Error"); /* not there by default */
  CHECK_STATUS(vandrelcalc_set_extra_functions(calc, 1), VANDRELCALC_OK);
  /* The parts are -3, 1024 and 3. The sum 1024 depends on round taking halves away from zero;
     rounding -2.5 to -2 would give 1025. */
  CHECK_TEXT(Evaluate(calc, "round(-2.5) + pow(2, 10) + log10(1000)").result, "1024");
  /* Two kinds of error: asin(2) lies outside the domain and gives 5, while sinh(1000) is too large
     for a double and gives 6. */
  CHECK_TEXT(Evaluate(calc, "asin(2)").result, "Error");
  CHECK(vandrelcalc_error_number(calc) == 5);
  CHECK_TEXT(Evaluate(calc, "sinh(1000)").result, "Error");
  CHECK(vandrelcalc_error_number(calc) == 6);
  CHECK_STATUS(vandrelcalc_set_extra_functions(calc, 0), VANDRELCALC_OK);
  /* Possible because the extras have just been turned off: hypot is now a free name and becomes a
     variable. */
  CHECK_TEXT(Evaluate(calc, "hypot = 5").result, "5");
  CHECK_STATUS(vandrelcalc_set_extra_functions(calc, 1), VANDRELCALC_FAILED_INVALID);
  /* floor itself was free, yet it must still be unknown, because the clash over hypot refused the
     whole set. */
  CHECK_TEXT(Evaluate(calc, "floor(2.5)").result, "Error"); /* none was defined */
  CHECK_STATUS(vandrelcalc_set_extra_functions(NULL, 1), VANDRELCALC_NULL_ARGUMENT);
  vandrelcalc_destroy(calc);
}

/* Exchanges numbers with the instance directly, without going through text, and compares the raw
   result with the displayed one. */
static void TestHostValues(void) {
  vandrelcalc_instance* calc = NewInstance();
  double value = -1;
  int exists = -1;
  /* Names are trimmed and their case is ignored, so " Rate " is found again as rate and can be
     used as rate in an expression. */
  CHECK_STATUS(vandrelcalc_set_variable(calc, " Rate ", 0.1), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_get_variable_number(calc, "rate", &value, &exists), VANDRELCALC_OK);
  CHECK(exists == 1 && value == 0.1);
  /* A missing variable is reported through exists, not through the status, and value is set to 0
     over the 0.1 read before. */
  CHECK_STATUS(vandrelcalc_get_variable_number(calc, "none", &value, &exists), VANDRELCALC_OK);
  CHECK(exists == 0 && value == 0);
  CHECK_STATUS(vandrelcalc_set_variable(calc, "pi", 3), VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(vandrelcalc_set_variable(calc, "\xff", 3), VANDRELCALC_BAD_UTF8);
  CHECK_STATUS(vandrelcalc_set_variable(calc, NULL, 3), VANDRELCALC_NULL_ARGUMENT);
  CHECK_TEXT(Evaluate(calc, "rate*3").result, "0.3");
  /* In doubles 0.1 * 3 is 0.30000000000000004. The text shows 0.3, while the raw result has to
     equal the unrounded product exactly. */
  CHECK(vandrelcalc_raw_result(calc) == 0.1 * 3);
  CHECK_TEXT(Evaluate(calc, "' note").result, "VandrelCalc Note Line");
  /* A note line has no number, and here that is NaN. vandrelcalc_numerical_result gives 0 for the
     same kind of line, as the last row in TestResults shows. */
  CHECK(isnan(vandrelcalc_raw_result(calc)));
  CHECK(isnan(vandrelcalc_raw_result(NULL)));
  vandrelcalc_destroy(calc);
}

static void TestPreparedExpressions(void) {
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_prepared* prepared = NULL;
  /* x doesn't exist yet, and that is no obstacle: its value is looked up at evaluation. The text
     is also normalised, so the full-width digit and the note come back as "1/x ". */
  CHECK_STATUS(vandrelcalc_prepare(calc, "１/x ' one over x", &prepared), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_set_variable(calc, "x", 4), VANDRELCALC_OK);
  char result[VANDRELCALC_RESULT_CAPACITY];
  size_t result_size = sizeof result;
  char exp[64];
  size_t exp_size = sizeof exp;
  CHECK_STATUS(vandrelcalc_prepared_evaluate(prepared, result, &result_size, exp, &exp_size),
               VANDRELCALC_OK);
  CHECK_TEXT(result, "0.25");
  CHECK_TEXT(exp, "1/x ");
  double numerical = 0;
  CHECK_STATUS(vandrelcalc_prepared_evaluate_number(prepared, &numerical), VANDRELCALC_OK);
  CHECK(numerical == 0.25);

  /* The middle point divides by zero. It gets the result 0 and the flag 1, and the points after it
     are still evaluated. */
  const double xs[3] = {2, 0, -4};
  double ys[3] = {0, 0, 0};
  int errors[3] = {-1, -1, -1};
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many(prepared, "x", xs, 3, ys, errors),
               VANDRELCALC_OK);
  CHECK(ys[0] == 0.5 && ys[1] == 0 && ys[2] == -0.25);
  CHECK(errors[0] == 0 && errors[1] == 1 && errors[2] == 0);
  /* A built-in name can't be the variable that runs over the points. */
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many(prepared, "sin", xs, 3, ys, NULL),
               VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many(prepared, "x", NULL, 3, ys, NULL),
               VANDRELCALC_NULL_ARGUMENT);

  /* Several variables at once, one of them a single value for every point. */
  {
    vandrelcalc_prepared* sum = NULL;
    CHECK_STATUS(vandrelcalc_prepare(calc, "x*y+z", &sum), VANDRELCALC_OK);
    const double zs[1] = {100};
    const double ws[2] = {1, 2};
    /* A column holds either one value for each point or a single value for all of them, so the
       lengths 3, 3 and 1 are valid for three points. */
    vandrelcalc_column columns[3] = {{"x", xs, 3}, {"y", xs, 3}, {"z", zs, 1}};
    CHECK_STATUS(vandrelcalc_prepared_evaluate_columns(sum, columns, 3, 3, ys, errors),
                 VANDRELCALC_OK);
    /* The values come from 2*2+100, 0*0+100 and -4*-4+100. */
    CHECK(ys[0] == 104 && ys[1] == 100 && ys[2] == 116);
    CHECK(errors[0] == 0 && errors[1] == 0 && errors[2] == 0);
    columns[2].values = ws;
    /* Two values are neither one nor three, so the call is refused. ys[0] still being 104 shows
       that no point was written. */
    columns[2].length = 2;
    CHECK_STATUS(vandrelcalc_prepared_evaluate_columns(sum, columns, 3, 3, ys, NULL),
                 VANDRELCALC_FAILED_INVALID);
    CHECK(ys[0] == 104);
    columns[2].name_utf8 = NULL;
    CHECK_STATUS(vandrelcalc_prepared_evaluate_columns(sum, columns, 3, 3, ys, NULL),
                 VANDRELCALC_NULL_ARGUMENT);
    vandrelcalc_prepared_destroy(sum);
  }

  /* The prepared expression outlives its instance: its evaluations fail, safely. */
  vandrelcalc_destroy(calc);
  /* Set to the full capacity again, since the earlier evaluation stored its needed size here. */
  result_size = sizeof result;
  CHECK_STATUS(vandrelcalc_prepared_evaluate(prepared, result, &result_size, NULL, NULL),
               VANDRELCALC_FAILED_INVALID);
  CHECK_TEXT(result, "");
  CHECK_STATUS(vandrelcalc_prepared_evaluate_number(prepared, &numerical),
               VANDRELCALC_FAILED_INVALID);
  vandrelcalc_prepared_destroy(prepared);
  vandrelcalc_prepared_destroy(NULL);
  CHECK_STATUS(vandrelcalc_prepare(NULL, "1", &prepared), VANDRELCALC_NULL_ARGUMENT);
  /* prepared still held the handle destroyed above. The failed call must replace it by NULL, so
     that no old handle is left in the caller's variable. */
  CHECK(prepared == NULL);
}

/* A host function that tries to set a bound variable of its own instance. */
typedef struct {
  /* The handle travels through the user pointer, as the host function receives nothing else but
     its arguments. */
  vandrelcalc_bound* bound;
  vandrelcalc_status status;
} SetInside;

static vandrelcalc_host_outcome SetBoundInside(void* user, const double* arguments, size_t count,
                                               double* result) {
  SetInside* inside = (SetInside*)user;
  (void)count;
  /* Tries to change x to 100 while the evaluation that reads it is running, and keeps the status
     for the test. */
  inside->status = vandrelcalc_bound_set(inside->bound, 100);
  *result = arguments[0];
  return VANDRELCALC_HOST_VALUE;
}

static void TestBoundVariables(void) {
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_bound* x = NULL;
  vandrelcalc_prepared* prepared = NULL;
  /* The binding finds x under " X ", so it reaches the same variable that the prepared x*x reads. */
  CHECK_STATUS(vandrelcalc_bind(calc, " X ", &x), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_prepare(calc, "x*x", &prepared), VANDRELCALC_OK);
  double numerical = 0;
  double sum = 0;
  /* Sets the variable through the handle and evaluates again without preparing anew. 1 + 4 + 9
     gives 14, so each set was seen by the next evaluation. */
  for (int k = 1; k <= 3; ++k) {
    CHECK_STATUS(vandrelcalc_bound_set(x, k), VANDRELCALC_OK);
    CHECK_STATUS(vandrelcalc_prepared_evaluate_number(prepared, &numerical), VANDRELCALC_OK);
    sum += numerical;
  }
  CHECK(sum == 14);
  double value = -1;
  int exists = -1;
  CHECK_STATUS(vandrelcalc_bound_get(x, &value, &exists), VANDRELCALC_OK);
  CHECK(exists == 1 && value == 3);

  /* Refused inside an evaluation of its instance; nothing changed. */
  SetInside inside = {x, VANDRELCALC_OK};
  CHECK_STATUS(vandrelcalc_define_function(calc, "probe", 1, 1, SetBoundInside, &inside),
               VANDRELCALC_OK);
  CHECK_TEXT(Evaluate(calc, "probe(x)").result, "3");
  /* The field starts as VANDRELCALC_OK, so this check would also fail if probe had not been called
     at all. */
  CHECK_STATUS(inside.status, VANDRELCALC_FAILED_INVALID);

  /* Cleared: nothing to read until the next set creates it again. */
  CHECK_STATUS(vandrelcalc_clear_var_list(calc), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_bound_get(x, &value, &exists), VANDRELCALC_OK);
  CHECK(exists == 0 && value == 0);
  /* The handle survives clearing: this set creates x again, and expressions can read it by name. */
  CHECK_STATUS(vandrelcalc_bound_set(x, -2), VANDRELCALC_OK);
  CHECK_TEXT(Evaluate(calc, "x").result, "-2");

  /* Starts as a valid handle, so that the NULL after the refused call is visible. probe is a
     function's name by now and can't be bound. */
  vandrelcalc_bound* refused = x;
  CHECK_STATUS(vandrelcalc_bind(calc, "probe", &refused), VANDRELCALC_FAILED_INVALID);
  CHECK(refused == NULL);
  CHECK_STATUS(vandrelcalc_bind(calc, "\xff", &refused), VANDRELCALC_BAD_UTF8);
  CHECK_STATUS(vandrelcalc_bind(NULL, "x", &refused), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_bound_set(NULL, 1), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_bound_get(x, NULL, &exists), VANDRELCALC_NULL_ARGUMENT);

  /* The handle outlives its instance: its calls fail, safely. */
  vandrelcalc_prepared_destroy(prepared);
  vandrelcalc_destroy(calc);
  CHECK_STATUS(vandrelcalc_bound_set(x, 1), VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(vandrelcalc_bound_get(x, &value, &exists), VANDRELCALC_FAILED_INVALID);
  /* The handle belongs to the caller and must be released even though its instance is gone. */
  vandrelcalc_bound_destroy(x);
  vandrelcalc_bound_destroy(NULL);
}

static void TestPreparedInputs(void) {
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_prepared* prepared = NULL;
  /* The order of this array is the order in which values are passed later. Names come back in
     canonical form, " X " as "x". */
  const char* const names[] = {" X ", "y"};
  CHECK_STATUS(vandrelcalc_prepare_with_inputs(calc, "x*10 + y", names, 2, &prepared),
               VANDRELCALC_OK);
  CHECK(vandrelcalc_prepared_input_count(prepared) == 2);
  CHECK_TEXT(vandrelcalc_prepared_input_at(prepared, 0), "x");
  CHECK_TEXT(vandrelcalc_prepared_input_at(prepared, 1), "y");
  CHECK(vandrelcalc_prepared_input_at(prepared, 2) == NULL);
  /* Non-empty from the start, so the empty text checked below must have been written by the
     lookup. */
  char value[32] = "unchanged";
  size_t size = sizeof value;
  CHECK_STATUS(vandrelcalc_get_variable_value(calc, "x", value, &size), VANDRELCALC_OK);
  CHECK_TEXT(value, ""); /* Prepare created no variable */

  const double values[][2] = {{1, 2}, {3, 4}, {5, 0}};
  double numerical = -1;
  for (int k = 0; k < 3; ++k) {
    /* Each row supplies x and then y: 1*10+2 = 12, 3*10+4 = 34 and 5*10+0 = 50. */
    CHECK_STATUS(vandrelcalc_prepared_evaluate_with_inputs(prepared, values[k], 2, &numerical),
                 VANDRELCALC_OK);
    CHECK(numerical == values[k][0] * 10 + values[k][1]);
  }
  /* A count that is not the inputs' changes nothing. */
  CHECK_STATUS(vandrelcalc_prepared_evaluate_with_inputs(prepared, values[0], 1, &numerical),
               VANDRELCALC_FAILED_INVALID);
  /* The inputs are left behind as variables. x is 5 from the last accepted row; the refused call
     would have made it 1. */
  CHECK_TEXT(Evaluate(calc, "x").result, "5");

  vandrelcalc_prepared* refused = prepared;
  /* Both spell the same variable, because case is ignored, and an input may be named once. */
  const char* const twice[] = {"x", "X"};
  CHECK_STATUS(vandrelcalc_prepare_with_inputs(calc, "x", twice, 2, &refused),
               VANDRELCALC_FAILED_INVALID);
  CHECK(refused == NULL);
  const char* const word[] = {"sin"};
  CHECK_STATUS(vandrelcalc_prepare_with_inputs(calc, "x", word, 1, &refused),
               VANDRELCALC_FAILED_INVALID);
  const char* const malformed[] = {"\xff"};
  CHECK_STATUS(vandrelcalc_prepare_with_inputs(calc, "x", malformed, 1, &refused),
               VANDRELCALC_BAD_UTF8);
  CHECK_STATUS(vandrelcalc_prepare_with_inputs(calc, "x", NULL, 1, &refused),
               VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_prepared_evaluate_with_inputs(prepared, NULL, 2, &numerical),
               VANDRELCALC_NULL_ARGUMENT);

  vandrelcalc_destroy(calc);
  CHECK_STATUS(vandrelcalc_prepared_evaluate_with_inputs(prepared, values[0], 2, &numerical),
               VANDRELCALC_FAILED_INVALID);
  vandrelcalc_prepared_destroy(prepared);
  CHECK(vandrelcalc_prepared_input_count(NULL) == 0);
}

/* The item as vandrelcalc_error_item_at() gives it. */
static vandrelcalc_error_item ErrorItem(const vandrelcalc_instance* calc, size_t index) {
  vandrelcalc_error_item item;
  /* Fills the item with a pattern first, so that a field the call doesn't set holds an odd value
     and fails the comparison in CheckItem. */
  memset(&item, 0xFF, sizeof item);
  CHECK_STATUS(vandrelcalc_error_item_at(calc, index, &item), VANDRELCALC_OK);
  return item;
}

/* Compares one item with its number and both spans. Starts are inclusive and ends exclusive, each
   counted in the text as the host wrote it, before full-width characters are normalised. */
static void CheckItem(vandrelcalc_error_item item, int number, size_t start_utf8, size_t end_utf8,
                      size_t start_utf16, size_t end_utf16) {
  CHECK(item.number == number);
  CHECK(item.start_utf8 == start_utf8 && item.end_utf8 == end_utf8);
  CHECK(item.start_utf16 == start_utf16 && item.end_utf16 == end_utf16);
}

static void TestDiagnostic(void) {
  vandrelcalc_instance* calc = NewInstance();
  size_t count = 99;
  /* Full-width characters: three bytes each in UTF-8, one unit in UTF-16. */
  Evaluate(calc, "１＋ｘ＄");
  CHECK_STATUS(vandrelcalc_error_count(calc, &count), VANDRELCALC_OK);
  CHECK(count == 1);
  /* The span covers the third and fourth character together: bytes 6 to 12 at three bytes each,
     units 2 to 4 at one each. */
  CheckItem(ErrorItem(calc, 0), 8, 6, 12, 2, 4);
  /* Two errors: the first is the one shown, the last the one ErrorNumber reads. */
  Evaluate(calc, "2ex");
  CHECK_STATUS(vandrelcalc_error_count(calc, &count), VANDRELCALC_OK);
  CHECK(count == 2);
  CheckItem(ErrorItem(calc, 0), 5, 0, 3, 0, 3);
  CheckItem(ErrorItem(calc, 1), 4, 0, 3, 0, 3);
  CHECK(vandrelcalc_error_number(calc) == 4);
  vandrelcalc_error_item beyond;
  /* The index counts from 0, so with two items the index 2 is already out of range. */
  CHECK_STATUS(vandrelcalc_error_item_at(calc, 2, &beyond), VANDRELCALC_FAILED_INVALID);
  /* An evaluation without errors empties the list, so the item that was at index 0 is gone. */
  Evaluate(calc, "1+1");
  CHECK_STATUS(vandrelcalc_error_count(calc, &count), VANDRELCALC_OK);
  CHECK(count == 0);
  CHECK_STATUS(vandrelcalc_error_item_at(calc, 0, &beyond), VANDRELCALC_FAILED_INVALID);

  /* A prepared evaluation: the same items. */
  vandrelcalc_prepared* prepared = NULL;
  CHECK_STATUS(vandrelcalc_prepare(calc, "ｙ + 2 mod 0", &prepared), VANDRELCALC_OK);
  double numerical = 1;
  CHECK_STATUS(vandrelcalc_prepared_evaluate_number(prepared, &numerical), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_error_count(calc, &count), VANDRELCALC_OK);
  CHECK(count == 1);
  /* The full-width letter takes three bytes, so mod starts at byte 8 but at unit 6. The span marks
     the operator, not the zero that causes the error. */
  CheckItem(ErrorItem(calc, 0), 5, 8, 11, 6, 9);
  vandrelcalc_prepared_destroy(prepared);
  /* The items are kept by the instance, so they outlive the prepared expression that produced
     them. */
  CheckItem(ErrorItem(calc, 0), 5, 8, 11, 6, 9);

  /* Each item's hint, in both forms; the empty text where there is none. */
  Evaluate(calc, "sqr(-1) + 1/0");
  char hint[96];
  size_t hint_size = sizeof hint;
  /* Item 0 belongs to sqr(-1), which has no hint: status OK and an empty text. Item 1 belongs to
     1/0 and has one. */
  CHECK_STATUS(vandrelcalc_error_hint(calc, 0, hint, &hint_size), VANDRELCALC_OK);
  CHECK_TEXT(hint, "");
  CHECK(hint_size == 1);
  char* owned = NULL;
  CHECK_STATUS(vandrelcalc_error_hint_alloc(calc, 1, &owned), VANDRELCALC_OK);
  CHECK_TEXT(owned, "division by zero");
  vandrelcalc_free(owned);
  /* Points owned at a local array so that the NULL after the refused call can be seen. It must not
     be released while it points there. */
  owned = (char*)hint;
  CHECK_STATUS(vandrelcalc_error_hint_alloc(calc, 2, &owned), VANDRELCALC_FAILED_INVALID);
  CHECK(owned == NULL);
  /* The host's own spelling of the name, in UTF-8. */
  Evaluate(calc, "ｆｌｏｏｒ(2)");
  /* The earlier hint was empty and left a 1 here, so the capacity has to be restored. */
  hint_size = sizeof hint;
  CHECK_STATUS(vandrelcalc_error_hint(calc, 0, hint, &hint_size), VANDRELCALC_OK);
  CHECK_TEXT(hint,
             "ｆｌｏｏｒ is not a function; did you mean int? (floor comes with the opt-in extras)");
  char small[8];
  size_t small_size = sizeof small;
  CHECK_STATUS(vandrelcalc_error_hint(calc, 0, small, &small_size), VANDRELCALC_BUFFER_TOO_SMALL);
  /* Even when the text is cut, the size reported is the one needed for the whole hint and its NUL. */
  CHECK(small_size == strlen(hint) + 1);
  CHECK_STATUS(vandrelcalc_error_hint(calc, 1, small, &small_size), VANDRELCALC_FAILED_INVALID);
  CHECK(owned == NULL);
  CHECK_STATUS(vandrelcalc_error_hint_alloc(NULL, 0, &owned), VANDRELCALC_NULL_ARGUMENT);

  CHECK_TEXT(vandrelcalc_error_message(1, VANDRELCALC_ENGLISH), "parentheses do not balance");
  CHECK_TEXT(vandrelcalc_error_message(1, VANDRELCALC_CHINESE), "括号不配对! ");
  /* Numbers and languages outside the known ones give NULL instead of a text, so a caller has to
     test before printing. */
  CHECK(vandrelcalc_error_message(10, VANDRELCALC_ENGLISH) == NULL);
  CHECK(vandrelcalc_error_message(-1, VANDRELCALC_CHINESE) == NULL);
  CHECK(vandrelcalc_error_message(0, (vandrelcalc_language)7) == NULL);
  /* Counting the errors of NULL is not refused: it succeeds with 0. A NULL output pointer is
     refused, as there is nowhere to put the count. */
  CHECK_STATUS(vandrelcalc_error_count(NULL, &count), VANDRELCALC_OK);
  CHECK(count == 0);
  CHECK_STATUS(vandrelcalc_error_count(calc, NULL), VANDRELCALC_NULL_ARGUMENT);
  vandrelcalc_destroy(calc);
}

/* The names a formula uses: canonical names per kind, UTF-8 spans, errors of reading, and
 * an instance left as it was. */
static void TestNames(void) {
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_names* names = (vandrelcalc_names*)&failures; /* set to NULL by the call */
  /* One formula with a name of each kind. Names come back lower-case and half-width, and a
     repeated one is listed once, so Rnd and rnd make a single function entry. */
  CHECK_STATUS(vandrelcalc_names_of(calc, "ａ = Rnd(b) + rnd(1) * PI", &names), VANDRELCALC_OK);
  CHECK(vandrelcalc_names_count(names, VANDRELCALC_NAMES_READ) == 1);
  CHECK_TEXT(vandrelcalc_names_at(names, VANDRELCALC_NAMES_READ, 0), "b");
  CHECK_TEXT(vandrelcalc_names_at(names, VANDRELCALC_NAMES_ASSIGNED, 0), "a");
  CHECK(vandrelcalc_names_count(names, VANDRELCALC_NAMES_FUNCTION) == 1);
  CHECK_TEXT(vandrelcalc_names_at(names, VANDRELCALC_NAMES_FUNCTION, 0), "rnd");
  CHECK_TEXT(vandrelcalc_names_at(names, VANDRELCALC_NAMES_CONSTANT, 0), "pi");
  CHECK(vandrelcalc_names_at(names, VANDRELCALC_NAMES_READ, 1) == NULL);
  /* A kind outside the enumeration is treated like an empty list: no name, and a count of 0. */
  CHECK(vandrelcalc_names_at(names, (vandrelcalc_name_kind)9, 0) == NULL);
  CHECK(vandrelcalc_names_count(names, (vandrelcalc_name_kind)9) == 0);
  vandrelcalc_name_span span;
  /* "ａ" takes three bytes and one UTF-16 unit: "b" starts at byte 10, unit 8. */
  CHECK_STATUS(vandrelcalc_names_span(names, VANDRELCALC_NAMES_READ, 0, &span), VANDRELCALC_OK);
  CHECK(span.start_utf8 == 10 && span.end_utf8 == 11);
  CHECK(span.start_utf16 == 8 && span.end_utf16 == 9);
  CHECK_STATUS(vandrelcalc_names_span(names, VANDRELCALC_NAMES_ASSIGNED, 0, &span), VANDRELCALC_OK);
  CHECK(span.start_utf8 == 0 && span.end_utf8 == 3);
  CHECK_STATUS(vandrelcalc_names_span(names, VANDRELCALC_NAMES_READ, 1, &span),
               VANDRELCALC_FAILED_INVALID);
  CHECK(vandrelcalc_names_error_count(names) == 0);
  vandrelcalc_names_destroy(names);
  double value = 1;
  int exists = 1;
  /* Asking for the names evaluates nothing, so b has not been created as a variable. */
  CHECK_STATUS(vandrelcalc_get_variable_number(calc, "b", &value, &exists), VANDRELCALC_OK);
  CHECK(exists == 0);

  /* A refusal of the rewriting: no names, its error with its span. */
  CHECK_STATUS(vandrelcalc_names_of(calc, "x + pi = 3", &names), VANDRELCALC_OK);
  CHECK(vandrelcalc_names_count(names, VANDRELCALC_NAMES_READ) == 0);
  CHECK(vandrelcalc_names_error_count(names) == 1);
  vandrelcalc_error_item item;
  CHECK_STATUS(vandrelcalc_names_error_at(names, 0, &item), VANDRELCALC_OK);
  /* Assigning to the constant pi is error 7, and the span from 4 to 6 marks pi. x isn't reported
     as read either, although it comes first in the text. */
  CHECK(item.number == 7 && item.start_utf8 == 4 && item.end_utf8 == 6);
  CHECK_STATUS(vandrelcalc_names_error_at(names, 1, &item), VANDRELCALC_FAILED_INVALID);
  vandrelcalc_names_destroy(names);

  vandrelcalc_prepared* prepared = NULL;
  CHECK_STATUS(vandrelcalc_prepare(calc, "k * x", &prepared), VANDRELCALC_OK);
  /* k becomes a constant after the expression was prepared. The names are sorted by what is
     defined when they are asked for, so k is expected among the constants and not among the
     variables read. */
  CHECK_STATUS(vandrelcalc_define_constant(calc, "k", 2), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_prepared_names(prepared, &names), VANDRELCALC_OK);
  CHECK_TEXT(vandrelcalc_names_at(names, VANDRELCALC_NAMES_CONSTANT, 0), "k");
  CHECK_TEXT(vandrelcalc_names_at(names, VANDRELCALC_NAMES_READ, 0), "x");
  vandrelcalc_names_destroy(names);

  CHECK_STATUS(vandrelcalc_names_of(calc, "\xff", &names), VANDRELCALC_BAD_UTF8);
  CHECK(names == NULL);
  CHECK_STATUS(vandrelcalc_names_of(NULL, "a", &names), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_names_of(calc, "a", NULL), VANDRELCALC_NULL_ARGUMENT);
  vandrelcalc_destroy(calc);
  /* Sorting names needs the instance, so a prepared expression can't answer once its instance is
     destroyed, and the output is set to NULL. */
  CHECK_STATUS(vandrelcalc_prepared_names(prepared, &names), VANDRELCALC_FAILED_INVALID);
  CHECK(names == NULL);
  vandrelcalc_prepared_destroy(prepared);
  CHECK(vandrelcalc_names_count(NULL, VANDRELCALC_NAMES_READ) == 0);
  CHECK(vandrelcalc_names_error_count(NULL) == 0);
  vandrelcalc_names_destroy(NULL);
}

/* now() of no item (arguments may be NULL then); records the count it was called with. */
static vandrelcalc_host_outcome Now(void* user, const double* a, size_t count, double* result) {
  (void)a;
  *(size_t*)user = count;
  *result = 42;
  return VANDRELCALC_HOST_VALUE;
}

/* Turns strict names on from inside an evaluation: refused. */
typedef struct {
  /* Carries the instance into the host function and the status of the attempt back out. */
  vandrelcalc_instance* calc;
  vandrelcalc_status status;
} StrictSwitch;

static vandrelcalc_host_outcome TurnStrict(void* user, const double* a, size_t count,
                                           double* result) {
  StrictSwitch* turn = (StrictSwitch*)user;
  (void)a;
  (void)count;
  /* Tries to change the setting in the middle of an evaluation. The status is checked afterwards,
     when turn() has returned its value as usual. */
  turn->status = vandrelcalc_set_strict_names(turn->calc, 1);
  *result = 1;
  return VANDRELCALC_HOST_VALUE;
}

static void TestNoArgumentFunctions(void) {
  vandrelcalc_instance* calc = NewInstance();
  size_t count = 99;
  /* Defined for 0 to 1 arguments, so both now() and now(5) are valid. The count that Now records
     tells the two apart. */
  CHECK_STATUS(vandrelcalc_define_function(calc, "now", 0, 1, Now, &count), VANDRELCALC_OK);
  CHECK_TEXT(Evaluate(calc, "now() + 1").result, "43");
  CHECK(count == 0);
  CHECK_TEXT(Evaluate(calc, "now(5)").result, "42");
  CHECK(count == 1);
  CHECK_TEXT(Evaluate(calc, "sin()").result, "Error"); /* built-ins refuse "()" as before */
  /* This error has the number 0, so testing error_number for non-zero would miss it. */
  CHECK(vandrelcalc_error_number(calc) == 0);
  vandrelcalc_prepared* prepared = NULL;
  CHECK_STATUS(vandrelcalc_prepare(calc, "2*now()", &prepared), VANDRELCALC_OK);
  double numerical = 0;
  /* Set to a value Now can't be called with, so that the 0 below has to come from the prepared
     evaluation. */
  count = 99;
  CHECK_STATUS(vandrelcalc_prepared_evaluate_number(prepared, &numerical), VANDRELCALC_OK);
  CHECK(numerical == 84 && count == 0);
  vandrelcalc_prepared_destroy(prepared);
  vandrelcalc_destroy(calc);
}

static void TestStrictNames(void) {
  vandrelcalc_instance* calc = NewInstance();
  CHECK(vandrelcalc_strict_names(calc) == 0);
  CHECK(vandrelcalc_strict_names(NULL) == 0);
  CHECK_STATUS(vandrelcalc_set_strict_names(NULL, 1), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_set_strict_names(calc, 1), VANDRELCALC_OK);
  CHECK(vandrelcalc_strict_names(calc) == 1);
  /* The variable that the misspelt raduis in the next expression was meant to be. */
  CHECK_STATUS(vandrelcalc_set_variable(calc, "radius", 2), VANDRELCALC_OK);
  CHECK_TEXT(Evaluate(calc, "3.14*raduis^2").result, "Error");
  CHECK(vandrelcalc_error_number(calc) == 4);
  /* "3.14*" takes 5 characters, so the name spans 5 to 11, the same in bytes and units because the
     text is plain ASCII. */
  CheckItem(ErrorItem(calc, 0), 4, 5, 11, 5, 11);
  char hint[64];
  size_t hint_size = sizeof hint;
  CHECK_STATUS(vandrelcalc_error_hint(calc, 0, hint, &hint_size), VANDRELCALC_OK);
  CHECK_TEXT(hint, "raduis is not defined");
  CHECK_TEXT(vandrelcalc_error_message(4, VANDRELCALC_ENGLISH), "a name that was never defined");
  double value = 1;
  int exists = 1;
  /* The refused name must not have been created as a side effect of reading it. */
  CHECK_STATUS(vandrelcalc_get_variable_number(calc, "raduis", &value, &exists), VANDRELCALC_OK);
  CHECK(exists == 0);
  /* The target of an assignment may be new even with strict names on; area was not defined before.
     3.14 * 4 gives 12.56. */
  CHECK_TEXT(Evaluate(calc, "area = 3.14*radius^2").result, "12.56");
  CHECK_STATUS(vandrelcalc_set_strict_names(calc, 0), VANDRELCALC_OK);
  CHECK_TEXT(Evaluate(calc, "raduis").result, "0"); /* off: a new variable, as always */
  StrictSwitch turn = {calc, VANDRELCALC_OK};
  CHECK_STATUS(vandrelcalc_define_function(calc, "turn", 0, 0, TurnStrict, &turn), VANDRELCALC_OK);
  CHECK_TEXT(Evaluate(calc, "turn()").result, "1");
  CHECK_STATUS(turn.status, VANDRELCALC_FAILED_INVALID);
  /* The refused attempt must have left the setting off. */
  CHECK(vandrelcalc_strict_names(calc) == 0);
  vandrelcalc_destroy(calc);
}

static void CountBox(void* user, const char* caption, const char* text) {
  (void)caption;
  (void)text;
  /* Counts boxes in the int behind the user pointer. The increment applies to that int, not to the
     pointer. */
  ++*(int*)user;
}

/* A clone keeps working, box included, after its original is destroyed; the bulk forms over
 * threads give the one-thread results and flags. */
static void TestThreadCopies(void) {
  enum { POINTS = 5000 };
  /* Static because the arrays together take about 160 KB with the usual 8-byte double and 4-byte
     int, which is a lot for a stack. */
  static double xs[POINTS], one[POINTS], many[POINTS];
  static int one_errors[POINTS], many_errors[POINTS];
  int boxes = 0;
  vandrelcalc_instance* calc = NewInstance();
  CHECK_STATUS(vandrelcalc_set_variable(calc, "a", 2), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_set_error_box(calc, CountBox, &boxes), VANDRELCALC_OK);
  vandrelcalc_prepared* prepared = NULL;
  CHECK_STATUS(vandrelcalc_prepare(calc, "1/x + a", &prepared), VANDRELCALC_OK);
  /* Each run of ten points holds one 0, at the place 7; the others go from -4.5 to 4.5 in whole
     steps and so miss 0. That makes 500 errors among 5000 points. */
  for (int i = 0; i < POINTS; ++i) xs[i] = i % 10 == 7 ? 0 : (i % 10) - 4.5;
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many(prepared, "x", xs, POINTS, one, one_errors),
               VANDRELCALC_OK);
  /* In a bulk evaluation each point with an error shows its own box, 500 in all. */
  CHECK(boxes == POINTS / 10);
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many_parallel(prepared, "x", xs, POINTS, many,
                                                           many_errors, 4),
               VANDRELCALC_OK);
  /* The parallel form must show as many boxes as the plain one, so the total doubles to 1000. */
  CHECK(boxes == 2 * (POINTS / 10));
  /* Compares bytes instead of values, so the parallel results have to be identical to the last
     bit. */
  CHECK(memcmp(one, many, sizeof one) == 0);
  CHECK(memcmp(one_errors, many_errors, sizeof one_errors) == 0);
  /* Over columns: x changing, a one value for every point (a as it was, for the clone). */
  const double two = 2;
  const vandrelcalc_column columns[2] = {{"x", xs, POINTS}, {"a", &two, 1}};
  CHECK_STATUS(vandrelcalc_prepared_evaluate_columns(prepared, columns, 2, POINTS, one, one_errors),
               VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_prepared_evaluate_columns_parallel(prepared, columns, 2, POINTS, many,
                                                              many_errors, 4),
               VANDRELCALC_OK);
  /* The two column runs add 500 boxes each, which makes 2000 since the start. */
  CHECK(boxes == 4 * (POINTS / 10));
  /* xs[1] is 1 - 4.5 = -3.5, so the result is 1/-3.5 + 2. */
  CHECK(one[1] == 1 / -3.5 + 2);
  CHECK(memcmp(one, many, sizeof one) == 0);
  CHECK(memcmp(one_errors, many_errors, sizeof one_errors) == 0);
  /* The x column holds one value more than the number of points, and a length has to match that
     number or be 1. */
  CHECK_STATUS(vandrelcalc_prepared_evaluate_columns_parallel(prepared, columns, 2, POINTS - 1,
                                                              many, NULL, 4),
               VANDRELCALC_FAILED_INVALID);

  vandrelcalc_instance* clone = NULL;
  CHECK_STATUS(vandrelcalc_clone(calc, &clone), VANDRELCALC_OK);
  vandrelcalc_prepared* copy = NULL;
  /* A prepared expression belongs to one instance, so the clone needs a copy of its own. */
  CHECK_STATUS(vandrelcalc_prepared_copy_for(prepared, clone, &copy), VANDRELCALC_OK);
  /* Both originals go before the clone is used, so the checks that follow show that it doesn't
     lean on them. */
  vandrelcalc_prepared_destroy(prepared);
  vandrelcalc_destroy(calc);
  CHECK_STATUS(vandrelcalc_set_variable(clone, "x", 0.5), VANDRELCALC_OK);
  double value = 0;
  CHECK_STATUS(vandrelcalc_prepared_evaluate_number(copy, &value), VANDRELCALC_OK);
  /* 1/0.5 + 2 = 4: the clone took over the variable a with its value. */
  CHECK(value == 4);
  CHECK_STATUS(vandrelcalc_set_variable(clone, "x", 0), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_prepared_evaluate_number(copy, &value), VANDRELCALC_OK);
  /* The clone kept the callback and its user pointer, so its error is counted in the same
     variable. */
  CHECK(boxes == 4 * (POINTS / 10) + 1);
  CHECK_STATUS(vandrelcalc_clone(NULL, &clone), VANDRELCALC_NULL_ARGUMENT);
  CHECK_STATUS(vandrelcalc_prepared_copy_for(copy, NULL, &copy), VANDRELCALC_NULL_ARGUMENT);
  vandrelcalc_prepared_destroy(copy);
  vandrelcalc_destroy(clone);
}

/* Named formulas: values as read-only variables, recalculation counts, cycles, failures. */
static void TestFormulas(void) {
  vandrelcalc_instance* calc = NewInstance();
  vandrelcalc_formulas* formulas = NULL;
  CHECK_STATUS(vandrelcalc_formulas_create(calc, &formulas), VANDRELCALC_OK);
  /* Starts non-NULL so that the reset is visible. An instance takes one formula set at a time, and
     the second is refused. */
  vandrelcalc_formulas* second = (vandrelcalc_formulas*)&failures;
  CHECK_STATUS(vandrelcalc_formulas_create(calc, &second), VANDRELCALC_FAILED_INVALID);
  CHECK(second == NULL);
  size_t recalculated = 9;
  CHECK_STATUS(vandrelcalc_set_variable(calc, "r", 2), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "area", "pi*r^2", &recalculated),
               VANDRELCALC_OK);
  CHECK(recalculated == 1);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "twice", "area*2", NULL), VANDRELCALC_OK);
  double value = 0;
  int error = 0;
  CHECK_STATUS(vandrelcalc_formulas_set_input(formulas, "r", 1, &recalculated), VANDRELCALC_OK);
  /* Changing r reaches area and, through it, twice, so two formulas are recalculated. */
  CHECK(recalculated == 2);
  CHECK_STATUS(vandrelcalc_formulas_value(formulas, "twice", &value, &error), VANDRELCALC_OK);
  CHECK(value == 6.28318530717958 && error == -1);
  /* An ordinary assignment in an expression changes the input too. Reading twice afterwards gives
     the value for r = 2, eight times pi, without a recalculation being asked for. */
  Evaluation e = Evaluate(calc, "r = 2");
  CHECK_TEXT(e.result, "2");
  e = Evaluate(calc, "twice");
  CHECK_TEXT(e.result, "25.1327412287183");
  /* The value of a formula can be read like a variable but not assigned: error 7 in an expression,
     a refused call from the host. */
  e = Evaluate(calc, "area = 1");
  CHECK_TEXT(e.result, "Error");
  CHECK(vandrelcalc_error_number(calc) == 7);
  CHECK_STATUS(vandrelcalc_set_variable(calc, "area", 1), VANDRELCALC_FAILED_INVALID);

  /* r would depend on twice, twice on area and area on r. The path found starts and ends with the
     same name, so it has four entries and then NULL. */
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "r", "twice + 1", NULL),
               VANDRELCALC_FAILED_INVALID);
  CHECK_TEXT(vandrelcalc_formulas_cycle_at(formulas, 0), "r");
  CHECK_TEXT(vandrelcalc_formulas_cycle_at(formulas, 1), "twice");
  CHECK_TEXT(vandrelcalc_formulas_cycle_at(formulas, 2), "area");
  CHECK_TEXT(vandrelcalc_formulas_cycle_at(formulas, 3), "r");
  CHECK(vandrelcalc_formulas_cycle_at(formulas, 4) == NULL);
  /* The refused definition was not added, so area and twice are still the two formulas. */
  CHECK(vandrelcalc_formulas_count(formulas) == 2);

  /* x is undefined and counts as 0, so the formula has an error. Defining it still succeeds, and
     the error is read from its value. A successful definition also clears the recorded cycle. */
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "inv", "1/x", NULL), VANDRELCALC_OK);
  CHECK(vandrelcalc_formulas_cycle_at(formulas, 0) == NULL);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "half", "inv/2", NULL), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_formulas_value(formulas, "inv", &value, &error), VANDRELCALC_OK);
  CHECK(value == 0 && error == 5);
  CHECK_STATUS(vandrelcalc_formulas_value(formulas, "half", NULL, &error), VANDRELCALC_OK);
  /* -2 marks a formula that has no value because one it depends on failed; inv itself reports its
     own error number 5. The value pointer may be NULL when just the error is wanted. */
  CHECK(error == -2);
  /* r is an input and not a formula, so it has no entry here. */
  CHECK_STATUS(vandrelcalc_formulas_value(formulas, "r", &value, &error),
               VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(vandrelcalc_formulas_undefine(formulas, "half"), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_formulas_undefine(formulas, "half"), VANDRELCALC_FAILED_INVALID);
  /* The text of a formula may not assign to a variable. */
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "bad", "y = 1", NULL),
               VANDRELCALC_FAILED_INVALID);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "bad", "\xff", NULL), VANDRELCALC_BAD_UTF8);
  CHECK_STATUS(vandrelcalc_formulas_define(NULL, "a", "1", NULL), VANDRELCALC_NULL_ARGUMENT);

  vandrelcalc_destroy(calc);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "late", "1", NULL),
               VANDRELCALC_FAILED_INVALID);
  /* The set outlives its instance and still has to be released by the caller. */
  vandrelcalc_formulas_destroy(formulas);
  vandrelcalc_formulas_destroy(NULL);
}

/* Sets the cancel flag (the user pointer) when its argument is 30. */
static vandrelcalc_host_outcome CancelAtThirty(void* user, const double* arguments, size_t count,
                                               double* result) {
  (void)count;
  /* Sets the flag from inside the evaluation. The points in TestStop are the whole numbers 0 to
     99, so the exact comparison holds at one point. */
  if (arguments[0] == 30) vandrelcalc_cancel_flag_set((vandrelcalc_cancel_flag*)user);
  *result = arguments[0];
  return VANDRELCALC_HOST_VALUE;
}

/* Stops bulk evaluations and a formula set, by flag and by limit, and checks how far the work got
   and what the part not done looks like. */
static void TestStop(void) {
  enum { POINTS = 100 };
  CHECK_TEXT(vandrelcalc_status_text(VANDRELCALC_FAILED_CANCELLED),
             "failed: the host stopped it (its cancel flag or a limit)");
  vandrelcalc_cancel_flag* flag = NULL;
  CHECK_STATUS(vandrelcalc_cancel_flag_create(&flag), VANDRELCALC_OK);
  vandrelcalc_instance* calc = NULL;
  CHECK_STATUS(vandrelcalc_create(&calc), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_define_function(calc, "mark", 1, 1, CancelAtThirty, flag),
               VANDRELCALC_OK);
  vandrelcalc_prepared* prepared = NULL;
  CHECK_STATUS(vandrelcalc_prepare(calc, "mark(x) * 2", &prepared), VANDRELCALC_OK);
  double xs[POINTS];
  double results[POINTS];
  int errors[POINTS];
  for (int i = 0; i < POINTS; ++i) xs[i] = i;
  /* The flag, set by the point of 30: that point is the last one evaluated, by every form,
     on one thread and on four. */
  const vandrelcalc_stop by_flag = {flag, VANDRELCALC_NO_LIMIT};
  const vandrelcalc_column column = {"x", xs, POINTS};
  /* The forms 0 and 1 pass one array of points, 2 and 3 pass columns; the even ones use one thread
     and the odd ones four. */
  for (int form = 0; form < 4; ++form) {
    const unsigned threads = form % 2 == 0 ? 1 : 4;
    /* A flag stays set until it is reset. Without this the later forms would start with the flag
       that the first one left set. */
    vandrelcalc_cancel_flag_reset(flag);
    size_t done = 0;
    CHECK_STATUS(form < 2 ? vandrelcalc_prepared_evaluate_many_stoppable(
                                prepared, "x", xs, POINTS, results, errors, threads, &by_flag,
                                &done)
                          : vandrelcalc_prepared_evaluate_columns_stoppable(
                                prepared, &column, 1, POINTS, results, errors, threads, &by_flag,
                                &done),
                 VANDRELCALC_FAILED_CANCELLED);
    /* The points 0 to 30 are 31 points. The one that set the flag is still finished, with the
       result 30 * 2 = 60. */
    CHECK(done == 31);
    CHECK(results[30] == 60 && errors[30] == 0);
    CHECK(isnan(results[31]) && errors[31] == -1 && errors[POINTS - 1] == -1);
    CHECK(vandrelcalc_cancel_flag_is_set(flag) == 1);
  }
  double x = 0;
  int exists = 0;
  CHECK_STATUS(vandrelcalc_get_variable_number(calc, "x", &x, &exists), VANDRELCALC_OK);
  /* The variable keeps the value of the last point done, also after the run over four threads. */
  CHECK(x == 30);
  /* A limit, and no stop at all (NULL). */
  vandrelcalc_cancel_flag_reset(flag);
  /* A stop without a flag, limited to ten evaluations: the points 0 to 9 are done and point 10 is
     marked -1. */
  const vandrelcalc_stop by_limit = {NULL, 10};
  size_t done = 0;
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many_stoppable(prepared, "x", xs, POINTS, results,
                                                            errors, 1, &by_limit, &done),
               VANDRELCALC_FAILED_CANCELLED);
  CHECK(done == 10 && errors[9] == 0 && errors[10] == -1);
  /* Without a stop the run goes to the end, although mark sets the flag at 30 again: a flag counts
     just for a call that is given it. */
  CHECK_STATUS(vandrelcalc_prepared_evaluate_many_stoppable(prepared, "x", xs, POINTS, results,
                                                            NULL, 1, NULL, &done),
               VANDRELCALC_OK);
  CHECK(done == POINTS && results[POINTS - 1] == 2 * (POINTS - 1));
  vandrelcalc_prepared_destroy(prepared);
  vandrelcalc_cancel_flag_reset(flag); /* the point of 30 set it again */

  /* A formula set stopped by its limit: the rest stale until recalculated. */
  vandrelcalc_formulas* formulas = NULL;
  CHECK_STATUS(vandrelcalc_formulas_create(calc, &formulas), VANDRELCALC_OK);
  /* The three formulas form a chain from r through a and b to c, so one change of r makes all
     three due for recalculation. */
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "a", "r + 1", NULL), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "b", "a * 2", NULL), VANDRELCALC_OK);
  CHECK_STATUS(vandrelcalc_formulas_define(formulas, "c", "b - 1", NULL), VANDRELCALC_OK);
  /* Allows one recalculated formula per run. The flag is passed as well, which is why it was reset
     above. */
  CHECK_STATUS(vandrelcalc_formulas_set_stop(formulas, flag, 1), VANDRELCALC_OK);
  size_t recalculated = 0;
  CHECK_STATUS(vandrelcalc_formulas_set_input(formulas, "r", 4, &recalculated),
               VANDRELCALC_FAILED_CANCELLED);
  /* a was recalculated, then the limit stopped the run and left b and c stale. */
  CHECK(recalculated == 1 && vandrelcalc_formulas_stale_count(formulas) == 2);
  double numerical = -1;
  int error_number = 0;
  CHECK_STATUS(vandrelcalc_formulas_value(formulas, "c", &numerical, &error_number),
               VANDRELCALC_OK);
  /* A stale formula is reported like one whose dependency failed: value 0 and error -2, with the
     status still OK. */
  CHECK(numerical == 0 && error_number == -2);
  CHECK_STATUS(vandrelcalc_formulas_set_stop(formulas, NULL, VANDRELCALC_NO_LIMIT),
               VANDRELCALC_OK);
  /* Works off the two stale formulas alone. c becomes (4 + 1) * 2 - 1 = 9, so the new value of r
     was kept although the call that set it was stopped. */
  CHECK_STATUS(vandrelcalc_formulas_recalculate(formulas, &recalculated), VANDRELCALC_OK);
  CHECK(recalculated == 2 && vandrelcalc_formulas_stale_count(formulas) == 0);
  CHECK_STATUS(vandrelcalc_formulas_value(formulas, "c", &numerical, &error_number),
               VANDRELCALC_OK);
  CHECK(numerical == 9 && error_number == -1);
  vandrelcalc_formulas_destroy(formulas);
  vandrelcalc_destroy(calc);
  /* The flag goes last, because the instance holds its address as the user pointer of mark. */
  vandrelcalc_cancel_flag_destroy(flag);
}

/* The tests share no instance, just the count of failures, and a failed check doesn't stop the
   ones after it. NewInstance alone can end the run early. */
int main(void) {
  TestVersion();
  TestDiagnostic();
  TestHostValues();
  TestExtraFunctions();
  TestHostWords();
  TestNoArgumentFunctions();
  TestStrictNames();
  TestReleaseFromErrorBox();
  TestReleasePreparedDuringItsRun();
  TestBulkEvaluationCutShort();
  TestPreparedExpressions();
  TestBoundVariables();
  TestPreparedInputs();
  TestResults();
  TestVariables();
  TestErrorBox();
  TestCallerBuffers();
  TestLibraryOwnedTexts();
  TestFailedCalls();
  TestNames();
  TestThreadCopies();
  TestFormulas();
  TestStop();
  /* A non-zero exit status is what tells a test runner that something failed; the details are
     already on stderr. */
  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  puts("all C API checks passed");
  return 0;
}
