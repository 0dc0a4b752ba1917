import array
import contextlib
import gc
import math
import re
import sys
import threading
import weakref
from pathlib import Path

import pytest

import vandrelcalc
from vandrelcalc import CallFailed, Evaluator, FailureKind

np = pytest.importorskip("numpy")

FORMULA = "sin(x)*exp(-x/10)+x^2/3"


@pytest.fixture
def calc():
    return Evaluator()


@contextlib.contextmanager
def unraisable():
    """Collects what is reported as unraisable inside the block."""
    seen = []
    previous = sys.unraisablehook
    sys.unraisablehook = seen.append
    try:
        yield seen
    finally:
        sys.unraisablehook = previous


def test_version_is_the_project_version():
    root = Path(__file__).resolve().parents[2]
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    assert vandrelcalc.__version__ == re.search(r"project\(VandrelCalc VERSION ([0-9.]+)", text).group(1)


def test_the_installed_package_carries_the_licence():
    from importlib import metadata

    distribution = metadata.distribution("vandrelcalc")
    assert distribution.metadata["License"] == "MIT"
    assert "License :: OSI Approved :: MIT License" in distribution.metadata.get_all("Classifier")
    root = Path(__file__).resolve().parents[2]
    licences = [f for f in distribution.files if f.name == "LICENSE"]
    assert len(licences) == 1
    assert licences[0].read_text(encoding="utf-8") == (root / "LICENSE").read_text(encoding="utf-8")


@pytest.mark.parametrize(
    "text, result, number",
    [
        ("1+2*3", "7", -1),
        ("２＊（３＋４）", "14", -1),          # full-width folded
        ("7 mod 4", "3", -1),                 # word operator
        ("2^10 'a comment", "1024", -1),
        ("' only a comment", "VandrelCalc Note Line", -1),
        ("", "", 2),
        ("2*(3+4", "Error", 1),
        ("1/0", "Error", 5),
        ("10^400", "Error", 6),
        ("pi=3", "Error", 7),
        ("😀+1", "Error", 8),
    ],
)
def test_evaluate_results_and_error_numbers(calc, text, result, number):
    assert calc.evaluate(text) == result
    assert calc.error_number == number
    assert calc.error_captured == (number != -1)


def test_properties_after_evaluations(calc):
    calc.evaluate("r = 2")
    assert calc.evaluate("3.14159*r^2") == "12.56636"
    assert calc.numerical_result == pytest.approx(12.56636)
    assert calc.raw_result == pytest.approx(12.56636)
    calc.evaluate("1/0")
    assert (calc.numerical_result, calc.error_captured) == (0.0, True)
    calc.evaluate("' only a comment")
    assert math.isnan(calc.raw_result)
    assert calc.error_show_enabled is True
    assert calc.error_window_caption == "[岚舟表达式求值控件]发现错误：("
    calc.error_window_caption = "計算 😀"
    assert calc.error_window_caption == "計算 😀"
    assert calc.vars_list == "r\t=\t2\r\n"


@pytest.mark.parametrize(
    "text, number, token",
    [
        ("2*(3+4", 1, "("),
        ("１＋😀", 8, "😀"),          # a span after an astral character, in str indices
        ("😀😀 + (1", 8, "😀😀"),
        ("sqrt(-1)", 5, "sqrt"),
    ],
)
def test_diagnostic_spans_index_the_python_text(calc, text, number, token):
    calc.evaluate(text)
    diagnostic = calc.last_diagnostic
    first = diagnostic.errors[0]
    assert diagnostic.text == text
    assert first.shown and first.token == token
    assert diagnostic.text[first.start:first.end] == token
    assert diagnostic.errors[-1].number == calc.error_number
    assert first.number == number
    assert first.message == vandrelcalc.error_message(first.number)
    assert first.message_zh == vandrelcalc.error_message(first.number, chinese=True)


def test_each_error_has_a_hint_of_its_own(calc):
    calc.evaluate("sqrt(-1) + 1/0")
    assert [e.hint for e in calc.last_diagnostic.errors] == ["", "division by zero"]
    calc.evaluate("2 * ａｓｉｎ(0.5)")
    (error,) = calc.last_diagnostic.errors
    assert error.token == "ａｓｉｎ"
    assert error.hint == (
        "ａｓｉｎ is not a function; did you mean arcsin? (asin comes with the opt-in extras)"
    )
    # Appended last: the fields before it keep their places.
    assert error._fields[-1] == "hint" and error[7] == error.hint


