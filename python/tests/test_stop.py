"""Stopping long work: a CancelFlag and max_points for evaluate_many, and a stop for the
recalculation of named formulas."""
import math
import threading
import time

import pytest

from vandrelcalc import CallFailed, CancelFlag, Evaluator, FailureKind

np = pytest.importorskip("numpy")

SMOOTH = "sin(x)*exp(-x/10)+x^2/3"


def cancelled(call):
    with pytest.raises(CallFailed) as raised:
        call()
    assert raised.value.kind is FailureKind.CANCELLED
    return raised.value


@pytest.mark.parametrize(
    "form",
    [
        lambda p, xs, **kw: p.evaluate_many("x", xs, with_errors=True, **kw),
        lambda p, xs, **kw: p.evaluate_many("x", xs, with_errors=True, threads=4, **kw),
        lambda p, xs, **kw: p.evaluate_many({"x": xs, "k": 2.0}, with_errors=True, **kw),
        lambda p, xs, **kw: p.evaluate_many(["x", "k"], [xs, 2.0], with_errors=True, threads=4,
                                            **kw),
    ],
    ids=["one variable", "threads", "columns", "columns on threads"],
)
def test_max_points_stops_after_them_and_keeps_what_was_done(form):
    xs = np.arange(10_000, dtype=float) / 8
    expected = Evaluator().prepare(SMOOTH).evaluate_many("x", xs)
    calc = Evaluator()
    stopped = cancelled(lambda: form(calc.prepare(SMOOTH), xs, max_points=2_500))
    assert (stopped.done, stopped.points) == (2_500, xs.size)
    assert np.array_equal(stopped.results[:2_500], expected[:2_500])
    assert np.isnan(stopped.results[2_500:]).all()
    assert not stopped.errors[:2_500].any() and stopped.errors[2_500:].all()
    assert calc["x"] == xs[2_499]
    # A limit the call does not reach changes nothing.
    results, _ = form(calc.prepare(SMOOTH), xs, max_points=xs.size)
    assert np.array_equal(results, expected)


def test_a_flag_set_before_the_call_evaluates_no_point():
    flag = CancelFlag()
    flag.set()
    assert flag.is_set()
    calc = Evaluator()
    calc["x"] = 42
    stopped = cancelled(lambda: calc.prepare(SMOOTH).evaluate_many("x", [1, 2, 3], cancel=flag))
    assert stopped.done == 0 and all(math.isnan(v) for v in stopped.results)
    assert calc["x"] == 42
    flag.clear()
    assert list(calc.prepare("x + 1").evaluate_many("x", [1, 2], cancel=flag)) == [2, 3]


@pytest.mark.parametrize("threads", [1, 4])
@pytest.mark.parametrize("columns", [False, True], ids=["one variable", "columns"])
def test_another_thread_stops_a_long_evaluation(threads, columns):
    # Far more points than run before the flag: each costs no memory (a zero stride).
    xs = np.broadcast_to(1.5, (50_000_000,))
    flag = CancelFlag()
    calc = Evaluator()
    prepared = calc.prepare(SMOOTH)
    setter = threading.Timer(0.05, flag.set)
    setter.start()
    began = time.monotonic()
    if columns:
        call = lambda: prepared.evaluate_many({"x": xs, "k": 2.0}, cancel=flag, threads=threads)
    else:
        call = lambda: prepared.evaluate_many("x", xs, cancel=flag, threads=threads)
    stopped = cancelled(call)
    setter.join()
    assert time.monotonic() - began < 2  # the whole call takes several seconds
    assert 0 < stopped.done < xs.size
    assert stopped.results[stopped.done - 1] == prepared.evaluate_number()
    assert np.isnan(stopped.results[stopped.done:]).all()


def test_a_stopped_recalculation_leaves_the_rest_stale():
    calc = Evaluator()
    formulas = calc.formulas
    formulas["a"] = "r + 1"
    formulas["b"] = "a * 2"
    formulas["c"] = "b - 1"
    formulas.set_stop(max_recalculated=1)
    stopped = cancelled(lambda: formulas.set_input("r", 4))
    assert (stopped.done, stopped.points) == (1, 3)
    assert calc["a"] == 5
    assert formulas.stale == ("b", "c")
    assert formulas.value("c").result == "Error"
    assert calc.evaluate("c") == "Error"
    # A change the set did not make does not raise; it leaves the stale ones for later.
    calc["r"] = 5
    formulas.set_stop()
    assert formulas.recalculate() == 2
    assert formulas.stale == ()
    assert calc["c"] == 11


def test_the_flag_stops_a_recalculation_between_formulas():
    calc = Evaluator()
    flag = CancelFlag()
    calc.define_function("stop", lambda x: (flag.set(), x)[1])
    formulas = calc.formulas
    formulas["a"] = "r + 1"
    formulas["b"] = "stop(a)"
    formulas["c"] = "b + 1"
    flag.clear()
    formulas.set_stop(cancel=flag)
    stopped = cancelled(lambda: formulas.set_input("r", 1))
    assert stopped.done == 2 and formulas.stale == ("c",)
    flag.clear()
    assert formulas.recalculate() == 1 and calc["c"] == 3
