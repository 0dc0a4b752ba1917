"""Evaluator.names: the names a text uses, without evaluating it."""

import pytest

from vandrelcalc import Evaluator, Names


@pytest.mark.parametrize(
    "text, reads, assigns, functions, constants",
    [
        ("a = b + sin(c) * pi", ("b", "c"), ("a",), ("sin",), ("pi",)),
        ("RND(1) + Sqrt(x) + x", ("x",), (), ("rnd", "sqr"), ()),
        ("", (), (), (), ()),
    ],
)
def test_each_kind_in_order_of_first_appearance(text, reads, assigns, functions, constants):
    names = Evaluator().names(text)
    assert isinstance(names, Names)
    assert (names.reads, names.assigns, names.functions, names.constants) == (
        reads, assigns, functions, constants)
    assert names.diagnostic.errors == ()


def test_spans_are_indices_of_the_text_and_the_instance_stays_as_it_was():
    calc = Evaluator()
    names = calc.names("😀 + ｒ = ｂ * 2 ' note")
    assert names.reads == () and names.diagnostic.errors[0].number == 8
    names = calc.names("ｒ = 😀x * 2")
    assert names.diagnostic.errors[0].token == "😀x"
    names = calc.names("ｒ = ｂ * 2 + ｂ ' note")
    assert names.reads == ("b",) and names.assigns == ("r",)
    assert names.spans == {"reads": ((4, 5),), "assigns": ((0, 1),), "functions": (),
                           "constants": ()}
    assert len(calc) == 0