def test_diagnostic_is_empty_without_error_and_messages_cover_0_to_9(calc):
    calc.evaluate("1+1")
    assert calc.last_diagnostic.errors == ()
    assert vandrelcalc.error_message(1) == "parentheses do not balance"
    assert vandrelcalc.error_message(1, chinese=True) == "括号不配对! "
    assert all(vandrelcalc.error_message(n) for n in range(10))
    assert vandrelcalc.error_message(10) == ""


class TestMapping:
    def test_set_get_contains_and_key_folding(self, calc):
        calc["x"] = 2.5
        calc["  ＹＹ "] = -1.0
        assert calc["x"] == 2.5 and calc["yy"] == -1.0 and calc["YY"] == -1.0
        assert "x" in calc and "Yy" in calc and "z" not in calc and 3 not in calc
        assert calc.evaluate("x*yy") == "-2.5"
        assert calc.get("z") is None and calc.get("z", 7) == 7 and calc.get("x") == 2.5
        calc["x"] = 0.1
        assert calc["x"] == 0.1  # exact, not through a 15-digit text
        calc["n"] = math.inf
        assert calc["n"] == math.inf
        calc["n"] = math.nan
        assert math.isnan(calc["n"])
        for missing in ("missing", 1, None, ("x",)):  # a key that is no str names no variable
            with pytest.raises(KeyError):
                calc[missing]
            assert calc.get(missing, 7) == 7

    def test_iteration_is_in_slot_order_including_names_set_since_the_last_evaluation(self, calc):
        calc.evaluate("b = 1")
        calc.evaluate("a = 2")
        calc["c"] = 3
        calc["Ｂ"] = 10  # an existing slot keeps its place
        assert list(calc) == ["b", "a", "c"]
        assert len(calc) == 3
        calc.evaluate("d = a + c")
        assert calc.keys() == ["b", "a", "c", "d"]
        assert calc.items() == [("b", 10.0), ("a", 2.0), ("c", 3.0), ("d", 5.0)]
        assert calc.values() == [10.0, 2.0, 3.0, 5.0]

    def test_clear_and_no_single_removal(self, calc):
        calc.evaluate("a = 1")
        calc.evaluate("b = 2")
        with pytest.raises(KeyError, match="clear"):
            del calc["a"]
        assert list(calc) == ["a", "b"]
        calc.clear()
        assert list(calc) == [] and "a" not in calc
        calc["b"] = 1
        calc["a"] = 2
        assert list(calc) == ["b", "a"]

    @pytest.mark.parametrize("name", ["pi", "sin", "2x", "x and y", "", "a-b", "x2e5"])
    def test_refused_names_change_nothing(self, calc, name):
        calc["keep"] = 1
        with pytest.raises(CallFailed) as failure:
            calc[name] = 5
        assert failure.value.kind is FailureKind.INVALID_ARGUMENT
        assert list(calc) == ["keep"]


class TestErrorBox:
    def test_callable_receives_the_first_error_while_enabled(self, calc):
        shown = []
        calc.error_box = lambda caption, text: shown.append((caption, text))
        calc.error_window_caption = "Oops"
        assert calc.evaluate("1/0") == "Error"
        assert shown == [("Oops", "错误号：5\r\n错误信息：" + vandrelcalc.error_message(5, chinese=True))]
        calc.error_show_enabled = False
        calc.evaluate("1/0")
        assert len(shown) == 1
        calc.error_show_enabled = True
        calc.error_box = None
        calc.evaluate("1/0")
        assert len(shown) == 1 and calc.error_box is None

    def test_a_raising_callable_is_reported_and_the_evaluation_goes_on(self, calc):
        def box(caption, text):
            raise ValueError("box failed")

        calc.error_box = box
        with unraisable() as reported:
            assert calc.evaluate("(1") == "Error"
            assert calc.error_number == 1
            assert calc.evaluate("1+1") == "2"
        assert len(reported) == 1 and isinstance(reported[0].exc_value, ValueError)

    def test_reentry_from_the_box_fails_the_inner_call_only(self, calc):
        inner = []

        def box(caption, text):
            with pytest.raises(CallFailed) as failure:
                calc.evaluate("1+1")
            inner.append(failure.value.kind)

        calc.error_box = box
        assert calc.evaluate("1/0") == "Error"
        assert inner == [FailureKind.INVALID_ARGUMENT]

    def test_non_callable_is_refused(self, calc):
        with pytest.raises(TypeError):
            calc.error_box = 42


