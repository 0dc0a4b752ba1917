import enum
from collections.abc import Callable, Iterable, Iterator, Mapping, MutableMapping
from typing import Any, NamedTuple, SupportsFloat, SupportsIndex, TypeAlias, TypeVar, overload

__version__: str

class FailureKind(enum.Enum):
    OVERFLOW = 1
    INVALID_ARGUMENT = 2

class CallFailed(RuntimeError):
    kind: FailureKind

class EvaluationError(ValueError):
    number: int
    message: str
    hint: str | None
    diagnostic: Diagnostic

class DiagnosticError(NamedTuple):
    number: int
    start: int
    end: int
    token: str
    shown: bool
    message: str
    message_zh: str
    hint: str

class Diagnostic(NamedTuple):
    text: str
    errors: tuple[DiagnosticError, ...]

class Names(NamedTuple):
    reads: tuple[str, ...]
    assigns: tuple[str, ...]
    functions: tuple[str, ...]
    constants: tuple[str, ...]
    spans: dict[str, tuple[tuple[int, int], ...]]
    diagnostic: Diagnostic

def error_message(number: int, chinese: bool = False) -> str: ...

# What evaluate_many takes: a buffer of real numbers of any shape and layout (a NumPy array
# of an integer, float or bool dtype; array.array; memoryview), or an iterable of numbers.
# Complex, object and other buffers raise TypeError.
_Values: TypeAlias = Iterable[float] | Any
# What it gives: results of the shape of the values (a float64 NumPy array, else
# array.array('d'), or a memoryview of that shape unless one-dimensional).
_Results: TypeAlias = Any

class PreparedExpression:
    def evaluate(self, *, raise_errors: bool | None = None) -> str: ...
    def evaluate_number(self, *, raise_errors: bool | None = None) -> float: ...
    def evaluate_many(self, name: str, values: _Values, *,
                      with_errors: bool = False) -> _Results | tuple[_Results, _Results]: ...
    @property
    def exp(self) -> str: ...
    @property
    def last_diagnostic(self) -> Diagnostic: ...

# A variable's value: anything float() takes that is no str.
_Number: TypeAlias = SupportsFloat | SupportsIndex
# What update, setdefault and evaluate(names=...) take.
_Names: TypeAlias = Mapping[str, _Number] | Iterable[tuple[str, _Number]]
_T = TypeVar("_T")

class Evaluator(MutableMapping[str, float]):
    def __init__(self, *, raise_errors: bool = False) -> None: ...
    def evaluate(self, text: str, *, names: _Names | None = None,
                 raise_errors: bool | None = None) -> str: ...
    def evaluate_number(self, text: str, *, names: _Names | None = None,
                        raise_errors: bool | None = None) -> float: ...
    raise_errors: bool
    def prepare(self, text: str) -> PreparedExpression: ...
    def names(self, text: str) -> Names: ...
    def clear(self) -> None: ...
    @property
    def numerical_result(self) -> float: ...
    @property
    def raw_result(self) -> float: ...
    @property
    def error_captured(self) -> bool: ...
    @property
    def error_number(self) -> int: ...
    @property
    def last_diagnostic(self) -> Diagnostic: ...
    @property
    def vars_list(self) -> str: ...
    error_show_enabled: bool
    error_window_caption: str
    error_box: Callable[[str, str], object] | None
    def __setitem__(self, name: str, value: _Number) -> None: ...
    def __getitem__(self, name: str) -> float: ...
    def __delitem__(self, name: str) -> None: ...
    def __contains__(self, name: object) -> bool: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...
    @overload
    def get(self, name: str, default: None = None) -> float | None: ...
    @overload
    def get(self, name: str, default: _T) -> float | _T: ...
    def keys(self) -> list[str]: ...  # type: ignore[override]
    def items(self) -> list[tuple[str, float]]: ...  # type: ignore[override]
    def values(self) -> list[float]: ...  # type: ignore[override]
    def update(self, other: _Names | None = None, /, **names: _Number) -> None: ...  # type: ignore[override]
    def setdefault(self, name: str, default: _Number | None = None) -> float: ...  # type: ignore[override]
    @overload
    def pop(self, name: str) -> float: ...
    @overload
    def pop(self, name: str, default: _T) -> float | _T: ...
    def popitem(self) -> tuple[str, float]: ...
    def define_function(self, name: str, function: Callable[..., float], min_args: int = 1,
                        max_args: int = 1) -> None: ...
    def set_extra_functions(self, defined: bool = True) -> None: ...
    def define_constant(self, name: str, value: float) -> None: ...
    def undefine_function(self, name: str) -> bool: ...
    def undefine_constant(self, name: str) -> bool: ...
    @property
    def host_functions(self) -> list[str]: ...
    @property
    def host_constants(self) -> list[str]: ...
