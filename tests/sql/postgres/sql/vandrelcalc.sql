-- The extension's functions over tables, their declared properties, and every argument
-- they refuse.
CREATE EXTENSION vandrelcalc;

SELECT proname, provolatile, proparallel, proisstrict
FROM pg_proc WHERE proname LIKE 'vc\_%' ORDER BY proname;

-- A table of formulas joined to a table of inputs: each row's error is its own NULL, and
-- the query goes on.
CREATE TABLE rules (id int PRIMARY KEY, formula text);
INSERT INTO rules VALUES
  (1, 'price * (1 - discount)'),
  (2, 'price / discount'),
  (3, 'sqr(price) ''a comment'),
  (4, 'pow(price, 2)'),
  (5, '''only a comment'),
  (6, 'Price * ２');
CREATE TABLE inputs (price float8, discount float8);
INSERT INTO inputs VALUES (100, 0.25), (16, 0);
SELECT r.id, i.price, i.discount,
       vc_eval(r.formula, ARRAY['price', 'discount'], ARRAY[i.price, i.discount]) AS value,
       vc_error(r.formula, ARRAY['price', 'discount'], ARRAY[i.price, i.discount]) AS error
FROM rules r CROSS JOIN inputs i ORDER BY r.id, i.price;

-- Each call starts afresh: what one call assigns, the next one does not see.
SELECT n, vc_eval('total = total + n, total', ARRAY['n'], ARRAY[n::float8])
FROM generate_series(1, 3) AS n;
SELECT vc_eval('x = 5'), vc_eval('x');

-- The pairs are optional, and the results follow the calculator's rules.
SELECT vc_eval('1+2'), vc_eval('2^-1'), vc_eval('1e-20'), vc_eval('tan(pi/2)');

-- raise_errors turns a formula's error into an SQL error.
SELECT vc_eval('1/0', raise_errors => false);
SELECT vc_eval('1/0', raise_errors => true);
SELECT vc_eval('(1+2', '{}', '{}', true);

-- rnd is for vc_eval_volatile.
SELECT vc_eval_volatile('rnd(1)') BETWEEN 0 AND 1 AS in_range;
SELECT vc_eval('2 * RND(1)');
SELECT vc_error('rnd(0) + 1/0');
SELECT vc_eval('1 ''rnd(1) is named in a comment only');

-- Bad arguments, each an SQL error naming what is wrong.
SELECT vc_eval(NULL);
SELECT vc_eval('x', NULL, '{1}');
SELECT vc_eval('x', '{x}', NULL);
SELECT vc_eval('x', '{x,y}', '{1}');
SELECT vc_eval('x', '{x}', ARRAY[NULL::float8]);
SELECT vc_eval('x', ARRAY[NULL::text], '{1}');
SELECT vc_eval('x', '{{x}}', '{{1}}');
SELECT vc_eval('x', '{pi}', '{1}');
SELECT vc_eval('x', '{x,X}', '{1,2}');
SELECT vc_eval('1', '{}', '{}', NULL);
SELECT vc_eval(repeat('1', 40000));
SELECT vc_error(NULL);