LONE = "x\udc80"  # a lone surrogate at index 1, as surrogateescape decoding leaves one


@pytest.mark.parametrize(
    "use",
    [
        lambda calc: calc.evaluate(LONE),
        lambda calc: calc.prepare(LONE),
        lambda calc: calc.__setitem__(LONE, 1.0),
        lambda calc: calc[LONE],
        lambda calc: calc.get(LONE),
        lambda calc: LONE in calc,
        lambda calc: calc.prepare("x").evaluate_many(LONE, [1.0]),
        lambda calc: calc.define_function(LONE, abs),
        lambda calc: calc.define_constant(LONE, 1.0),
        lambda calc: calc.undefine_function(LONE),
        lambda calc: calc.undefine_constant(LONE),
        lambda calc: setattr(calc, "error_window_caption", LONE),
    ],
    ids=["evaluate", "prepare", "setitem", "getitem", "get", "contains", "evaluate_many",
         "define_function", "define_constant", "undefine_function", "undefine_constant", "caption"],
)
def test_text_that_is_not_valid_unicode_is_a_value_error(calc, use):
    with pytest.raises(ValueError, match=r"not valid Unicode \(a lone surrogate, U\+DC80 at index 1\)"):
        use(calc)
    assert list(calc) == [] and calc.host_functions == [] and calc.host_constants == []
    assert calc.evaluate("1+1") == "2"


def test_texts_with_astral_characters_and_bytes_are_still_read(calc):
    assert calc.evaluate("😀") == "Error" and calc.error_number == 8  # a valid pair
    assert calc.evaluate(b"1+1") == "2"


def test_call_failed_is_a_runtime_error_with_its_kind(calc):
    with pytest.raises(RuntimeError) as failure:
        calc.evaluate("1+" * 20000)
    assert isinstance(failure.value, CallFailed)
    assert failure.value.kind is FailureKind.OVERFLOW
    assert calc.evaluate("1+1") == "2"  # the instance stays usable


