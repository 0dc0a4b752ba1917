"""A formula over a Dask DataFrame or Dask Arrays, partition by partition.

    >>> import math, dask.dataframe as dd, pandas as pd
    >>> from vandrelcalc.dask import evaluate
    >>> frame = dd.from_pandas(pd.DataFrame({"x": [3.0, 1.0], "y": [4.0, 0.0]}), npartitions=2)
    >>> results, errors = evaluate("hyp(x, y) / y", frame, with_errors=True,
    ...                            functions={"hyp": (math.hypot, 2, 2)})
    >>> results.compute().tolist(), errors.compute().tolist()
    ([1.25, 0.0], [False, True])

Each partition (each block of the arrays) is one bulk evaluation of the prepared formula,
PreparedExpression.evaluate_many over its columns, on an instance that holds the host words
given and no variable, so every point equals a local evaluation of the same points bit for
bit. A worker prepares a formula once per thread that runs it and keeps it for the next
partitions (keyed by the formula and its host words); the host functions travel with the
tasks through Dask's own pickling (cloudpickle), closures and lambdas included.

This module needs Dask (dask.dataframe and dask.array, and so pandas and NumPy); the package
itself does not import it.
"""

from __future__ import annotations

import collections
import threading
from collections.abc import Callable, Mapping
from typing import Any, Union

import cloudpickle
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd

from . import Evaluator

__all__ = ["evaluate"]

# Formulas a worker process keeps prepared, each with its host words; past this many the
# one used longest ago is dropped. A formula holds one instance per thread that ran it at
# once, a few kilobytes each, so the bound is about how many formulas a job alternates
# between, not about memory.
MAX_CACHED_FORMULAS = 64


# A host function: a callable of one argument, or (callable, min_args, max_args).
HostFunction = Union[Callable[..., float], "tuple[Callable[..., float], int, int]"]


def evaluate(formula: str, data: Any, *, constants: Mapping[str, float] | None = None,
             functions: Mapping[str, HostFunction] | None = None, extra_functions: bool = False,
             with_errors: bool = False) -> Any:
    """Evaluates formula at every point of data, lazily, partition by partition.

    data is a Dask DataFrame, each column a variable of its name (select the columns the
    formula reads first, as ``frame[["x", "y"]]``), or a mapping of variable names to Dask
    Arrays (broadcast together, the blocks aligned) and numbers (the same value at every
    point). constants maps names to the host constants' values; functions maps names to
    a callable of one argument or a tuple (callable, min_args, max_args); extra_functions
    defines the extra functions; all as on a local Evaluator.

    Returns, as PreparedExpression.evaluate_many does locally: the results as float64 (0.0
    where a point reports an error), a Dask Series on the frame's index or a Dask Array of
    the broadcast shape; with with_errors=True, a pair (results, errors), errors flagging
    the points that reported an error, which dask.compute(results, errors) computes in one
    pass. The formula and the host words are checked here, on a local instance, so a name
    the component refuses raises CallFailed at once rather than in a worker.
    """
    recipe = (formula, _constants(constants), _functions(functions), bool(extra_functions))
    _prepare(recipe)
    payload = cloudpickle.dumps(recipe)
    if isinstance(data, dd.DataFrame):
        return _over_frame(payload, data, with_errors)
    if isinstance(data, Mapping):
        return _over_arrays(payload, data, with_errors)
    raise TypeError(f"evaluate takes a Dask DataFrame or a mapping of names to Dask Arrays, "
                    f"not {type(data).__name__}")


def _constants(constants):
    return tuple((name, float(value)) for name, value in (constants or {}).items())


def _functions(functions):
    rows = []
    for name, row in (functions or {}).items():
        fn, min_args, max_args = (row, 1, 1) if callable(row) else row
        if not callable(fn):
            raise TypeError(f"host function {name!r}: {type(fn).__name__} is not callable")
        rows.append((name, fn, int(min_args), int(max_args)))
    return tuple(rows)


