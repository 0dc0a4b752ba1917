"""The extra functions, defined by one call of an instance."""
import pytest

from vandrelcalc import CallFailed, Evaluator, FailureKind


@pytest.mark.parametrize(
    "text, result, error",
    [
        ("round(2.5) + round(-2.5)", "0", -1),
        ("floor(-2.5) * ceil(2.1)", "-9", -1),
        ("atan2(1, -1)", "2.35619449019234", -1),
        ("log10(1000) + log2(8) + cbrt(-8) + hypot(3, 4)", "9", -1),
        ("pow(2, 0.5)", "1.4142135623731", -1),
        ("asin(2)", "Error", 5),
        ("pow(0, -1)", "Error", 5),
        ("cosh(1000)", "Error", 6),
    ],
)
def test_extra_functions_when_asked_for(text, result, error):
    calc = Evaluator()
    calc.set_extra_functions()
    assert calc.evaluate(text) == result
    assert calc.error_number == error


def test_extra_functions_are_off_by_default_and_can_be_removed():
    calc = Evaluator()
    assert calc.evaluate("round(2.5)") == "Error" and calc.host_functions == []
    calc.set_extra_functions(True)
    assert "round" in calc.host_functions and len(calc.host_functions) == 16
    assert calc.evaluate("trunc(-2.7)") == "-2"
    calc.set_extra_functions(False)
    assert calc.host_functions == []
    assert calc.evaluate("round(2.5)") == "Error"


def test_a_variable_of_their_name_refuses_them_all():
    calc = Evaluator()
    calc["pow"] = 2.0
    with pytest.raises(CallFailed, match="pow is a variable of this instance") as failure:
        calc.set_extra_functions()
    assert failure.value.kind == FailureKind.INVALID_ARGUMENT
    assert calc.host_functions == [] and calc["pow"] == 2.0
