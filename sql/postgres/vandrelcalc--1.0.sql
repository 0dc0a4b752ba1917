-- The functions of CREATE EXTENSION vandrelcalc. Each call evaluates on a fresh state: no
-- variables but the pairs names[i] = vals[i], and nothing the formula assigns outlives it.
\echo Use "CREATE EXTENSION vandrelcalc" to load this file. \quit

-- The formula's number; NULL when it reports an error (or, with raise_errors, that error
-- as an SQL error) or is only a comment. A formula that calls rnd is refused.
CREATE FUNCTION vc_eval(formula text, names text[] DEFAULT '{}', vals float8[] DEFAULT '{}',
                        raise_errors boolean DEFAULT false)
RETURNS float8
AS 'MODULE_PATHNAME', 'vc_eval'
LANGUAGE C IMMUTABLE PARALLEL SAFE CALLED ON NULL INPUT;

-- vc_eval that allows rnd: its sequence belongs to the backend, so the planner may neither
-- fold a call nor send it to a parallel worker.
CREATE FUNCTION vc_eval_volatile(formula text, names text[] DEFAULT '{}',
                                 vals float8[] DEFAULT '{}', raise_errors boolean DEFAULT false)
RETURNS float8
AS 'MODULE_PATHNAME', 'vc_eval_volatile'
LANGUAGE C VOLATILE PARALLEL RESTRICTED CALLED ON NULL INPUT;

-- 'error N: message[; hint]' for the first error the formula reports, NULL when it reports
-- none. A formula that calls rnd is refused, as by vc_eval.
CREATE FUNCTION vc_error(formula text, names text[] DEFAULT '{}', vals float8[] DEFAULT '{}')
RETURNS text
AS 'MODULE_PATHNAME', 'vc_error'
LANGUAGE C IMMUTABLE PARALLEL SAFE CALLED ON NULL INPUT;
