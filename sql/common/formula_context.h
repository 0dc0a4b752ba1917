/* Formula context: one calculator per database connection or backend, evaluating each call
 * of a SQL function on a fresh state, through the C API only.
 *
 * A SQL function's result must depend on its arguments alone, or the planner and parallel
 * workers answer one query differently. So each call starts with no variables but the pairs
 * it binds, and whatever the formula assigns is gone at the next call. What is kept from
 * call to call is only the work of reading a text: prepared expressions, cached by their
 * exact text, least recently used first out.
 *
 * Plain C, so that both extensions (SQLite's in C, PostgreSQL's in C) call it; nothing here
 * throws or longjmps, and nothing calls back into the database. */
#ifndef VANDRELCALC_SQL_FORMULA_CONTEXT_H
#define VANDRELCALC_SQL_FORMULA_CONTEXT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Prepared texts a context keeps: a query joins a table of formulas to its inputs, and a
 * table of up to this many distinct formulas is read once per query, not once per row. */
#define VCSQL_CACHE_CAPACITY 256

/* Room for every message a call writes, the longest hint included. */
#define VCSQL_MESSAGE_CAPACITY 512

typedef struct vcsql_context vcsql_context;

/* What one call gave. */
typedef enum vcsql_outcome {
  VCSQL_VALUE = 0,         /* value holds the formula's number */
  VCSQL_NO_VALUE = 1,      /* the formula is only a comment: no number, no error */
  VCSQL_FORMULA_ERROR = 2, /* the formula reported an error: error_number, message */
  VCSQL_REFUSED = 3,       /* the arguments were not acceptable: message says why */
  VCSQL_OUT_OF_MEMORY = 4  /* memory ran out; the context stays usable */
} vcsql_outcome;

typedef struct vcsql_result {
  vcsql_outcome outcome;
  double value;     /* VCSQL_VALUE: the formula's number, as the C API's NumericalResult */
  int error_number; /* VCSQL_FORMULA_ERROR: the first error's number, 0 to 9 */
  /* VCSQL_FORMULA_ERROR: "error N: message", and "; hint" when the error has one.
   * VCSQL_REFUSED: what was wrong with the arguments. Otherwise empty. */
  char message[VCSQL_MESSAGE_CAPACITY];
} vcsql_result;

/* Whether a call may use rnd, whose value changes from call to call. */
typedef enum vcsql_determinism {
  VCSQL_DETERMINISTIC = 0, /* a formula that calls rnd is refused */
  VCSQL_VOLATILE = 1       /* rnd is allowed */
} vcsql_determinism;

/* A new context, or NULL when memory ran out. */
vcsql_context* vcsql_context_create(void);
/* Releases the context and its cache. NULL does nothing. */
void vcsql_context_destroy(vcsql_context* context);

/* Evaluates the formula of formula_length bytes (UTF-8, no NUL inside) with the count
 * variables names[i] = values[i] bound, and nothing else. names[i] are NUL-terminated
 * UTF-8; a name bound twice (as an expression reads names: "X" and "x" are one) is
 * refused. Returns result->outcome. */
vcsql_outcome vcsql_evaluate(vcsql_context* context, const char* formula, size_t formula_length,
                             const char* const* names, const double* values, size_t count,
                             vcsql_determinism determinism, vcsql_result* result);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VANDRELCALC_SQL_FORMULA_CONTEXT_H */
