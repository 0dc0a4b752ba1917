"""The SQLite extension through Python's sqlite3 module: formulas joined to inputs, the
fresh state of each call, the functions' declared determinism, and refused arguments."""
import os
import sqlite3

import pytest

EXTENSION = os.environ["VANDRELCALC_SQLITE_EXTENSION"]


def connect():
    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    db.enable_load_extension(False)
    return db


@pytest.fixture
def db():
    connection = connect()
    yield connection
    connection.close()


def test_formulas_joined_to_inputs_with_an_error_per_row(db):
    db.executescript("""
        CREATE TABLE rules(id INTEGER PRIMARY KEY, formula TEXT);
        INSERT INTO rules VALUES (1, 'price * (1 - discount)'), (2, 'price / discount'),
                                 (3, 'max(price, 50) ''floor price'), (4, '2x');
        CREATE TABLE inputs(price, discount);
        INSERT INTO inputs VALUES (100, 0.25), (16, 0);
    """)
    rows = db.execute("""
        SELECT r.id, i.price,
               vc_eval(r.formula, 'price', i.price, 'discount', i.discount),
               vc_error(r.formula, 'price', i.price, 'discount', i.discount)
        FROM rules r, inputs i ORDER BY r.id, i.price""").fetchall()
    division = 'error 5: an invalid argument or operand at "/"; division by zero'
    digit = ('error 4: a name that was never defined at "2x"; '
             'a name cannot begin with a digit; a product is written 2*x')
    assert rows == [
        (1, 16, 16.0, None), (1, 100, 75.0, None),
        (2, 16, None, division), (2, 100, 400.0, None),
        (3, 16, 50.0, None), (3, 100, 100.0, None),
        (4, 16, None, digit), (4, 100, None, digit),
    ]


def test_each_call_starts_afresh(db):
    rows = db.execute("SELECT vc_eval('total = total + value, total', 'value', value) "
                      "FROM json_each('[1, 2, 3]')").fetchall()
    assert rows == [(1.0,), (2.0,), (3.0,)]
    assert db.execute("SELECT vc_eval('x = 5'), vc_eval('x')").fetchone() == (5.0, 0.0)
    # Connections share no context.
    other = connect()
    assert other.execute("SELECT vc_eval('y', 'y', 2)").fetchone() == (2.0,)
    assert db.execute("SELECT vc_eval('y')").fetchone() == (0.0,)
    other.close()


def test_values_and_many_pairs(db):
    assert db.execute("SELECT vc_eval('x/2', 'x', 3)").fetchone() == (1.5,)
    assert db.execute("SELECT vc_eval('x', 'x', 9007199254740993)").fetchone() == (2.0**53,)
    # More pairs than a call keeps in its own frame.
    names = [f"v{i}" for i in range(40)]
    args = [a for i, name in enumerate(names) for a in (name, i)]
    sql = "SELECT vc_eval(?" + ", ?" * len(args) + ")"
    assert db.execute(sql, ["+".join(names), *args]).fetchone() == (sum(range(40)),)


def test_comment_only_and_empty(db):
    assert db.execute("SELECT vc_eval('''note'), vc_error('''note')").fetchone() == (None, None)
    assert db.execute("SELECT vc_eval(''), vc_error('')").fetchone() == (
        None, "error 2: the expression is empty")


def test_determinism_is_declared(db):
    db.execute("CREATE TABLE t(formula TEXT, x REAL)")
    db.execute("INSERT INTO t VALUES ('x^2', 3)")
    # Index expressions and generated columns take deterministic functions only.
    db.execute("CREATE INDEX by_value ON t(vc_eval(formula, 'x', x))")
    db.execute("ALTER TABLE t ADD COLUMN squared REAL AS (vc_eval(formula, 'x', x))")
    assert db.execute("SELECT squared FROM t").fetchone() == (9.0,)
    with pytest.raises(sqlite3.OperationalError, match="non-deterministic"):
        db.execute("CREATE INDEX by_random ON t(vc_eval_volatile('rnd(1)*x', 'x', x))")
    first, second = db.execute("SELECT vc_eval_volatile('rnd(1)'), "
                               "vc_eval_volatile('rnd(1)')").fetchone()
    assert 0 <= first < 1 and 0 <= second < 1 and first != second


