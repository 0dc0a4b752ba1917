"""The Evaluator as Python code expects it: errors that raise, one-shot numbers, names set
for one evaluation, and the variables as a MutableMapping."""

import collections.abc
import decimal
import fractions
import math
import pickle
import pydoc

import pytest

import vandrelcalc
from vandrelcalc import CallFailed, EvaluationError, Evaluator, FailureKind


class TestRaisingErrors:
    @pytest.mark.parametrize(
        "text, number, start, token, hint, shown",
        [
            ("2*(3+4", 1, 2, "(", None, "error 1: parentheses do not balance at '(' (index 2)"),
            ("1/0", 5, 1, "/", "division by zero",
             "error 5: an invalid argument or operand at '/' (index 1); division by zero"),
            ("x=", 0, 2, "", None, "error 0: syntax error: an operand or operator is missing or out of place"),
            ("", 2, 0, "", None, "error 2: the expression is empty"),
            ("１＋😀", 8, 2, "😀", None, "error 8: not a valid name at '😀' (index 2)"),
        ],
    )
    def test_an_error_raises_with_its_number_message_and_diagnostic(self, text, number, start, token, hint, shown):
        calc = Evaluator(raise_errors=True)
        with pytest.raises(EvaluationError) as caught:
            calc.evaluate(text)
        error = caught.value
        assert isinstance(error, ValueError)
        assert str(error) == shown
        assert (error.number, error.message, error.hint) == (number, vandrelcalc.error_message(number), hint)
        assert error.diagnostic == calc.last_diagnostic
        first = error.diagnostic.errors[0]
        assert (first.number, first.start, first.token) == (number, start, token)
        assert (calc.error_captured, calc.error_number) == (True, number)  # the state is kept

    def test_the_first_error_is_carried_and_every_error_is_in_the_diagnostic(self):
        with pytest.raises(EvaluationError) as caught:
            Evaluator(raise_errors=True).evaluate("sqrt(-1)+1/0")
        assert caught.value.number == 5 and "'sqrt' (index 0)" in str(caught.value)
        assert [e.token for e in caught.value.diagnostic.errors] == ["sqrt", "/"]

    def test_results_that_are_no_error_do_not_raise(self):
        calc = Evaluator(raise_errors=True)
        assert [calc.evaluate(t) for t in ("1+1", "' a note", "x = 3")] == ["2", "VandrelCalc Note Line", "3"]
        assert calc.evaluate_number("x*2") == 6.0

    def test_the_default_stays_the_result_text_and_a_call_can_choose(self):
        calc = Evaluator()
        assert calc.raise_errors is False
        assert calc.evaluate("(1") == "Error" and calc.evaluate_number("(1") == 0.0
        with pytest.raises(EvaluationError):
            calc.evaluate("(1", raise_errors=True)
        calc.raise_errors = True
        assert calc.evaluate("(1", raise_errors=False) == "Error"
        with pytest.raises(EvaluationError):
            calc.evaluate_number("(1")

    def test_prepared_expressions_raise_as_their_instance_does(self):
        calc = Evaluator(raise_errors=True)
        prepared = calc.prepare("1/x")
        calc["x"] = 0
        for evaluate in (prepared.evaluate, prepared.evaluate_number):
            with pytest.raises(EvaluationError) as caught:
                evaluate()
            assert caught.value.number == 5
            assert evaluate(raise_errors=False) in ("Error", 0.0)
        calc.raise_errors = False
        assert prepared.evaluate() == "Error"
        with pytest.raises(EvaluationError):
            prepared.evaluate_number(raise_errors=True)
        # evaluate_many reports errors per point instead.
        assert prepared.evaluate_many("x", [0.0, 2.0], with_errors=True)[1].tolist() == [True, False]

    def test_failed_calls_still_raise_call_failed(self):
        with pytest.raises(CallFailed) as caught:
            Evaluator(raise_errors=True).evaluate("1+" * 20000)
        assert not isinstance(caught.value, EvaluationError)
        assert caught.value.kind is FailureKind.OVERFLOW

    def test_the_error_pickles_with_its_attributes(self):
        with pytest.raises(EvaluationError) as caught:
            Evaluator().evaluate("(1", raise_errors=True)
        copy = pickle.loads(pickle.dumps(caught.value))
        assert (str(copy), copy.number, copy.message, copy.hint, copy.diagnostic) == (
            str(caught.value), 1, caught.value.message, None, caught.value.diagnostic)

    def test_the_evaluator_refuses_a_non_keyword_setting(self):
        with pytest.raises(TypeError):
            Evaluator(True)


