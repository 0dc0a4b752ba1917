"""Evaluator.formulas: named formulas as a mapping, recalculated when their inputs change."""

import collections.abc

import pytest

from vandrelcalc import CallFailed, Evaluator, FailureKind, FormulaValue


def test_a_formula_is_a_mapping_entry_and_a_read_only_variable():
    calc = Evaluator()
    calc["r"] = 2
    formulas = calc.formulas
    assert isinstance(formulas, collections.abc.MutableMapping)
    formulas["area"] = "pi*r^2"
    assert formulas.define("twice", "area * 2") == 1
    assert dict(formulas) == {"area": "pi*r^2", "twice": "area * 2"}
    assert "AREA" in formulas and "r" not in formulas
    calc.evaluate("r = 1")
    assert calc["twice"] == pytest.approx(6.28318530717958)
    assert formulas.set_input("r", 3) == 2
    assert formulas.value("area") == FormulaValue("28.2743338823081", calc["area"],
                                                  formulas.value("area").diagnostic, None)
    with pytest.raises(CallFailed):
        calc["area"] = 1
    assert calc.evaluate("area = 1") == "Error" and calc.error_number == 7
    del formulas["twice"]
    assert list(formulas) == ["area"]
    calc["twice"] = 5  # a plain variable again
    with pytest.raises(KeyError):
        del formulas["twice"]
    with pytest.raises(KeyError):
        formulas.value("twice")


def test_a_cycle_raises_with_its_members_and_changes_nothing():
    calc = Evaluator()
    calc.formulas["a"] = "b + 1"
    with pytest.raises(CallFailed) as raised:
        calc.formulas["b"] = "a * 2"
    assert raised.value.cycle == ("b", "a", "b")
    assert raised.value.kind is FailureKind.INVALID_ARGUMENT
    assert list(calc.formulas) == ["a"]
    with pytest.raises(CallFailed):
        calc.formulas["c"] = "d = 1"


def test_a_failed_formula_carries_its_diagnostic_and_fails_what_reads_it():
    calc = Evaluator()
    calc.formulas["inv"] = "1/x"
    calc.formulas["half"] = "inv/2"
    inv = calc.formulas.value("inv")
    assert inv.result == "Error" and inv.diagnostic.errors[0].number == 5
    assert calc.formulas.value("half")[::3] == ("Error", "inv")
    calc["x"] = 4
    assert calc.formulas.value("half") == ("0.125", 0.125, calc.formulas.value("half").diagnostic,
                                           None)
