-- The SQLite extension in the shell: a table of formulas joined to a table of inputs, one
-- error per row without stopping the query, and the arguments it refuses.
.mode list
.nullvalue NULL
CREATE TABLE rules(id INTEGER PRIMARY KEY, formula TEXT);
INSERT INTO rules VALUES (1, 'price * (1 - discount)'), (2, 'price / discount'),
  (3, 'sqr(price) ''root'), (4, 'round(price)'), (5, '''a comment only');
CREATE TABLE inputs(price REAL, discount REAL);
INSERT INTO inputs VALUES (100, 0.25), (16, 0);
SELECT r.id, i.price, vc_eval(r.formula, 'price', i.price, 'discount', i.discount),
       vc_error(r.formula, 'price', i.price, 'discount', i.discount)
FROM rules r, inputs i ORDER BY r.id, i.price;
-- Each call on a fresh state: the assignment of one row is gone at the next.
SELECT vc_eval('total = total + n, total', 'n', value) FROM json_each('[1, 2, 3]');
SELECT vc_eval_volatile('rnd(1)') BETWEEN 0 AND 1;
-- Refused, each a clear error.
SELECT vc_eval('x', 'x');
SELECT vc_eval(NULL);
SELECT vc_eval('x', 'x', '3');
SELECT vc_eval(x'312b32');
SELECT vc_eval('x', 'pi', 3);
SELECT vc_eval('rnd(1)');
SELECT vc_eval();