class TestNamesForOneEvaluation:
    def test_evaluate_number_is_a_one_shot_float(self):
        calc = Evaluator()
        assert calc.evaluate_number("2^10") == 1024.0
        assert calc.evaluate_number("10^300*10^300") == 0.0 and calc.error_number == 6
        assert calc.evaluate_number("r = 2") == 2.0 and calc["r"] == 2.0

    @pytest.mark.parametrize(
        "names",
        [{"x": 3, "Ｙ": 0.5}, [("x", 3), ("y", 0.5)], (("x", 3.0), ("y", fractions.Fraction(1, 2)))],
        ids=["dict", "pairs", "tuple-of-pairs"],
    )
    def test_names_are_set_before_the_evaluation_and_stay(self, names):
        calc = Evaluator()
        assert calc.evaluate("x*y + 1", names=names) == "2.5"
        assert calc.evaluate_number("x", names={"x": 0.1}) == 0.1
        assert dict(calc.items()) == {"x": 0.1, "y": 0.5}

    def test_a_wrong_name_or_value_evaluates_nothing_and_sets_nothing(self):
        calc = Evaluator()
        calc.evaluate("1+1")
        for names, error in (({"x": 1, 2: 3}, TypeError), ({"x": 1, "y": "2"}, TypeError),
                             ({"x": 1, "y": 10**400}, ValueError), ([("x", 1, 2)], ValueError)):
            with pytest.raises(error):
                calc.evaluate("x = 5", names=names)
            assert "x" not in calc and calc.numerical_result == 2.0

    def test_a_refused_name_raises_call_failed_before_the_evaluation(self):
        calc = Evaluator()
        with pytest.raises(CallFailed):
            calc.evaluate("z = 1", names={"a": 1, "pi": 2})
        assert "z" not in calc and calc["a"] == 1.0  # as dict.update leaves the names before


class TestMutableMapping:
    def test_it_is_a_registered_mutable_mapping(self):
        calc = Evaluator()
        assert isinstance(calc, collections.abc.MutableMapping)
        assert issubclass(Evaluator, collections.abc.Mapping)
        missing = [name for name in dir(collections.abc.MutableMapping)
                   if not name.startswith("_") and not hasattr(calc, name)]
        assert missing == []

    def test_update_takes_what_dict_update_takes(self):
        calc = Evaluator()
        calc.update({"a": 1}, b=2)
        calc.update([("c", 3), ("Ａ", 10)])
        calc.update(collections.OrderedDict(d=True), k=decimal.Decimal("0.25"))
        calc.update()
        assert calc.items() == [("a", 10.0), ("b", 2.0), ("c", 3.0), ("d", 1.0), ("k", 0.25)]
        assert dict(calc) == {"a": 10.0, "b": 2.0, "c": 3.0, "d": 1.0, "k": 0.25}

    @pytest.mark.parametrize(
        "key, value, error",
        [
            (1, 2.0, TypeError),          # a name is a str
            (None, 2.0, TypeError),
            ("x", "2", TypeError),        # no text is read as a number
            ("x", None, TypeError),
            ("x", 1j, TypeError),
            ("x", [1.0], TypeError),
            ("x", 10**400, ValueError),   # an int beyond a float's range
        ],
    )
    def test_wrong_keys_and_values_are_refused_and_change_nothing(self, key, value, error):
        calc = Evaluator()
        calc["keep"] = 1
        with pytest.raises(error) as caught:
            calc[key] = value
        assert "x" in str(caught.value) or error is TypeError and key != "x"
        with pytest.raises(error):
            calc.update({key: value})
        assert calc.items() == [("keep", 1.0)]

    def test_values_are_taken_as_float_takes_them(self):
        np = pytest.importorskip("numpy")
        calc = Evaluator()
        calc.update(a=True, b=2**53 + 1, c=np.float32(0.5), d=np.int64(-3), k=fractions.Fraction(1, 3))
        assert calc.values() == [1.0, float(2**53 + 1), 0.5, -3.0, 1 / 3]

    def test_removal_is_refused_with_key_error(self):
        calc = Evaluator()
        calc["x"] = 1
        for remove in (lambda: calc.__delitem__("x"), lambda: calc.pop("x"),
                       lambda: calc.pop("x", 0), calc.popitem):
            with pytest.raises(KeyError, match="clear"):
                remove()
        assert calc["x"] == 1.0
        assert calc.pop("missing", 5) == 5 and calc.pop(3, None) is None
        with pytest.raises(KeyError):
            calc.pop("missing")

    def test_setdefault(self):
        calc = Evaluator()
        assert calc.setdefault("x", 2) == 2.0 and calc.setdefault("Ｘ", 9) == 2.0
        with pytest.raises(TypeError):
            calc.setdefault("y")
        with pytest.raises(CallFailed):
            calc.setdefault("sin", 1)
        assert list(calc) == ["x"]


class TestRepr:
    def test_repr_shows_the_count_and_the_settings(self):
        calc = Evaluator(raise_errors=True)
        calc.error_window_caption = "Calc"
        assert repr(calc) == ("<vandrelcalc.Evaluator: 0 variables, raise_errors=True, "
                              "error_show_enabled=True, error_window_caption='Calc'>")
        calc.update(a=1)
        calc.error_show_enabled = False
        assert repr(calc).startswith("<vandrelcalc.Evaluator: 1 variable, raise_errors=True, error_show_enabled=False")
        calc.update(b=2)
        assert "2 variables" in repr(calc)


@pytest.mark.parametrize("cls", [Evaluator, vandrelcalc.PreparedExpression])
def test_help_describes_every_member(cls):
    for name, member in vars(cls).items():
        if name.startswith("__") and name not in {
                "__init__", "__repr__", "__getitem__", "__setitem__", "__delitem__",
                "__contains__", "__iter__", "__len__"}:
            continue
        doc = (member.__doc__ or "").strip()
        # pybind11 puts the signature line first: a description must follow it.
        description = doc.partition("\n")[2].strip() if doc.startswith(name + "(") else doc
        assert description, name
    text = pydoc.render_doc(cls, renderer=pydoc.plaintext)
    for phrase in ("KeyError for any key that names no variable", "or default (None)",
                   "name in self", "iter(self)"):
        assert cls is not Evaluator or phrase in text, phrase
