#!/usr/bin/python3
"""The SQLite extension over 1,000,000 rows: the time per row of vc_eval against SQLite
evaluating the same arithmetic natively, and of a bare scan of the same rows.

    bench/sql-bench.py [EXTENSION] [--rows N] [--repeat R]

EXTENSION is the built module (default build/release/sql/vandrelcalc.so). Each query runs
R times (default 5) on one in-memory table; the best time is reported, per row, in
nanoseconds. Debian's Python: its sqlite3 module loads extensions."""
import argparse
import os
import sqlite3
import time

# (name, formula, the same arithmetic in SQL)
WORKLOADS = [
    ("polynomial", "x*x + 3*y - x/(y+1)", "x*x + 3*y - x/(y+1)"),
    ("functions", "sqr(x) + sin(y) * exp(-x/1000)", "sqrt(x) + sin(y) * exp(-x/1000)"),
    # A formula that assigns: each call clears the variables and binds them anew.
    ("assigning", "t = x*x, t + 3*y - x/(y+1)", "x*x + 3*y - x/(y+1)"),
]


def best_time(db, sql, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        db.execute(sql).fetchone()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("extension", nargs="?",
                        default=os.path.join(here, "..", "build", "release", "sql", "vandrelcalc.so"))
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(os.path.abspath(args.extension))
    db.execute("""CREATE TABLE points AS
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
        SELECT i * 0.001 AS x, (i % 100) * 0.5 AS y FROM n""", (args.rows,))

    scan = best_time(db, "SELECT sum(x + y) FROM points", args.repeat)
    print(f"{args.rows:,} rows, best of {args.repeat}; ns per row")
    print(f"{'workload':<12} {'scan':>8} {'native':>8} {'vc_eval':>8} {'vc_eval - native':>17}")
    for name, formula, native in WORKLOADS:
        ours, = db.execute("SELECT sum(vc_eval(?, 'x', x, 'y', y)) FROM points",
                           (formula,)).fetchone()
        theirs, = db.execute(f"SELECT sum({native}) FROM points").fetchone()
        if abs(ours - theirs) > 1e-9 * abs(theirs):
            raise SystemExit(f"{name}: vc_eval gives {ours!r}, SQLite {theirs!r}")
        native_time = best_time(db, f"SELECT sum({native}) FROM points", args.repeat)
        ours_time = best_time(db, f"SELECT sum(vc_eval('{formula}', 'x', x, 'y', y)) FROM points",
                              args.repeat)
        per_row = lambda seconds: seconds / args.rows * 1e9
        print(f"{name:<12} {per_row(scan):8.0f} {per_row(native_time):8.0f} "
              f"{per_row(ours_time):8.0f} {per_row(ours_time - native_time):17.0f}")


if __name__ == "__main__":
    main()
