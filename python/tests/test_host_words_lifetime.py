"""A host function's callable is held while its name is defined, and no longer."""
import gc
import weakref

import pytest

from vandrelcalc import Evaluator


def make_adder(n):
    return lambda a: a + n


def test_redefining_releases_each_replaced_callable():
    calc = Evaluator()
    prepared = calc.prepare("g(1)")
    refs = []
    for n in range(1000):
        fn = make_adder(n)
        refs.append(weakref.ref(fn))
        calc.define_function("g", fn)
        del fn
        if n > 0:
            # Dropped when replaced, with no collection needed.
            assert refs[n - 1]() is None, n
        if n % 100 == 0:
            assert prepared.evaluate_number() == 1 + n
    assert refs[-1]() is not None  # the one defined now
    assert calc.evaluate("g(1)") == "1000"
    assert calc.host_functions == ["g"]


@pytest.mark.parametrize(
    "replace",
    [
        lambda calc: calc.define_constant("g", 2),
        lambda calc: calc.undefine_function("g"),
    ],
    ids=["a constant of its name", "undefined"],
)
def test_a_removed_function_is_released(replace):
    calc = Evaluator()
    fn, other = make_adder(1), make_adder(2)
    fn_ref = weakref.ref(fn)
    calc.define_function("g", fn)
    calc.define_function("h", other)
    del fn
    assert calc.evaluate("g(1)") == "2"
    replace(calc)
    gc.collect()
    assert fn_ref() is None
    assert calc.evaluate("h(1)") == "3"  # the other function holds on
    assert calc.host_functions == ["h"]


def test_a_failed_undefinition_keeps_the_callable():
    calc = Evaluator()
    fn = make_adder(1)
    fn_ref = weakref.ref(fn)
    calc.define_function("g", fn)
    del fn
    assert not calc.undefine_constant("g")
    gc.collect()
    assert fn_ref() is not None
    assert calc.evaluate("g(1)") == "2"