class TestPrepared:
    def test_evaluate_and_evaluate_number_match_the_evaluator(self, calc):
        other = Evaluator()
        prepared = calc.prepare("ｘ = ｘ + 1 ' counts")
        assert prepared.exp == "x = x + 1 "
        for _ in range(3):
            assert prepared.evaluate() == other.evaluate("ｘ = ｘ + 1 ' counts")
        assert prepared.evaluate_number() == 4.0 and calc["x"] == 4.0
        failing = calc.prepare("2*(3")
        failing.evaluate()
        assert failing.last_diagnostic == calc.last_diagnostic
        assert calc.last_diagnostic.errors[0].token == "("

    def test_evaluate_many_matches_a_loop_of_evaluate_number(self, calc):
        values = np.concatenate([np.linspace(-5, 50, 1001), [0.0, -0.0, np.inf, np.nan]])
        for text in (FORMULA, "sqrt(x) + 1/x", "ln(x)"):
            prepared = calc.prepare(text)
            results, errors = prepared.evaluate_many("x", values, with_errors=True)
            # The reference: the variable set and the expression evaluated point by point.
            ref = Evaluator()
            ref_prepared = ref.prepare(text)
            expected, expected_errors = [], []
            for v in values:
                ref["x"] = float(v)
                expected.append(ref_prepared.evaluate_number())
                expected_errors.append(ref.error_captured)
            assert isinstance(results, np.ndarray) and results.dtype == np.float64
            np.testing.assert_array_equal(results, np.array(expected))
            assert errors.tolist() == expected_errors
            assert calc["x"] == values[-1] or math.isnan(calc["x"])

    @pytest.mark.parametrize(
        "values",
        [
            array.array("d", [1.0, 2.0, 3.0]),
            [1, 2, 3],
            (v for v in (1.0, 2.0, 3.0)),
            np.array([1.0, 9.0, 2.0, 9.0, 3.0])[::2],  # strided
            memoryview(array.array("d", [1.0, 2.0, 3.0])),
        ],
    )
    def test_evaluate_many_takes_any_buffer_or_iterable(self, calc, values):
        results = calc.prepare("x^2").evaluate_many("x", values)
        assert results.tolist() == [1.0, 4.0, 9.0]

    @pytest.mark.parametrize(
        "dtype",
        ["int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64", ">i4", "<u2",
         "float16", "float32", ">f8", "longdouble"],
    )
    def test_evaluate_many_converts_every_real_dtype_to_double(self, calc, dtype):
        values = np.array([0, 1, 7, 100, 127], dtype=dtype)
        results = calc.prepare("x*2").evaluate_many("x", values)
        assert results.dtype == np.float64
        assert results.tolist() == [0.0, 2.0, 14.0, 200.0, 254.0]

    @pytest.mark.parametrize(
        "dtype, value",
        [("int64", -(2**63)), ("int64", 2**63 - 1), ("uint64", 2**64 - 1), ("int8", -128),
         ("uint32", 2**32 - 1), (">i8", -3), ("float16", -65504), ("float16", 6e-8),
         ("float16", math.inf), ("float32", 0.1), (">f4", 3e38), ("bool", True)],
    )
    def test_evaluate_many_converts_edge_values_exactly(self, calc, dtype, value):
        item = np.array(value, dtype=dtype)
        calc.prepare("x").evaluate_many("x", item)
        assert calc["x"] == float(item)  # the variable holds the value as converted

    @pytest.mark.parametrize(
        "values",
        [
            np.array(2.5),                                      # 0-d
            np.arange(12.0).reshape(3, 4),                      # C order
            np.asfortranarray(np.arange(12.0).reshape(3, 4)),   # F order
            np.arange(60.0).reshape(3, 4, 5)[::2, 1::2, ::-3],  # strided, negative step
            np.broadcast_to(np.arange(3.0), (4, 3)),            # zero strides
            np.arange(24, dtype=np.int16).reshape(2, 3, 4).transpose(2, 0, 1),
            np.zeros((0, 3)),
        ],
    )
    def test_evaluate_many_keeps_the_shape_and_runs_in_c_order(self, calc, values):
        seen = []
        calc.define_function("see", lambda a: seen.append(a) or a)
        results, errors = calc.prepare("see(x)/(x-2)").evaluate_many("x", values, with_errors=True)
        assert results.shape == errors.shape == values.shape
        assert results.flags.c_contiguous and errors.dtype == np.bool_
        flat = [float(v) for v in values.flat]  # .flat is C order whatever the layout
        assert seen == flat
        expected = [0.0 if v == 2 else v / (v - 2) for v in flat]
        assert results.ravel().tolist() == pytest.approx(expected)
        assert errors.ravel().tolist() == [v == 2 for v in flat]

    @pytest.mark.parametrize(
        "values, named",
        [
            (np.zeros(3, dtype=np.complex128), "complex128, a buffer of complex numbers"),
            (np.array([1, None], dtype=object), "object, a buffer of Python objects"),
            (np.array(["ab"]), "<U2"),
            (np.zeros(2, dtype="datetime64[s]"), "datetime64[s], which gives no buffer"),
            (np.zeros(2, dtype=[("a", "f8")]), "[('a', '<f8')]"),
            (array.array("u", "ab"), "array, a buffer of items that are no numbers (format 'w')"),
        ],
    )
    def test_evaluate_many_refuses_buffers_that_are_no_real_numbers(self, calc, values, named):
        with pytest.raises(TypeError, match="values must be real numbers") as failure:
            calc.prepare("x").evaluate_many("x", values)
        assert named in str(failure.value)
        assert "x" not in calc

    def test_evaluate_many_refused_name_and_empty_input(self, calc):
        prepared = calc.prepare("x")
        with pytest.raises(CallFailed):
            prepared.evaluate_many("pi", [1.0])
        assert "x" not in calc
        assert prepared.evaluate_many("x", []).shape == (0,)

    def test_evaluate_many_without_numpy_returns_array_d(self, calc, monkeypatch):
        monkeypatch.setitem(sys.modules, "numpy", None)
        results, errors = calc.prepare("1/x").evaluate_many("x", [1.0, 0.0, 4.0], with_errors=True)
        assert isinstance(results, array.array) and results.typecode == "d"
        assert results.tolist() == [1.0, 0.0, 0.25] and list(errors) == [0, 1, 0]
        # Other shapes: a memoryview of that shape.
        square = memoryview(array.array("i", [1, 0, 4, 2])).cast("B").cast("i", [2, 2])
        results, errors = calc.prepare("1/x").evaluate_many("x", square, with_errors=True)
        assert (results.format, results.shape, errors.shape) == ("d", (2, 2), (2, 2))
        assert results.tolist() == [[1.0, 0.0], [0.25, 0.5]] and errors.tolist() == [[0, 1], [0, 0]]
        scalar = calc.prepare("x+1").evaluate_many("x", memoryview(array.array("d", [2.0])).cast("B").cast("d", []))
        assert scalar.shape == () and scalar.tolist() == 3.0

    def test_error_box_and_host_function_are_called_with_the_gil_released(self, calc):
        shown = []
        calc.error_box = lambda caption, text: shown.append(text)
        calc.define_function("half", lambda a: a / 2)
        values = np.array([4.0, -1.0, 9.0, -4.0])
        results = calc.prepare("sqrt(x) + half(x)").evaluate_many("x", values)
        assert results.tolist() == [4.0, 0.0, 7.5, 0.0]
        assert len(shown) == 2


