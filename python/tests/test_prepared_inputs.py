"""Prepared inputs: evaluate_number(x, y, ...) is update of each input and evaluate_number()."""

import math

import pytest

from vandrelcalc import CallFailed, EvaluationError, Evaluator, FailureKind


@pytest.mark.parametrize("formula", ["x*y - z/2", "w = x/y + z", "1/(x*1e308) + y*z"])
def test_evaluating_from_values_equals_a_loop_through_update(formula):
    by_name, by_values = Evaluator(), Evaluator()
    shown = {id(by_name): [], id(by_values): []}
    for calc in (by_name, by_values):
        calc.error_box = lambda caption, text, calc=calc: shown[id(calc)].append(calc.vars_list)
    loop = by_name.prepare(formula)
    prepared = by_values.prepare(formula, inputs=("x", "y", "z"))
    points = [(1, 2, 3), (10, 0, 1), (0.5, -0.0, 2), (10, 3, 4), (math.inf, 1, 1), (2, 1, 5)]
    for x, y, z in points:
        by_name.update(x=x, y=y, z=z)
        expected = loop.evaluate_number()
        assert prepared.evaluate_number(x, y, z) == expected
        assert by_values.error_number == by_name.error_number
    assert by_values.vars_list == by_name.vars_list
    assert dict(by_values) == dict(by_name)
    assert shown[id(by_values)] == shown[id(by_name)]


def test_inputs_are_folded_checked_and_created_by_the_first_evaluation():
    calc = Evaluator()
    prepared = calc.prepare("x_1 + y", inputs=[" X_1 ", "Ｙ"])
    assert prepared.inputs == ("x_1", "y")
    assert calc.prepare("1").inputs == ()
    assert dict(calc) == {}
    assert prepared.evaluate_number(2, True) == 3.0
    assert list(calc) == ["x_1", "y"]
    for refused in (["x", "X"], ["sin"], ["2x"]):
        with pytest.raises(CallFailed) as failure:
            calc.prepare("x", inputs=refused)
        assert failure.value.kind == FailureKind.INVALID_ARGUMENT


def test_a_wrong_count_of_values_changes_nothing_and_errors_raise_when_asked():
    calc = Evaluator()
    prepared = calc.prepare("x / y", inputs=("x", "y"))
    assert prepared.evaluate_number(1, 4) == 0.25
    with pytest.raises(CallFailed, match="given 1 values for 2 inputs"):
        prepared.evaluate_number(5)
    assert dict(calc) == {"x": 1.0, "y": 4.0}
    with pytest.raises(TypeError):
        prepared.evaluate_number("a", 1)
    assert prepared.evaluate_number(1, 0) == 0.0
    with pytest.raises(EvaluationError):
        prepared.evaluate_number(2, 0, raise_errors=True)
    assert dict(calc) == {"x": 2.0, "y": 0.0}
    # Without values, the plain evaluation of the variables as they stand.
    assert prepared.evaluate_number() == 0.0
