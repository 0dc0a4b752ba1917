"""Bound variables: setting value is update of one name, through clears and misuse alike."""

import gc
import math
import threading

import pytest

from vandrelcalc import BoundVariable, CallFailed, Evaluator, FailureKind


def test_a_loop_through_bound_variables_equals_one_through_update():
    by_name, bound = Evaluator(), Evaluator()
    formula = "x*y - z/2"
    expected = []
    for k in range(5):
        by_name.update(x=k, y=k * 0.5, z=-k)
        expected.append(by_name.evaluate_number(formula))
    prepared = bound.prepare(formula)
    x, y, z = (bound.bind(name) for name in "xyz")
    results = []
    for k in range(5):
        x.value, y.value, z.value = k, k * 0.5, -k
        results.append(prepared.evaluate_number())
    assert results == expected
    assert bound.vars_list == by_name.vars_list
    assert dict(bound) == dict(by_name)


def test_bind_folds_the_name_keeps_a_value_and_creates_a_missing_one():
    calc = Evaluator()
    calc["q"] = 7
    q, n = calc.bind(" Q "), calc.bind("Ｎ")
    assert (q.name, q.value) == ("q", 7.0)
    assert (n.name, n.value) == ("n", 0.0)
    assert isinstance(q, BoundVariable)
    assert repr(q) == "<vandrelcalc.BoundVariable q=7.0>"
    n.value = float("-inf")
    assert calc["n"] == -math.inf
    calc.evaluate("n = 2")
    assert n.value == 2.0


@pytest.mark.parametrize("name", ["sin", "pi", "2x", "a b", ""])
def test_bind_refuses_what_update_refuses_and_creates_nothing(name):
    calc = Evaluator()
    with pytest.raises(CallFailed) as refused:
        calc.bind(name)
    assert refused.value.kind == FailureKind.INVALID_ARGUMENT
    assert len(calc) == 0


def test_after_clear_value_reads_none_and_setting_creates_it_again():
    calc = Evaluator()
    x = calc.bind("x")
    calc["a"] = 1
    calc.clear()
    assert x.value is None
    assert repr(x) == "<vandrelcalc.BoundVariable x=None>"
    calc["b"] = 2
    x.value = 5
    assert list(calc.items()) == [("b", 2.0), ("x", 5.0)]


def test_setting_during_an_evaluation_raises_call_failed():
    calc = Evaluator()
    x = calc.bind("x")
    seen = []

    def probe(value):
        seen.append(x.value)
        with pytest.raises(CallFailed):
            x.value = 100
        return value

    calc.define_function("probe", probe)
    assert calc.evaluate("x = 3, probe(x)") == "3"
    assert seen == [3.0] and x.value == 3.0


def test_the_value_takes_numbers_only():
    calc = Evaluator()
    x = calc.bind("x")
    with pytest.raises(TypeError):
        x.value = "1"
    assert x.value == 0.0


def test_a_bound_variable_keeps_its_evaluator_alive():
    x = Evaluator().bind("x")
    gc.collect()
    x.value = 4
    assert x.value == 4.0


def test_another_thread_is_refused_while_one_evaluates():
    calc = Evaluator()
    x = calc.bind("x")
    inside, release = threading.Event(), threading.Event()
    outcome = []

    def wait(value):
        inside.set()
        release.wait(10)
        return value

    calc.define_function("wait", wait)
    worker = threading.Thread(target=lambda: calc.evaluate("wait(1)"))
    worker.start()
    assert inside.wait(10)
    try:
        x.value = 2
    except RuntimeError as error:
        outcome.append(str(error))
    release.set()
    worker.join()
    assert outcome and "another thread" in outcome[0]
