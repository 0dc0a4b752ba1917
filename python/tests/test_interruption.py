"""Ctrl-C during bulk evaluation, and the exceptions that end a whole call."""
import os
import signal
import sys
import threading
import time

import pytest

from vandrelcalc import Evaluator

np = pytest.importorskip("numpy")

# Far more points than run before the signal: an evaluation that missed it would take
# seconds, while each point's input costs no memory (a zero stride).
MANY = np.broadcast_to(1.5, (30_000_000,))
SIGNAL_AFTER = 0.2  # seconds
ANSWER_WITHIN = 0.25  # seconds from the signal to the exception, on a loaded machine


class Stop(Exception):
    pass


@pytest.fixture
def calc():
    return Evaluator()


@pytest.fixture
def sigint_handler():
    """Installs a SIGINT handler for the test and restores the previous one."""
    previous = signal.getsignal(signal.SIGINT)
    yield lambda handler: signal.signal(signal.SIGINT, handler)
    signal.signal(signal.SIGINT, previous)


def interrupted(call, expected):
    """Sends SIGINT to the process during call(); returns the seconds from the signal to
    the exception expected."""
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(SIGNAL_AFTER, send)
    timer.start()
    try:
        with pytest.raises(expected):
            call()
        raised = time.monotonic()
    finally:
        timer.cancel()
    assert sent, "the call ended before the signal"
    return raised - sent[0]


@pytest.mark.skipif(sys.platform == "win32", reason="POSIX signals")
class TestCtrlC:
    @pytest.mark.parametrize(
        "handler, expected",
        [(signal.default_int_handler, KeyboardInterrupt), ("raise Stop", Stop)],
    )
    def test_bulk_evaluation_stops_with_what_the_handler_raises(self, sigint_handler, handler, expected):
        if handler == "raise Stop":
            def handler(signum, frame):
                raise Stop
        sigint_handler(handler)
        calc = Evaluator()
        prepared = calc.prepare("x*2+sin(x)")
        assert interrupted(lambda: prepared.evaluate_many("x", MANY), expected) < ANSWER_WITHIN
        assert calc["x"] == 1.5  # the points that ran had their effects
        assert prepared.evaluate_many("x", [1.0, 2.0]).tolist() == [2 + np.sin(1.0), 4 + np.sin(2.0)]

    def test_slow_points_make_short_blocks(self, sigint_handler):
        sigint_handler(signal.default_int_handler)
        prepared = Evaluator().prepare("+".join(["sin(x)"] * 3000))  # about 0.1 ms a point
        values = np.zeros(30_000)
        assert interrupted(lambda: prepared.evaluate_many("x", values), KeyboardInterrupt) < ANSWER_WITHIN

    def test_a_handler_that_returns_lets_the_evaluation_go_on(self, sigint_handler):
        calls = []
        sigint_handler(lambda signum, frame: calls.append(signum))
        prepared = Evaluator().prepare("x*2")
        values = np.broadcast_to(1.0, (2_000_000,))
        timer = threading.Timer(0.01, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        results = prepared.evaluate_many("x", values)
        timer.join()
        assert calls == [signal.SIGINT]
        assert results.shape == values.shape and (results == 2.0).all()

    def test_with_a_python_host_function_the_interrupt_ends_the_call(self, sigint_handler):
        sigint_handler(signal.default_int_handler)
        calc = Evaluator()
        calls = []
        calc.define_function("f", lambda a: calls.append(a) or a)
        boxes = []
        calc.error_box = lambda caption, text: boxes.append(text)
        prepared = calc.prepare("f(x) + (1/0)")
        reported = []
        previous, sys.unraisablehook = sys.unraisablehook, reported.append
        try:
            assert interrupted(lambda: prepared.evaluate_many("x", MANY), KeyboardInterrupt) < ANSWER_WITHIN
        finally:
            sys.unraisablehook = previous
        assert reported == []  # not printed as "Exception ignored"
        assert 0 < len(calls) < len(MANY) and len(boxes) <= len(calls)


def raise_(exception):
    raise exception


FATAL = [KeyboardInterrupt, lambda: SystemExit(3), GeneratorExit]
CALLS = {
    "evaluate": lambda calc, text: calc.evaluate(text),
    "prepared evaluate": lambda calc, text: calc.prepare(text).evaluate(),
    "evaluate_number": lambda calc, text: calc.prepare(text).evaluate_number(),
    "evaluate_many": lambda calc, text: calc.prepare(text).evaluate_many("x", np.arange(50_000.0)),
}


class TestFatalExceptions:
    @pytest.mark.parametrize("fatal", FATAL, ids=["KeyboardInterrupt", "SystemExit", "GeneratorExit"])
    @pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
    def test_from_a_host_function_it_ends_the_whole_call(self, calc, fatal, call):
        calls, boxes = [], []
        calc.define_function("f", lambda a: calls.append(a) or raise_(fatal()))
        calc.define_function("g", lambda a: calls.append(a) or a)
        calc.error_box = lambda caption, text: boxes.append(text)
        with pytest.raises(BaseException) as raised:
            call(calc, "f(1) + g(2) + f(3) + 1/0")
        assert type(raised.value) is type(fatal())
        # No Python code of the call ran after it: no later host function, no error box.
        assert calls == [1] and boxes == []
        assert calc.evaluate("g(5) + 1/0") == "Error" and calls == [1, 5] and len(boxes) == 1

    def test_system_exit_keeps_its_code(self, calc):
        calc.define_function("quit", lambda a: raise_(SystemExit(int(a))))
        with pytest.raises(SystemExit) as raised:
            calc.evaluate("quit(3)")
        assert raised.value.code == 3

    @pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
    def test_from_the_error_box_it_ends_the_whole_call(self, calc, call):
        boxes = []
        calc.error_box = lambda caption, text: boxes.append(text) or raise_(KeyboardInterrupt())
        with pytest.raises(KeyboardInterrupt):
            call(calc, "1/x")
        assert len(boxes) == 1
        assert calc.evaluate("1+1") == "2"

    def test_in_another_thread_it_ends_that_threads_call(self, calc):
        calc.define_function("stop", lambda a: raise_(SystemExit(4)) if a > 1000 else a)
        prepared = calc.prepare("stop(x)")
        outcome = []

        def run():
            try:
                prepared.evaluate_many("x", np.arange(1_000_000.0))
            except SystemExit as e:
                outcome.append(e.code)

        worker = threading.Thread(target=run)
        worker.start()
        worker.join(10)
        assert outcome == [4]