class TestThreads:
    def test_use_from_another_thread_during_a_call_raises(self, calc):
        values = np.linspace(0, 10, 4_000_000)
        prepared = calc.prepare(FORMULA)
        worker = threading.Thread(target=prepared.evaluate_many, args=("x", values))
        refused = 0
        worker.start()
        while worker.is_alive():
            try:
                calc.evaluate("1+1")
            except RuntimeError as error:
                assert not isinstance(error, CallFailed)
                refused += 1
        worker.join()
        assert refused > 0
        assert calc.evaluate("1+1") == "2"

    def test_separate_instances_run_in_parallel_threads(self):
        values = np.linspace(0, 10, 200_000)
        expected = Evaluator().prepare(FORMULA).evaluate_many("x", values)
        out = [None] * 4
        prepared = [Evaluator().prepare(FORMULA) for _ in out]

        def run(i):
            out[i] = prepared[i].evaluate_many("x", values)

        threads = [threading.Thread(target=run, args=(i,)) for i in range(len(out))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for result in out:
            np.testing.assert_array_equal(result, expected)


class TestHostWords:
    def test_functions_and_their_outcomes(self, calc):
        calc.define_function("hyp", lambda *a: math.hypot(*a), 2, 3)
        calc.define_function("root", math.sqrt)
        calc.define_function("big", math.exp)
        calc.define_function("broken", lambda a: "not a number")
        calc.define_function("crash", lambda a: 1 / 0)
        cases = [
            ("hyp(3, 4)", "5", -1),
            ("ＨＹＰ(2, 3, 6)", "7", -1),
            ("hyp(1)", "Error", 5),
            ("root(-1)", "Error", 5),   # ValueError: a domain error
            ("big(1000)", "Error", 6),  # OverflowError
            ("broken(1)", "Error", 9),
            ("crash(1)", "Error", 9),
        ]
        with unraisable() as reported:
            for text, result, number in cases:
                assert (calc.evaluate(text), calc.error_number) == (result, number), text
        assert [type(r.exc_value) for r in reported] == [TypeError, ZeroDivisionError]
        assert sorted(calc.host_functions) == ["big", "broken", "crash", "hyp", "root"]
        assert calc.undefine_function("hyp") and not calc.undefine_function("hyp")
        assert calc.evaluate("hyp(3, 4)") == "Error"

    def test_constants(self, calc):
        calc.define_constant("rate", 0.0725)
        assert calc.prepare("rate").evaluate_number() == 0.0725
        assert calc.evaluate("rate = 1") == "Error" and calc.error_number == 7
        assert "rate" not in calc and calc.host_constants == ["rate"]
        with pytest.raises(CallFailed):
            calc.define_constant("sin", 1)
        assert calc.undefine_constant("rate") and calc.host_constants == []


class TestLifetimes:
    def test_callables_are_released_with_the_instance(self):
        class Box:
            def __call__(self, caption, text):
                pass

        calc = Evaluator()
        box, fn = Box(), Box()
        box_ref, fn_ref = weakref.ref(box), weakref.ref(fn)
        calc.error_box = box
        calc.define_function("f", lambda a, keep=fn: a)
        prepared = calc.prepare("f(1)")
        del box, fn
        prepared.evaluate_many("x", np.arange(10.0))
        assert box_ref() is not None and fn_ref() is not None
        del calc  # the prepared expression keeps its instance
        assert box_ref() is not None
        assert prepared.evaluate() == "1"
        del prepared
        gc.collect()
        assert box_ref() is None and fn_ref() is None

    def test_reference_counts_are_balanced(self, calc):
        box = lambda caption, text: None  # noqa: E731
        fn = lambda a: a  # noqa: E731
        before = sys.getrefcount(box), sys.getrefcount(fn), sys.getrefcount(calc)
        for _ in range(100):
            calc.error_box = box
            calc.error_box = None
            calc.define_function("f", fn)
            calc.evaluate("f(1/0)")
            calc.undefine_function("f")
            calc.prepare("1").evaluate()
            calc.last_diagnostic
        assert (sys.getrefcount(box), sys.getrefcount(fn), sys.getrefcount(calc)) == before

    def test_many_instances_do_not_leak(self):
        def rss_kib():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * 4

        def churn(n):
            for i in range(n):
                calc = Evaluator()
                calc.error_box = lambda caption, text: None
                calc.define_function("f", lambda a: a)
                calc[f"v{i}"] = i
                prepared = calc.prepare("f(v%d) + (1" % i)
                prepared.evaluate()
                prepared.evaluate_many(f"v{i}", np.arange(16.0))
                calc.last_diagnostic

        churn(2000)
        gc.collect()
        start = rss_kib()
        churn(20000)
        gc.collect()
        assert rss_kib() - start < 4096


def test_help_texts():
    assert "one thread at a time" in Evaluator.__doc__
    assert "result text" in Evaluator.evaluate.__doc__
    assert "GIL" in vandrelcalc.PreparedExpression.evaluate_many.__doc__
    assert vandrelcalc.__doc__.strip()


def test_stubs_are_installed_and_name_the_public_interface():
    import ast

    package = Path(vandrelcalc.__file__).parent
    assert (package / "py.typed").exists()
    tree = ast.parse((package / "__init__.pyi").read_text(encoding="utf-8"))
    stubbed = {node.name: node for node in tree.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    assert set(vandrelcalc.__all__) - {"__version__"} == set(stubbed)
    for cls in (Evaluator, vandrelcalc.PreparedExpression):
        members = {
            n.name if isinstance(n, ast.FunctionDef) else n.target.id
            for n in stubbed[cls.__name__].body
            if isinstance(n, (ast.FunctionDef, ast.AnnAssign))
        }
        public = {name for name in vars(cls) if not name.startswith("_")}
        assert public <= members, public - members


class TestStrictNames:
    def test_a_misspelt_name_is_error_4_and_stays_undefined(self, calc):
        assert calc.strict_names is False
        calc.strict_names = True
        calc["radius"] = 2
        assert calc.evaluate("3.14*raduis^2") == "Error" and calc.error_number == 4
        first = calc.last_diagnostic.errors[0]
        assert (first.start, first.end, first.hint) == (5, 11, "raduis is not defined")
        assert "raduis" not in calc
        assert calc.evaluate("area = 3.14*radius^2") == "12.56" and "area" in calc

    def test_prepared_and_bulk_evaluations_define_nothing_either(self, calc):
        calc.strict_names = True
        prepared = calc.prepare("t*k")
        results, errors = prepared.evaluate_many("t", np.array([1.0, 2.0]), with_errors=True)
        assert list(results) == [0, 0] and list(errors) == [True, True]
        assert "k" not in calc and calc["t"] == 2
        calc["k"] = 10
        assert prepared.evaluate_number() == 20

    def test_cannot_change_during_an_evaluation(self, calc):
        def turn():
            calc.strict_names = True
            return 1

        calc.define_function("turn", turn, 0, 0)
        with unraisable() as reported:
            assert calc.evaluate("turn()") == "Error" and calc.error_number == 9
        assert [type(r.exc_value) for r in reported] == [CallFailed]
        assert calc.strict_names is False


def test_a_host_function_of_no_argument_is_called_with_an_empty_group(calc):
    calls = []

    def opt(*items):
        calls.append(items)
        return 100 + sum(items)

    calc.define_function("opt", opt, 0, 2)
    assert calc.evaluate("opt() + opt(1, 2)") == "203"
    assert calls == [(), (1.0, 2.0)]
    assert calc.prepare("2*opt()").evaluate_number() == 200
    assert calc.evaluate("sin()") == "Error" and calc.error_number == 0
