/* SQLite loadable extension: vc_eval, vc_eval_volatile and vc_error evaluate a formula
 * with name/value pairs bound, one fresh state per call (see formula_context.h).
 *
 *   vc_eval(formula [, name, value]...)           REAL, or NULL when the formula reports an
 *                                                  error or is only a comment
 *   vc_eval_volatile(formula [, name, value]...)  the same, and rnd is allowed
 *   vc_error(formula [, name, value]...)          "error N: message[; hint]", or NULL when
 *                                                  the formula reports none
 *
 * Arguments that are not what these take (a formula or name that is not TEXT, a value that
 * is not a number, a name without its value, NULL) are SQL errors: a NULL result always
 * means the formula itself gave no number, never a missing argument. */
#include <sqlite3ext.h>
#include <string.h>

#include "formula_context.h"

SQLITE_EXTENSION_INIT1

#if defined(_WIN32)
#define VCSQL_EXPORT __declspec(dllexport)
#else
#define VCSQL_EXPORT __attribute__((visibility("default")))
#endif

/* Pairs read into the call's own frame; a call with more allocates. */
#define LOCAL_PAIRS 16

/* What each function answers, in the order they are registered. */
typedef enum answer { ANSWER_VALUE, ANSWER_ERROR_TEXT } answer;

typedef struct function_row {
  const char* name;
  vcsql_determinism determinism;
  answer answers;
  int flags;
} function_row;

static const function_row FUNCTIONS[] = {
    {"vc_eval", VCSQL_DETERMINISTIC, ANSWER_VALUE,
     SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
    {"vc_eval_volatile", VCSQL_VOLATILE, ANSWER_VALUE, SQLITE_UTF8 | SQLITE_INNOCUOUS},
    {"vc_error", VCSQL_DETERMINISTIC, ANSWER_ERROR_TEXT,
     SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS},
};
#define FUNCTION_COUNT (sizeof FUNCTIONS / sizeof FUNCTIONS[0])

/* The connection's context, shared by its functions: each registration holds a
 * reference, and SQLite drops one as it drops each function (at close, or when the
 * function is registered anew). */
typedef struct connection_state {
  vcsql_context* context;
  int references;
} connection_state;

typedef struct registration {
  const function_row* row;
  connection_state* state;
} registration;

static void release_registration(void* user) {
  registration* reg = (registration*)user;
  if (--reg->state->references == 0) {
    vcsql_context_destroy(reg->state->context);
    sqlite3_free(reg->state);
  }
  sqlite3_free(reg);
}

static const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return "NULL";
  }
}

/* Ends the call with the SQL error "<function>: <message>". */
static void fail(sqlite3_context* context, const char* message) {
  const registration* reg = (const registration*)sqlite3_user_data(context);
  char* text = sqlite3_mprintf("%s: %s", reg->row->name, message);
  if (text == NULL) {
    sqlite3_result_error_nomem(context);
    return;
  }
  sqlite3_result_error(context, text, -1);
  sqlite3_free(text);
}

/* Fails the call with "<what> <problem>", what being "the formula" (name 0) or "name N". */
static void fail_argument(sqlite3_context* context, int name, const char* problem) {
  char* message = name == 0 ? sqlite3_mprintf("the formula %s", problem)
                            : sqlite3_mprintf("name %d %s", name, problem);
  if (message == NULL) {
    sqlite3_result_error_nomem(context);
    return;
  }
  fail(context, message);
  sqlite3_free(message);
}

/* The text of argument value, or NULL after failing the call: TEXT only, without a NUL
 * inside. name numbers it for the message: 0 for the formula, else the pair. */
static const char* text_argument(sqlite3_context* context, sqlite3_value* value, int name,
                                 int* length) {
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_TEXT) {
    char* problem = sqlite3_mprintf("must be TEXT, not %s", type_name(type));
    if (problem == NULL) {
      sqlite3_result_error_nomem(context);
    } else {
      fail_argument(context, name, problem);
    }
    sqlite3_free(problem);
    return NULL;
  }
  const char* text = (const char*)sqlite3_value_text(value);
  if (text == NULL) {
    sqlite3_result_error_nomem(context);
    return NULL;
  }
  *length = sqlite3_value_bytes(value);
  if (memchr(text, '\0', (size_t)*length) != NULL) {
    fail_argument(context, name, "holds a NUL character");
    return NULL;
  }
  return text;
}

