"""evaluate_many over several variables: names and columns, mappings and DataFrames."""
import array
import os
import signal
import sys
import threading

import pytest

from vandrelcalc import CallFailed, Evaluator

np = pytest.importorskip("numpy")

FORMULA = "x*sin(y) + z^x"


def point_by_point(text, names, columns, points):
    """The reference: every variable set and the formula evaluated, point by point."""
    ref = Evaluator()
    prepared = ref.prepare(text)
    results, errors = [], []
    for i in range(points):
        for name, column in zip(names, columns):
            values = np.ravel(np.asarray(column, dtype=np.float64))
            ref[name] = float(values[i] if values.size > 1 else values[0])
        results.append(prepared.evaluate_number())
        errors.append(ref.error_captured)
    return np.array(results), errors, ref


def hostile(n, seed):
    rng = np.random.default_rng(seed)
    values = rng.uniform(-10, 10, n)
    values[rng.integers(0, n, n // 4)] = rng.integers(0, 2**64, n // 4, dtype=np.uint64).view(np.float64)
    values[:8] = [0.0, -0.0, np.inf, -np.inf, np.nan, np.pi / 2, -1.0, 1e308]
    return values


def test_columns_equal_the_points_one_by_one_bit_for_bit():
    x, y = hostile(1000, 1), hostile(1000, 2)
    calc = Evaluator()
    results, errors = calc.prepare(FORMULA).evaluate_many(
        ["x", "y", "z"], [x, y, 2.0], with_errors=True)
    expected, expected_errors, ref = point_by_point(FORMULA, "xyz", [x, y, [2.0]], 1000)
    assert results.view(np.uint64).tolist() == expected.view(np.uint64).tolist()
    assert errors.tolist() == expected_errors
    # The instance afterwards: the variables at the last point, the last point's outcome.
    def bits(items):
        return [(name, np.float64(value).view(np.uint64)) for name, value in items]
    assert bits(calc.items()) == bits(ref.items())
    assert calc.error_captured == ref.error_captured
    assert np.float64(calc.raw_result).view(np.uint64) == np.float64(ref.raw_result).view(np.uint64)
    assert calc.numerical_result == ref.numerical_result
    assert calc.vars_list == ref.vars_list


def test_a_mapping_and_names_with_columns_are_the_same_call():
    x = np.linspace(-3, 3, 601)
    y = np.arange(601, dtype=np.int16)
    prepared = Evaluator().prepare(FORMULA)
    by_names = prepared.evaluate_many(["x", "y", "z"], [x, y, 1.5])
    by_mapping = prepared.evaluate_many({"x": x, "y": y, "z": 1.5})
    np.testing.assert_array_equal(by_names, by_mapping)
    np.testing.assert_array_equal(by_names, point_by_point(FORMULA, "xyz", [x, y, [1.5]], 601)[0])


@pytest.mark.parametrize(
    "columns, shape",
    [
        ({"x": np.arange(6.0).reshape(2, 3), "y": np.array([1.0, 2.0, 3.0]), "z": 2}, (2, 3)),
        ({"x": np.arange(3.0)[:, None], "y": np.arange(4.0)[None, :], "z": np.float32(0.5)}, (3, 4)),
        ({"x": np.array(2.0), "y": [1, 2, 3], "z": 3}, (3,)),
        ({"x": 1, "y": 2, "z": 3}, ()),
    ],
    ids=["row-broadcast", "outer", "scalars-and-list", "all-scalars"],
)
def test_columns_broadcast_as_numpy_does(columns, shape):
    results = Evaluator().prepare(FORMULA).evaluate_many(columns)
    assert results.shape == shape
    x, y, z = np.broadcast_arrays(*(np.asarray(columns[k], dtype=np.float64) for k in "xyz"))
    expected = point_by_point(FORMULA, "xyz", [x.ravel(), y.ravel(), z.ravel()], x.size)[0]
    np.testing.assert_array_equal(results.ravel(), expected)


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda p: p.evaluate_many({"x": [1, 2, 3], "y": [1, 2]}), ValueError),
        (lambda p: p.evaluate_many(["x", "y"], [[1, 2, 3]]), ValueError),
        (lambda p: p.evaluate_many({}), ValueError),
        (lambda p: p.evaluate_many({"x": [1, 2], "X": [1, 2]}), CallFailed),
        (lambda p: p.evaluate_many({"x": [1, 2], "pi": [1, 2]}), CallFailed),
        (lambda p: p.evaluate_many({"x": [1j, 2j], "y": 1}), TypeError),
    ],
    ids=["lengths", "names-and-columns", "no-column", "twice", "refused-name", "complex"],
)
def test_refusals_come_before_any_point(call, error):
    calc = Evaluator()
    with pytest.raises(error):
        call(calc.prepare("x+y"))
    assert "x" not in calc and "y" not in calc


def test_a_dataframe_gives_its_columns_by_name_and_series_on_its_index():
    pd = pytest.importorskip("pandas")
    frame = pd.DataFrame({"x": [1.0, 0.0, 3.0], "y": np.array([2, 4, 8], dtype=np.int32)},
                         index=["a", "b", "c"])
    results, errors = Evaluator().prepare("y/x").evaluate_many(frame, with_errors=True)
    assert isinstance(results, pd.Series) and list(results.index) == ["a", "b", "c"]
    assert results.tolist() == [2.0, 0.0, 8.0 / 3.0]
    assert errors.tolist() == [False, True, False]


def test_without_numpy_the_columns_have_one_length_or_one_value(monkeypatch):
    monkeypatch.setitem(sys.modules, "numpy", None)  # import numpy now fails
    prepared = Evaluator().prepare("x*y")
    results = prepared.evaluate_many(["x", "y"], [array.array("d", [1, 2, 3]), 10])
    assert isinstance(results, array.array) and results.tolist() == [10.0, 20.0, 30.0]
    with pytest.raises(ValueError, match="differ in length: 3 and 2"):
        prepared.evaluate_many(["x", "y"], [[1, 2, 3], [1, 2]])


@pytest.mark.skipif(sys.platform == "win32", reason="POSIX signals")
@pytest.mark.parametrize("threads", [1, 4])
def test_ctrl_c_stops_the_columns(threads):
    many = np.broadcast_to(1.5, (30_000_000,))
    prepared = Evaluator().prepare("x*y + sin(x)")
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            prepared.evaluate_many({"x": many, "y": many}, threads=threads)
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
