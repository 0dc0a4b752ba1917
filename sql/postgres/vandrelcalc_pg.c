/* PostgreSQL extension: vc_eval, vc_eval_volatile and vc_error evaluate a formula with the
 * pairs names[i] = vals[i] bound, one fresh state per call (see formula_context.h), on one
 * context per backend.
 *
 * NULL arguments are refused, not passed on: a NULL result always means that the formula
 * itself gave no number. Texts reach the calculator in UTF-8 whatever the database's
 * encoding. */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "utils/array.h"
#include "utils/builtins.h"

#include "formula_context.h"

PG_MODULE_MAGIC;

PG_FUNCTION_INFO_V1(vc_eval);
PG_FUNCTION_INFO_V1(vc_eval_volatile);
PG_FUNCTION_INFO_V1(vc_error);

/* The backend's context: created at the first call, released with the backend. */
static vcsql_context *backend_context = NULL;

static vcsql_context *
context(void)
{
	if (backend_context == NULL)
	{
		backend_context = vcsql_context_create();
		if (backend_context == NULL)
			ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
	}
	return backend_context;
}

/* The text as UTF-8, NUL-terminated, in the call's memory context. */
static char *
utf8_text(text *value, int *length)
{
	char	   *server = text_to_cstring(value);
	char	   *utf8 = pg_server_to_any(server, strlen(server), PG_UTF8);

	*length = (int) strlen(utf8);
	return utf8;
}

/* The one-dimensional array at argument index (an empty one when it has no elements),
 * or an SQL error naming it. */
static ArrayType *
array_argument(FunctionCallInfo fcinfo, const char *function, int index, const char *what)
{
	ArrayType  *array;

	if (PG_ARGISNULL(index))
		ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
						errmsg("%s: %s is NULL", function, what),
						errhint("Pass an empty array for no pairs.")));
	array = PG_GETARG_ARRAYTYPE_P(index);
	if (ARR_NDIM(array) > 1)
		ereport(ERROR, (errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
						errmsg("%s: %s must have one dimension, not %d", function, what,
							   ARR_NDIM(array))));
	return array;
}

/* Evaluates the call's formula and pairs into result; every refusal is an SQL error. */
static vcsql_outcome
evaluate(FunctionCallInfo fcinfo, const char *function, vcsql_determinism determinism,
		 vcsql_result *result)
{
	ArrayType  *name_array;
	ArrayType  *value_array;
	Datum	   *name_items;
	bool	   *name_nulls;
	int			name_count;
	Datum	   *value_items;
	bool	   *value_nulls;
	int			value_count;
	const char **names;
	double	   *values;
	char	   *formula;
	int			formula_length;
	int			i;
	vcsql_outcome outcome;

	CHECK_FOR_INTERRUPTS();
	if (PG_ARGISNULL(0))
		ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
						errmsg("%s: the formula is NULL", function)));
	name_array = array_argument(fcinfo, function, 1, "names");
	value_array = array_argument(fcinfo, function, 2, "vals");
	deconstruct_array(name_array, TEXTOID, -1, false, TYPALIGN_INT, &name_items, &name_nulls,
					  &name_count);
	deconstruct_array(value_array, FLOAT8OID, sizeof(float8), FLOAT8PASSBYVAL, TYPALIGN_DOUBLE,
					  &value_items, &value_nulls, &value_count);
	if (name_count != value_count)
		ereport(ERROR, (errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
						errmsg("%s: %d names but %d values", function, name_count, value_count),
						errhint("names[i] is bound to vals[i]: both arrays have one length.")));

	names = palloc(sizeof(*names) * (name_count > 0 ? name_count : 1));
	values = palloc(sizeof(*values) * (name_count > 0 ? name_count : 1));
	for (i = 0; i < name_count; ++i)
	{
		int			length;

		if (name_nulls[i])
			ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
							errmsg("%s: names[%d] is NULL", function, i + 1)));
		names[i] = utf8_text(DatumGetTextPP(name_items[i]), &length);
		if (value_nulls[i])
			ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
							errmsg("%s: the value of \"%s\" (vals[%d]) is NULL", function,
								   names[i], i + 1)));
		values[i] = DatumGetFloat8(value_items[i]);
	}

	formula = utf8_text(PG_GETARG_TEXT_PP(0), &formula_length);
	outcome = vcsql_evaluate(context(), formula, (size_t) formula_length, names, values,
							 (size_t) name_count, determinism, result);
	if (outcome == VCSQL_OUT_OF_MEMORY)
		ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
	if (outcome == VCSQL_REFUSED)
		ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
						errmsg("%s: %s", function, result->message)));
	return outcome;
}

/* Whether the caller asked for a formula's error as an SQL error (argument 3). */
static bool
raises_errors(FunctionCallInfo fcinfo, const char *function)
{
	if (PG_NARGS() < 4)
		return false;
	if (PG_ARGISNULL(3))
		ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED),
						errmsg("%s: raise_errors is NULL", function)));
	return PG_GETARG_BOOL(3);
}

static Datum
evaluate_value(FunctionCallInfo fcinfo, const char *function, vcsql_determinism determinism)
{
	const bool	raise = raises_errors(fcinfo, function);
	vcsql_result result;

	switch (evaluate(fcinfo, function, determinism, &result))
	{
		case VCSQL_VALUE:
			PG_RETURN_FLOAT8(result.value);
		case VCSQL_FORMULA_ERROR:
			if (raise)
				ereport(ERROR, (errcode(ERRCODE_DATA_EXCEPTION),
								errmsg("%s: %s", function, result.message)));
			PG_RETURN_NULL();
		default:
			PG_RETURN_NULL();
	}
}

Datum
vc_eval(PG_FUNCTION_ARGS)
{
	return evaluate_value(fcinfo, "vc_eval", VCSQL_DETERMINISTIC);
}

Datum
vc_eval_volatile(PG_FUNCTION_ARGS)
{
	return evaluate_value(fcinfo, "vc_eval_volatile", VCSQL_VOLATILE);
}

Datum
vc_error(PG_FUNCTION_ARGS)
{
	vcsql_result result;

	if (evaluate(fcinfo, "vc_error", VCSQL_DETERMINISTIC, &result) != VCSQL_FORMULA_ERROR)
		PG_RETURN_NULL();
	PG_RETURN_TEXT_P(cstring_to_text(
		pg_any_to_server(result.message, (int) strlen(result.message), PG_UTF8)));
}
