"""VandrelCalc: an evaluator for expressions that people type.

    >>> import vandrelcalc
    >>> calc = vandrelcalc.Evaluator()
    >>> calc.evaluate("r = 2")
    '2'
    >>> calc.evaluate("3.14159 * r^2")
    '12.56636'
    >>> calc["r"]
    2.0

Evaluator keeps variables from one evaluation to the next and is a mutable mapping of
their names to floats (a collections.abc.MutableMapping). Evaluator.prepare works a text out
once for many evaluations, and PreparedExpression.evaluate_many evaluates it over a buffer
of values. Failed calls raise CallFailed; errors in the expression are reported through
error_captured, error_number and last_diagnostic, or, with raise_errors=True, raise
EvaluationError (a ValueError):

    >>> vandrelcalc.Evaluator(raise_errors=True).evaluate("2*(3+4")
    Traceback (most recent call last):
      ...
    vandrelcalc.EvaluationError: error 1: parentheses do not balance at '(' (index 2)
"""

from collections.abc import MutableMapping as _MutableMapping

from ._core import (
    CallFailed,
    Diagnostic,
    DiagnosticError,
    EvaluationError,
    Evaluator,
    FailureKind,
    Names,
    PreparedExpression,
    __version__,
    error_message,
)

__all__ = [
    "CallFailed",
    "Diagnostic",
    "DiagnosticError",
    "EvaluationError",
    "Evaluator",
    "FailureKind",
    "Names",
    "PreparedExpression",
    "__version__",
    "error_message",
]

# Its variables: every method of the interface is the Evaluator's own (removing one variable
# raises KeyError, as the component removes them only all at once).
_MutableMapping.register(Evaluator)
