"""evaluate_many(threads=...): the same results, flags, boxes and instance as one thread."""
import threading

import pytest

from vandrelcalc import Evaluator

np = pytest.importorskip("numpy")


def hostile_values(count):
    rng = np.random.default_rng(2027)
    special = np.array([0.0, -0.0, np.inf, -np.inf, np.nan, 5e-324, -2.2250738585072014e-308,
                        1.7976931348623157e308, np.pi / 2, -np.pi, 1.0])
    bits = rng.integers(0, 2**64, size=count, dtype=np.uint64).view(np.float64)
    angles = np.nextafter(np.arange(count) % 40 * (np.pi / 2), np.inf)
    values = np.where(np.arange(count) % 2 == 0, bits, angles)
    values[: special.size] = special
    values[::97] = 0.0  # errors mid-way
    return values


def run(text, values, threads, boxes=False):
    calc = Evaluator()
    calc["y"] = 3.0
    shown = []
    if boxes:
        calc.error_box = lambda caption, text: shown.append((text, calc.numerical_result))
    prepared = calc.prepare(text)
    results, errors = prepared.evaluate_many("x", values, with_errors=True, threads=threads)
    return (results.tobytes(), errors.tobytes(), shown, calc.vars_list,
            repr(calc.numerical_result), calc.error_number)


@pytest.mark.parametrize("text", ["sin(x)*exp(-x/10)+x^2/3", "1/x + tan(x) - y", "x + rnd(1)",
                                  "w = w + x, w"])
def test_every_thread_count_gives_the_one_thread_call(text):
    values = hostile_values(3 * 8192 + 5)
    one = run(text, values, 1, boxes=True)
    for threads in (2, 3, 8, 0, 64):
        assert run(text, values, threads, boxes=True) == one, threads


def test_host_functions_run_on_the_calling_thread():
    calc = Evaluator()
    callers = set()

    def f(v):
        callers.add(threading.get_ident())
        return 2 * v

    calc.define_function("f", f)
    results = calc.prepare("f(x) + 1").evaluate_many("x", np.arange(20000.0), threads=8)
    assert callers == {threading.get_ident()}
    assert results[-1] == 2 * 19999 + 1


def test_any_shape_and_dtype_over_threads():
    values = np.arange(30000, dtype=np.int32).reshape(100, 300)[:, ::2]
    one = Evaluator().prepare("x/7").evaluate_many("x", values)
    many = Evaluator().prepare("x/7").evaluate_many("x", values, threads=4)
    assert many.shape == (100, 150)
    assert many.tobytes() == one.tobytes()


def run_columns(form, text, x, threads):
    """The columns forms: x and y changing, z one value for every point; with boxes."""
    calc = Evaluator()
    shown = []
    calc.error_box = lambda caption, text: shown.append((text, calc.vars_list,
                                                         calc.numerical_result))
    prepared = calc.prepare(text)
    columns = {"x": x, "y": x[::-1], "z": 0.5}
    if form == "frame":
        pd = pytest.importorskip("pandas")
        columns = pd.DataFrame({"x": x, "y": x[::-1], "z": np.full(x.size, 0.5)})
    if form == "names":
        results, errors = prepared.evaluate_many(list(columns), list(columns.values()),
                                                 with_errors=True, threads=threads)
    else:
        results, errors = prepared.evaluate_many(columns, with_errors=True, threads=threads)
    return (np.asarray(results).tobytes(), np.asarray(errors).tobytes(), shown, calc.vars_list,
            repr(calc.numerical_result), calc.error_number)


@pytest.mark.parametrize("form", ["names", "mapping", "frame"])
def test_the_columns_forms_over_threads_give_the_one_thread_call(form):
    values = hostile_values(3 * 8192 + 5)
    text = "sin(x)*exp(-y/10) + x/y - z^x"
    one = run_columns(form, text, values, 1)
    assert len(one[2]) > 100  # boxes mid-way
    for threads in (2, 8, 0):
        assert run_columns(form, text, values, threads) == one, threads
