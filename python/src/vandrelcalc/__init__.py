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
    BoundVariable,
    CallFailed,
    CancelFlag,
    Diagnostic,
    DiagnosticError,
    EvaluationError,
    Evaluator,
    FailureKind,
    FormulaValue,
    Names,
    PreparedExpression,
    __version__,
    error_message,
)

__all__ = [
    "BoundVariable",
    "CallFailed",
    "CancelFlag",
    "Diagnostic",
    "DiagnosticError",
    "EvaluationError",
    "Evaluator",
    "FailureKind",
    "FormulaValue",
    "Formulas",
    "Names",
    "PreparedExpression",
    "__version__",
    "error_message",
]

# Its variables: every method of the interface is the Evaluator's own (removing one variable
# raises KeyError, as the component removes them only all at once).
_MutableMapping.register(Evaluator)


class Formulas(_MutableMapping):
    """The named formulas of an Evaluator (Evaluator.formulas): a mutable mapping of their
    names to their texts.

        >>> calc = Evaluator()
        >>> calc["r"] = 2
        >>> calc.formulas["area"] = "pi*r^2"
        >>> calc.evaluate("r = 3")
        '3'
        >>> round(calc["area"], 6)
        28.274334

    formulas[name] = text defines or redefines a formula. Its value is a read-only variable
    of the Evaluator, recalculated with what depends on it, each once and in dependency
    order, whenever a variable it reads changes (calc[name] = value, an evaluation that
    assigns it); assigning the value raises CallFailed, and so does a definition that would
    close a cycle, with the members in its cycle attribute. del formulas[name] leaves the
    value as a plain variable. value(name) gives a FormulaValue: the result text, the
    number, the diagnostic of a failed evaluation, and the formula a failed one failed
    through.
    """

    __slots__ = ("_set",)

    def __init__(self, formula_set):
        self._set = formula_set

    def __getitem__(self, name):
        return self._set[name]

    def __setitem__(self, name, text):
        self._set[name] = text

    def __delitem__(self, name):
        del self._set[name]

    def __iter__(self):
        return iter(self._set)

    def __len__(self):
        return len(self._set)

    def __contains__(self, name):
        return name in self._set

    def define(self, name, text):
        """Defines or redefines formula name; returns how many formulas were recalculated."""
        return self._set.define(name, text)

    def value(self, name):
        """The FormulaValue of formula name; KeyError when there is none."""
        return self._set.value(name)

    def set_input(self, name, value):
        """Sets variable name as calc[name] = value does; returns how many formulas that
        recalculated."""
        return self._set.set_input(name, value)

    def set_stop(self, *, cancel=None, max_recalculated=None):
        """A stop for the recalculations: cancel, a CancelFlag read between formulas, and
        max_recalculated, the most formulas one recalculation does (None: no stop). The
        formulas a stopped recalculation did not do are stale (failed, listed by stale) until
        the next one or recalculate(); define, formulas[name] = text, set_input and
        recalculate then raise CallFailed of kind CANCELLED with done and points."""
        self._set.set_stop(cancel=cancel, max_recalculated=max_recalculated)

    def recalculate(self):
        """Recalculates the stale formulas and what reads them; returns how many."""
        return self._set.recalculate()

    @property
    def stale(self):
        """The formulas a stopped recalculation left stale, a tuple of names."""
        return self._set.stale


Evaluator.formulas = property(lambda self: Formulas(self._formulas),
                              doc="The Evaluator's named formulas (a Formulas mapping).")