def _prepare(recipe):
    """An instance with the recipe's host words and its prepared formula."""
    formula, constants, functions, extras = recipe
    calc = Evaluator()
    calc.error_show_enabled = False
    if extras:
        calc.set_extra_functions()
    for name, value in constants:
        calc.define_constant(name, value)
    for name, fn, min_args, max_args in functions:
        calc.define_function(name, fn, min_args, max_args)
    return calc, calc.prepare(formula)


def _over_frame(payload, frame, with_errors):
    if with_errors:
        meta = pd.DataFrame({"result": pd.Series(dtype="float64"),
                             "error": pd.Series(dtype="bool")})
        both = frame.map_partitions(_frame_partition, payload, True, meta=meta)
        return both["result"].rename(None), both["error"].rename(None)
    return frame.map_partitions(_frame_partition, payload, False,
                                meta=pd.Series(dtype="float64"))


def _frame_partition(partition, payload, with_errors):
    results, errors = _evaluate_partition(payload, partition, with_errors)
    if not with_errors:
        return results
    return pd.DataFrame({"result": results, "error": errors})


def _over_arrays(payload, mapping, with_errors):
    names, arrays, scalars = [], [], {}
    for name, value in mapping.items():
        if not isinstance(value, da.Array) and np.ndim(value) == 0:
            scalars[name] = value
        else:
            names.append(name)
            arrays.append(da.asarray(value))
    if not arrays:
        raise TypeError("evaluate over a mapping needs at least one Dask Array")
    arrays = da.broadcast_arrays(*arrays)
    if not with_errors:
        return da.map_blocks(_array_block, *arrays, dtype="float64",
                             payload=payload, names=tuple(names), scalars=scalars,
                             with_errors=False)
    # One task per block gives both: the results and the flags stacked on a new first axis.
    both = da.map_blocks(_array_block, *arrays, dtype="float64", new_axis=0,
                         chunks=((2,),) + arrays[0].chunks, payload=payload,
                         names=tuple(names), scalars=scalars, with_errors=True)
    return both[0], both[1].astype(bool)


def _array_block(*blocks, payload, names, scalars, with_errors):
    columns = dict(zip(names, blocks))
    columns.update(scalars)
    results, errors = _evaluate_partition(payload, columns, with_errors)
    results = np.asarray(results, dtype="float64").reshape(blocks[0].shape)
    if not with_errors:
        return results
    return np.stack([results, np.asarray(errors, dtype="float64").reshape(blocks[0].shape)])


def _evaluate_partition(payload, columns, with_errors):
    """(results, errors or None) of one partition: a DataFrame or names to arrays and numbers."""
    calc, prepared = _cache.take(payload)
    try:
        calc.clear()  # no variable of an earlier partition
        out = prepared.evaluate_many(columns, with_errors=with_errors)
    finally:
        _cache.give_back(payload, (calc, prepared))
    return out if with_errors else (out, None)


class _Cache:
    """The prepared formulas of this process: for each recipe, the instances not in use.

    An instance serves one thread at a time, so a partition takes one out and gives it back;
    a worker running the same formula on several threads at once prepares one for each.
    """

    def __init__(self):
        self._lock = threading.Lock()
        self._idle = collections.OrderedDict()  # payload -> [(calc, prepared), ...]
        self.preparations = 0

    def take(self, payload):
        with self._lock:
            idle = self._idle.get(payload)
            if idle:
                self._idle.move_to_end(payload)
                return idle.pop()
            self.preparations += 1
        return _prepare(cloudpickle.loads(payload))

    def give_back(self, payload, instance):
        with self._lock:
            self._idle.setdefault(payload, []).append(instance)
            self._idle.move_to_end(payload)
            while len(self._idle) > MAX_CACHED_FORMULAS:
                self._idle.popitem(last=False)


_cache = _Cache()