def test_loaded_twice_and_closed(db):
    # Loading again registers the functions anew; the old registrations are released.
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    assert db.execute("SELECT vc_eval('a*b', 'a', 6, 'b', 7)").fetchone() == (42.0,)
    db.close()
    assert connect().execute("SELECT vc_eval('1+1')").fetchone() == (2.0,)


REFUSED = [
    ("vc_eval()", "vc_eval: takes a formula, then name, value pairs"),
    ("vc_eval('x', 'x')", "vc_eval: a name without its value: the formula comes first, "
                          "then name, value pairs"),
    ("vc_error('x', 'x', 1, 'y')", "vc_error: a name without its value: the formula comes "
                                   "first, then name, value pairs"),
    ("vc_eval(NULL)", "vc_eval: the formula must be TEXT, not NULL"),
    ("vc_eval(12)", "vc_eval: the formula must be TEXT, not INTEGER"),
    ("vc_eval(x'312b32')", "vc_eval: the formula must be TEXT, not BLOB"),
    ("vc_eval('x', NULL, 1)", "vc_eval: name 1 must be TEXT, not NULL"),
    ("vc_eval('x', 'x', 1, 2.5, 1)", "vc_eval: name 2 must be TEXT, not REAL"),
    ("vc_eval('x', 'x', NULL)", 'vc_eval: the value of "x" must be a number, not NULL'),
    ("vc_eval('x', 'x', '3')", 'vc_eval: the value of "x" must be a number, not TEXT'),
    ("vc_eval('x', 'x', x'00')", 'vc_eval: the value of "x" must be a number, not BLOB'),
    ("vc_eval(CAST(x'312bff' AS TEXT))", "vc_eval: the formula is not valid UTF-8"),
    ("vc_eval('x', CAST(x'78ff' AS TEXT), 1)", "vc_eval: name 1 is not valid UTF-8"),
    ("vc_eval(CAST(x'310032' AS TEXT))", "vc_eval: the formula holds a NUL character"),
    ("vc_eval('x', CAST(x'780079' AS TEXT), 1)", "vc_eval: name 1 holds a NUL character"),
    ("vc_eval('x', 'pi', 1)", 'vc_eval: "pi" is not a variable name (a constant, a '
                              'function, or no name a formula reads)'),
    ("vc_eval('x', 'x', 1, 'X', 2)", 'vc_eval: the name "X" is bound twice'),
    ("vc_eval('2 * RND(1)')", "vc_eval: the formula calls rnd, whose value changes from call "
                             "to call (vc_eval_volatile allows it)"),
    ("vc_error('rnd(0) + 1/0')", "vc_error: the formula calls rnd, whose value changes from "
                                 "call to call (vc_eval_volatile allows it)"),
    ("vc_eval_volatile(printf('%.*c', 40000, '1'))",
     "vc_eval_volatile: the formula is too long, or it and its pairs use too many names "
     "(32,767 characters at most in either)"),
]


@pytest.mark.parametrize("call, message", REFUSED)
def test_refused_arguments(db, call, message):
    with pytest.raises(sqlite3.OperationalError) as raised:
        db.execute(f"SELECT {call}").fetchall()
    assert str(raised.value) == message


def test_a_refusal_stops_its_query_not_the_connection(db):
    with pytest.raises(sqlite3.OperationalError):
        db.execute("SELECT vc_eval('x', 'x', value) FROM json_each('[1, \"a\", 3]')").fetchall()
    assert db.execute("SELECT vc_eval('x', 'x', 4)").fetchone() == (4.0,)
