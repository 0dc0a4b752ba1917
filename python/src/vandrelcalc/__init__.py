"""VandrelCalc: an evaluator for expressions that people type.

    >>> import vandrelcalc
    >>> calc = vandrelcalc.Evaluator()
    >>> calc.evaluate("r = 2")
    '2'
    >>> calc.evaluate("3.14159 * r^2")
    '12.56636'
    >>> calc["r"]
    2.0

Evaluator keeps variables from one evaluation to the next and is a mapping of their names
to floats. Evaluator.prepare works a text out once for many evaluations, and
PreparedExpression.evaluate_many evaluates it over a buffer of values. Failed calls raise
CallFailed; errors in the expression are reported through error_captured, error_number and
last_diagnostic instead.
"""

from ._core import (
    CallFailed,
    Diagnostic,
    DiagnosticError,
    Evaluator,
    FailureKind,
    PreparedExpression,
    __version__,
    error_message,
)

__all__ = [
    "CallFailed",
    "Diagnostic",
    "DiagnosticError",
    "Evaluator",
    "FailureKind",
    "PreparedExpression",
    "__version__",
    "error_message",
]
