"""vandrelcalc.dask on a local cluster of two worker processes, against local evaluations."""
import doctest
import math

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest
from distributed import Client, LocalCluster

import vandrelcalc.dask as vdask
from vandrelcalc import CallFailed, Evaluator


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


def hostile_values(n=3000):
    """Infinities, NaN, both zeros, subnormals, angles next to multiples of pi/2, random bit
    patterns and ordinary values, shuffled so that every partition gets some of each."""
    rng = np.random.default_rng(26)
    quarter_turns = np.arange(-8, 9) * (math.pi / 2)
    special = np.concatenate([
        [np.inf, -np.inf, np.nan, 0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
         1.7976931348623157e308, -1.7976931348623157e308, 1e308, 1.0, -1.0, 0.5],
        quarter_turns, np.nextafter(quarter_turns, np.inf), np.nextafter(quarter_turns, -np.inf),
    ])
    bits = rng.integers(0, 2**64, size=n // 3, dtype=np.uint64, endpoint=False).view(np.float64)
    ordinary = rng.uniform(-50, 50, size=n - len(special) - len(bits))
    values = np.concatenate([special, bits, ordinary])
    rng.shuffle(values)
    return values


def scaled_by(factor):
    def scaled(v):  # a closure: pickled by value, its factor along
        return v * factor
    return scaled


def picky(v):
    if v < 0:
        raise ValueError("negative")  # error 5 at that point
    return math.sqrt(v)


# The host words of the comparisons: constants, a closure, a lambda, a function that raises,
# a function of two arguments, and the extra functions.
HOST = dict(
    constants={"rate": 0.0725, "big": 1.7976931348623157e308},
    functions={"scaled": scaled_by(3.5), "twice": lambda v: 2 * v, "picky": picky,
               "hyp": (math.hypot, 2, 2)},
    extra_functions=True,
)

FORMULAS = [
    "sin(x)*exp(-x/10)+x^2/3",
    "1/(x*1e308)",
    "(x*1e308)>1",
    "a = x*big, 5",
    "tan(x) + x mod 3",
    "sqrt(x) + x^0.5 - x^-2",
    "scaled(x) + twice(x) * rate",
    "picky(x) + hyp(x, rate) + floor(x) + atan2(x, 1)",
]


def host_instance():
    """A local instance with the same host words."""
    calc = Evaluator()
    calc.set_extra_functions()
    for n, v in HOST["constants"].items():
        calc.define_constant(n, v)
    for n, f in HOST["functions"].items():
        fn, lo, hi = (f, 1, 1) if callable(f) else f
        calc.define_function(n, fn, lo, hi)
    return calc


def local(formula, name, values, **scalars):
    """What one local instance answers over all the values."""
    calc = host_instance()
    calc.update(scalars)
    return calc.prepare(formula).evaluate_many(name, values, with_errors=True)


def assert_same_bits(got, want):
    got, want = np.asarray(got), np.asarray(want)
    assert got.dtype == want.dtype and got.shape == want.shape
    assert np.array_equal(got.view(np.uint8), want.view(np.uint8))


@pytest.mark.parametrize("formula", FORMULAS)
def test_a_frame_gives_what_a_local_evaluation_gives_bit_for_bit(client, formula):
    values = hostile_values()
    index = pd.RangeIndex(1000, 1000 + 3 * len(values), 3)
    frame = dd.from_pandas(pd.DataFrame({"x": values}, index=index), npartitions=7)
    results, errors = vdask.evaluate(formula, frame, with_errors=True, **HOST)
    assert results.dtype == np.float64 and errors.dtype == bool
    assert results.divisions == frame.divisions
    got_results, got_errors = dask.compute(results, errors)
    want_results, want_errors = local(formula, "x", values)
    assert_same_bits(got_results.to_numpy(), want_results)
    assert_same_bits(got_errors.to_numpy(), want_errors)
    assert got_results.index.equals(index) and got_errors.index.equals(index)
    # Without the flags, the same results.
    assert_same_bits(vdask.evaluate(formula, frame, **HOST).compute().to_numpy(), want_results)


def test_columns_of_any_numeric_dtype_are_read_as_locally(client):
    rng = np.random.default_rng(7)
    columns = [
        np.array([2**53 + 1, -(2**63), 2**63 - 1, 0, -1] * 20, dtype=np.int64),
        np.array([2**64 - 1, 2**53 + 1, 0, 1] * 25, dtype=np.uint64),
        rng.standard_normal(100).astype(np.float32),
        np.array([True, False] * 50),
    ]
    for values in columns:
        frame = dd.from_pandas(pd.DataFrame({"n": values}), npartitions=3)
        got = vdask.evaluate("n/3 + 1/n", frame, with_errors=True, **HOST)
        for g, want in zip(dask.compute(*got), local("n/3 + 1/n", "n", values)):
            assert_same_bits(g.to_numpy(), want)


def test_several_columns_are_variables_of_their_names(client):
    values = hostile_values(600)
    rng = np.random.default_rng(3)
    pframe = pd.DataFrame({"x": values, "y": rng.permutation(values),
                           "n": rng.integers(-3, 4, size=len(values))})
    frame = dd.from_pandas(pframe, npartitions=5)
    formula = "hyp(x, y) / n + (x > y) - scaled(n)"
    got = dask.compute(*vdask.evaluate(formula, frame, with_errors=True, **HOST))
    want = host_instance().prepare(formula).evaluate_many(pframe, with_errors=True)
    for g, w in zip(got, want):
        assert g.index.equals(w.index)
        assert_same_bits(g.to_numpy(), w.to_numpy())


def test_arrays_of_any_shape_and_chunks_broadcast_with_numbers(client):
    values = hostile_values(2400).reshape(40, 60)
    row = hostile_values()[-60:].copy()
    x = da.from_array(values, chunks=((7, 13, 20), (25, 35)))
    y = da.from_array(row, chunks=30)  # other blocks than x's: aligned before the run
    formula = "scaled(x) / k + rate * y - (x > y)"
    results, errors = vdask.evaluate(formula, {"x": x, "y": y, "k": 0.25}, with_errors=True,
                                     **HOST)
    assert results.shape == errors.shape == (40, 60)
    got = dask.compute(results, errors)
    want = host_instance().prepare(formula).evaluate_many({"x": values, "y": row, "k": 0.25},
                                                          with_errors=True)
    for g, w in zip(got, want):
        assert_same_bits(g, w)
    assert_same_bits(vdask.evaluate("x^2", {"x": x}).compute(), local("x^2", "x", values)[0])


def test_a_worker_prepares_a_formula_once_per_thread_and_keeps_it(client):
    def preparations():
        return client.run(lambda: vdask._cache.preparations)

    threads = client.nthreads()
    frame = dd.from_pandas(pd.DataFrame({"x": hostile_values()}),
                           npartitions=4 * sum(threads.values()))
    formula = vdask.evaluate("x * 3 + twice(x)", frame, **HOST)
    before = preparations()
    formula.compute()
    formula.compute()
    after = preparations()
    # Eight times as many partitions as threads, and at most one preparation a thread.
    assert all(0 <= after[w] - before[w] <= threads[w] for w in threads)
    assert sum(after.values()) > sum(before.values())
    # Other host words are another formula.
    vdask.evaluate("x * 3 + twice(x)", frame, constants={"rate": 1.0},
                   functions=HOST["functions"]).compute()
    assert sum(preparations().values()) > sum(after.values())


def test_each_partition_starts_with_no_variable():
    # One thread runs every partition on the same cached instance: what a partition
    # assigns must not reach the next, so each answers as a local evaluation of its points.
    frame = dd.from_pandas(pd.DataFrame({"x": [1.0, 2.0, 3.0, 4.0, 5.0]}), npartitions=2)
    with dask.config.set(scheduler="synchronous"):
        for _ in range(2):
            assert vdask.evaluate("s = s + x", frame).compute().tolist() == [1, 3, 6, 4, 9]


@pytest.mark.parametrize("call, error", [
    (dict(functions={"sin": abs}), CallFailed),
    (dict(functions={"2x": abs}), CallFailed),
    (dict(constants={"pi": 3.0}), CallFailed),
    (dict(functions={"f": 3.0}), TypeError),
    (dict(data=np.arange(3.0)), TypeError),
    (dict(data={"k": 1.0}), TypeError),
])
def test_refusals_raise_at_the_call_not_in_a_worker(call, error):
    data = call.pop("data", dd.from_pandas(pd.DataFrame({"x": [1.0]}), npartitions=1))
    with pytest.raises(error):
        vdask.evaluate("x", data, **call)


def test_the_module_example():
    assert doctest.testmod(vdask).failed == 0
