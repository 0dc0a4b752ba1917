"""sin(x)*exp(-x/10)+x^2/3 over 1,000,000 values of x, side by side.

    .venv/bin/python python/benchmarks/compare.py [--points N] [--cpp PATH]

Times vandrelcalc's evaluate_many, numexpr.evaluate (one thread and its default), a Python
loop over the math functions, and, per value on a sample, vandrelcalc's evaluate_number,
simpleeval and asteval. With --cpp (default build/release/bench/vandrelcalc_bench when it
exists) it also runs the C++ bulk benchmark over the same 10^6 points (BM_PlotBulkMillion
on one thread) and gives each figure as a ratio to it. A peer that is not installed is left out.
"""

import argparse
import json
import math
import subprocess
import time
from pathlib import Path

import numpy as np

import vandrelcalc

FORMULA = "sin(x)*exp(-x/10)+x^2/3"
PY_FORMULA = "sin(x)*exp(-x/10)+x**2/3"


def best_of(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def cpp_bulk_ns(path):
    out = subprocess.run(
        [str(path), "--benchmark_filter=PlotBulkMillion/1/", "--benchmark_format=json",
         "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    return next(b["ns_per_point"] for b in runs if b.get("aggregate_name") == "median")


def main():
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--sample", type=int, default=20_000,
                        help="values timed for the per-value peers")
    parser.add_argument("--cpp", type=Path, default=root / "build/release/bench/vandrelcalc_bench")
    args = parser.parse_args()

    n = args.points
    xs = -50.0 + 100.0 * np.arange(n) / n
    sample = xs[:: max(1, n // args.sample)][: args.sample]
    reference = np.sin(xs) * np.exp(-xs / 10) + xs ** 2 / 3
    rows = []  # (name, ns per value)

    calc = vandrelcalc.Evaluator()
    calc.error_show_enabled = False
    prepared = calc.prepare(FORMULA)
    ys = prepared.evaluate_many("x", xs)
    # Results are rounded to 15 significant digits, as the language's numbers are.
    assert np.allclose(ys, reference, rtol=1e-13, atol=1e-12)
    rows.append(("vandrelcalc evaluate_many", best_of(lambda: prepared.evaluate_many("x", xs), 5) / n))

    try:
        import numexpr
    except ImportError:
        numexpr = None
    if numexpr is not None:
        default_threads = numexpr.detect_number_of_cores()
        numexpr.set_num_threads(1)
        assert np.allclose(numexpr.evaluate(PY_FORMULA, local_dict={"x": xs}), reference)
        rows.append(("numexpr.evaluate, 1 thread",
                     best_of(lambda: numexpr.evaluate(PY_FORMULA, local_dict={"x": xs}), 5) / n))
        numexpr.set_num_threads(default_threads)
        rows.append((f"numexpr.evaluate, default ({numexpr.nthreads} threads)",
                     best_of(lambda: numexpr.evaluate(PY_FORMULA, local_dict={"x": xs}), 5) / n))

    sin, exp = math.sin, math.exp
    values = xs.tolist()
    rows.append(("Python loop over math",
                 best_of(lambda: [sin(x) * exp(-x / 10) + x ** 2 / 3 for x in values], 3) / n))

    def per_value_vandrelcalc():
        for x in sample_list:
            calc["x"] = x
            prepared.evaluate_number()

    sample_list = sample.tolist()
    rows.append(("vandrelcalc evaluate_number per value",
                 best_of(per_value_vandrelcalc, 3) / len(sample_list)))

    try:
        import simpleeval
    except ImportError:
        simpleeval = None
    if simpleeval is not None:
        evaluator = simpleeval.SimpleEval(functions={"sin": math.sin, "exp": math.exp})

        def per_value_simpleeval():
            for x in sample_list:
                evaluator.names = {"x": x}
                evaluator.eval(PY_FORMULA)

        rows.append(("simpleeval per value", best_of(per_value_simpleeval, 3) / len(sample_list)))

    try:
        import asteval
    except ImportError:
        asteval = None
    if asteval is not None:
        interpreter = asteval.Interpreter(minimal=True)
        interpreter.symtable["sin"], interpreter.symtable["exp"] = math.sin, math.exp
        tree = interpreter.parse(PY_FORMULA)

        def per_value_asteval():
            for x in sample_list:
                interpreter.symtable["x"] = x
                interpreter.run(tree)

        rows.append(("asteval per value (parsed once)",
                     best_of(per_value_asteval, 3) / len(sample_list)))

    cpp = cpp_bulk_ns(args.cpp) if args.cpp.exists() else None
    print(f"{FORMULA} over {n:,} values (per-value peers on {len(sample_list):,})\n")
    header = f"{'':44} {'ns/value':>10} {'× C++ bulk':>11} {'× evaluate_many':>16}"
    print(header)
    if cpp is not None:
        print(f"{'C++ EvaluateMany (BM_PlotBulkMillion/1)':44} {cpp:10.1f} {1.0:11.2f} {cpp / (rows[0][1] * 1e9):16.3f}")
    for name, seconds in rows:
        ns = seconds * 1e9
        ratio = f"{ns / cpp:11.2f}" if cpp is not None else f"{'':11}"
        print(f"{name:44} {ns:10.1f} {ratio} {ns / (rows[0][1] * 1e9):16.3f}")


if __name__ == "__main__":
    main()
