-- A parallel query gives what the serial one gives. The first formula assigns and reads a
-- variable of its own, so any state that leaked from call to call would make each worker's
-- answers depend on the rows it happened to see before.
CREATE TABLE points AS
  SELECT n AS id, (n % 997) / 7.0::float8 AS x, ((n * 31) % 101)::float8 AS y,
         (ARRAY['acc = acc + x*y, acc + sin(x)', 'max(x, y) / (y - 50)',
                'x mod 3 + y \ 7'])[n % 3 + 1] AS formula
  FROM generate_series(1, 200000) AS n;
ANALYZE points;

SET max_parallel_workers_per_gather = 0;
CREATE TABLE serial AS
  SELECT id, vc_eval(formula, '{x,y}', ARRAY[x, y]) AS value FROM points;

SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
-- The workers evaluate the formulas: the call is in the parallel scan's output.
EXPLAIN (VERBOSE, COSTS OFF)
  SELECT id, vc_eval(formula, '{x,y}', ARRAY[x, y]) AS value FROM points;
CREATE TABLE parallel AS
  SELECT id, vc_eval(formula, '{x,y}', ARRAY[x, y]) AS value FROM points;

-- And they did take part.
DO $$
DECLARE
  plan json;
BEGIN
  EXECUTE 'EXPLAIN (ANALYZE, FORMAT JSON)
    SELECT id, vc_eval(formula, ''{x,y}'', ARRAY[x, y]) FROM points' INTO plan;
  IF NOT (plan -> 0 -> 'Plan' ->> 'Workers Launched')::int > 0 THEN
    RAISE EXCEPTION 'no parallel worker was launched: %', plan;
  END IF;
END $$;

SELECT count(*) AS rows, count(value) AS numbers FROM parallel;
SELECT count(*) AS differences FROM (
  (SELECT * FROM serial EXCEPT ALL SELECT * FROM parallel)
  UNION ALL
  (SELECT * FROM parallel EXCEPT ALL SELECT * FROM serial)) AS d;