/* f(formula [, name, value]...) */
static void evaluate(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const registration* reg = (const registration*)sqlite3_user_data(context);
  if (argc < 1 || argc % 2 == 0) {
    fail(context, argc < 1 ? "takes a formula, then name, value pairs"
                           : "a name without its value: the formula comes first, then name, "
                             "value pairs");
    return;
  }
  int formula_length = 0;
  const char* formula = text_argument(context, argv[0], 0, &formula_length);
  if (formula == NULL) return;

  const size_t count = (size_t)(argc - 1) / 2;
  const char* local_names[LOCAL_PAIRS];
  double local_values[LOCAL_PAIRS];
  const char** names = local_names;
  double* values = local_values;
  if (count > LOCAL_PAIRS) {
    names = (const char**)sqlite3_malloc64(count * sizeof *names);
    values = (double*)sqlite3_malloc64(count * sizeof *values);
    if (names == NULL || values == NULL) {
      sqlite3_free((void*)names);
      sqlite3_free(values);
      sqlite3_result_error_nomem(context);
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    int length = 0;
    names[i] = text_argument(context, argv[1 + 2 * i], (int)i + 1, &length);
    if (names[i] == NULL) goto done;
    sqlite3_value* value = argv[2 + 2 * i];
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
      char* message =
          sqlite3_mprintf("the value of \"%s\" must be a number, not %s", names[i], type_name(type));
      fail(context, message != NULL ? message : "a value must be a number");
      sqlite3_free(message);
      goto done;
    }
    values[i] = sqlite3_value_double(value);
  }

  vcsql_result result;
  switch (vcsql_evaluate(reg->state->context, formula, (size_t)formula_length, names, values,
                         count, reg->row->determinism, &result)) {
    case VCSQL_VALUE:
      if (reg->row->answers == ANSWER_VALUE) {
        sqlite3_result_double(context, result.value);
      } else {
        sqlite3_result_null(context);
      }
      break;
    case VCSQL_NO_VALUE:
      sqlite3_result_null(context);
      break;
    case VCSQL_FORMULA_ERROR:
      if (reg->row->answers == ANSWER_ERROR_TEXT) {
        sqlite3_result_text(context, result.message, -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_result_null(context);
      }
      break;
    case VCSQL_OUT_OF_MEMORY:
      sqlite3_result_error_nomem(context);
      break;
    default:
      fail(context, result.message);
      break;
  }
done:
  if (names != local_names) {
    sqlite3_free((void*)names);
    sqlite3_free(values);
  }
}

/* Registers the functions on db, each sharing one new context. */
static int register_functions(sqlite3* db, char** error_message) {
  connection_state* state = (connection_state*)sqlite3_malloc(sizeof *state);
  if (state == NULL) return SQLITE_NOMEM;
  state->context = vcsql_context_create();
  state->references = 1; /* held by this function until every registration is made */
  if (state->context == NULL) {
    sqlite3_free(state);
    return SQLITE_NOMEM;
  }
  int rc = SQLITE_OK;
  for (size_t i = 0; i < FUNCTION_COUNT && rc == SQLITE_OK; ++i) {
    registration* reg = (registration*)sqlite3_malloc(sizeof *reg);
    if (reg == NULL) {
      rc = SQLITE_NOMEM;
      break;
    }
    reg->row = &FUNCTIONS[i];
    reg->state = state;
    ++state->references;
    /* On failure SQLite calls release_registration itself. */
    rc = sqlite3_create_function_v2(db, FUNCTIONS[i].name, -1, FUNCTIONS[i].flags, reg, evaluate,
                                    NULL, NULL, release_registration);
  }
  if (--state->references == 0) {
    vcsql_context_destroy(state->context);
    sqlite3_free(state);
  }
  if (rc != SQLITE_OK && error_message != NULL) {
    *error_message = sqlite3_mprintf("vandrelcalc: %s", sqlite3_errstr(rc));
  }
  return rc;
}

/* The entry point SQLite looks for first; the second is the one it derives from the file
 * name, for a build that links several extensions into one program. */
VCSQL_EXPORT int sqlite3_extension_init(sqlite3* db, char** error_message,
                                        const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return register_functions(db, error_message);
}

VCSQL_EXPORT int sqlite3_vandrelcalc_init(sqlite3* db, char** error_message,
                                          const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return register_functions(db, error_message);
}
