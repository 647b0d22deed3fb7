"""The survey of the prime balance, its flows and its splits for Python.

Each prime of a list and every smaller one, largest first, go into whichever
of two pans is lighter (the upper pan on a tie). For every prime the survey
gives the signed difference of the pans, how often they stood level, where 2
went, the number of siblings and the optimum, as `quillomar-cli survey` does.

A range is exactly one of
    count=N    the first N primes
    below=X    the primes below X
    primes=L   a list: any sequence or numpy array of whole numbers (32-bit
               signed; any order, duplicates and negative values allowed), or
               a file name (str, bytes or path-like) read as
               `quillomar-cli survey --from FILE` reads it

Rows, as `survey()` and `chunks()` give them (the CSV's columns):
    index       int64   the index of the prime in the list (1, 2, ...)
    prime       int64
    difference  int64   upper pan minus lower pan
    equals      int64   placements after which the pans stood level
    two         where 2 went: "^" upper, "v" lower; a pandas Categorical
                with the categories "^" and "v" in a DataFrame, a numpy
                array of dtype <U1 in a dict
    siblings    int64   later primes whose pure flow begins with this one's
    optimum     int64   |difference| of an optimal split; -1 where it is not
                computed (a list that is not the first primes in order)
and, when asked for with columns=,
    least_positive  int64   the least positive state (upper minus lower
                sum) of the prime's own walk before any of its placements;
                0 where the walk never goes above 0. A later prime is a
                sibling exactly when its state before this one lies in
                [1 - least_positive, 0].
A pandas DataFrame when pandas can be imported, else a dict of numpy arrays
by column name in that order; columns=(names...) chooses and orders them
(default COLUMNS).

streams() gives, for every K-th row, the states in which the walks of all
later primes stand just before the row's prime is placed, and how many walks
stand in each: columns index, prime, state, count (int64), one row per
state.

Every call runs the C++ work on a thread of its own with the GIL released;
Ctrl-C stops it and raises KeyboardInterrupt. A progress callback receives a
`Progress` (done, total, fraction, phase, rows_final, rows_total,
seconds_left) on the calling thread, at most four times a second, and with
the last state when the survey ends. With chunks(), it also comes while the
caller works between chunks: then from a thread of the package's own,
holding the GIL, never at the same time as another call; an exception it
raises there stops the survey and is raised by the next chunk asked for.
"""

import operator
import os
from dataclasses import dataclass

import numpy as np

from . import _core

__version__ = _core.__version__
__all__ = ["survey", "summary", "chunks", "streams", "partition", "flow", "siblings", "splits", "splits_at",
           "Flow", "Split", "Partition", "Progress", "Chunks", "COLUMNS", "ALL_COLUMNS", "SPLITS_COLUMNS"]

Progress = _core.Progress
COLUMNS = ("index", "prime", "difference", "equals", "two", "siblings", "optimum")
ALL_COLUMNS = COLUMNS + ("least_positive",)
SPLITS_COLUMNS = ("n", "value", "optimum", "splits", "digits", "normal_ratio")

_UINT64_MAX = 2**64 - 1
_INT64_MIN, _INT64_MAX = -2**63, 2**63 - 1
_INT32_MIN, _INT32_MAX = -2**31, 2**31 - 1


@dataclass
class Split:
    """Two pans: their primes in the order placed (largest first) and sums."""
    difference: int  # upper_sum - lower_sum
    upper: np.ndarray
    lower: np.ndarray
    upper_sum: int
    lower_sum: int


@dataclass
class Partition:
    """The greedy pans of the primes up to a prime, and an optimal split."""
    greedy: Split
    optimal: Split


@dataclass
class Flow(Split):
    """The balance step of one prime: its pans and its placement pattern."""
    prime: int = 0
    index: int = 0   # the first index of the prime in the list
    pure: str = ""   # "^" (upper) or "v" (lower) per placement, read from 2 up
    equals: int = 0  # placements after which the pans stood level

    @property
    def two(self):
        """Where 2 (the list's first entry) went: "^" or "v"."""
        return self.pure[0]


def survey(count=None, below=None, primes=None, rows=None, threads=0, progress=None, columns=None):
    """The survey's rows: a DataFrame (its attrs["summary"] the summary) or a
    dict of numpy arrays. rows=(A, B): only the rows with index A to B;
    columns: the names of ALL_COLUMNS to give, in order (default COLUMNS)."""
    names = _columns(columns)
    found, result = _core.survey(_range("survey", count, below, primes, rows, threads), _callback(progress))
    return _table(found, result, names)


def summary(count=None, below=None, primes=None, rows=None, threads=0, progress=None):
    """The survey's summary as a dict with the keys of `quillomar-cli survey
    --json` and difference_by_parity_and_two (from "even,^", "even,v",
    "odd,^", "odd,v" to the counts of each difference); the difference
    counts are keyed by int."""
    return _core.summary(_range("survey", count, below, primes, rows, threads), _callback(progress))


def chunks(count=None, below=None, primes=None, rows=None, threads=0, progress=None, chunk_rows=250_000,
           columns=None):
    """The survey's rows as an iterator of tables of at most chunk_rows rows,
    from one survey that runs while they are taken; at most two chunks wait.
    Closing the iterator (or dropping it) stops the survey. Once the iterator
    is exhausted, its `summary` attribute holds the survey's summary (as
    summary() gives it); None before that, and after a close."""
    names = _columns(columns)
    source = _range("survey", count, below, primes, rows, threads)
    size = _whole(chunk_rows, "chunk_rows", 1, _UINT64_MAX)
    return Chunks(_core.Chunks(source, size, _callback(progress)), names)


def streams(count=None, below=None, primes=None, rows=None, every=1, threads=0, progress=None):
    """The streams of every every-th row (rows A, A + every, ...): for each,
    the states of the later walks just before its prime is placed, with how
    many walks stand in each; a DataFrame (or dict of numpy arrays) with the
    columns index, prime, state, count. The survey's memory stays bounded;
    the table holds what is asked for."""
    source = _range("streams", count, below, primes, rows, threads)
    step = _whole(every, "every", 1, _UINT64_MAX)
    found = _core.streams(source, step, _callback(progress))
    pandas = _pandas()
    names = ("index", "prime", "state", "count")
    if pandas is None:
        return {name: found[name] for name in names}
    return pandas.DataFrame({name: found[name] for name in names}, copy=False)


def partition(p):
    """The greedy pans of the primes up to p and an optimal split, as
    `quillomar-cli partition p`."""
    result = _core.partition(_whole(p, "PRIME", 3, _core.PARTITION_LIMIT))
    return Partition(greedy=Split(**result["greedy"]), optimal=Split(**result["optimal"]))


def flow(p, count=None, below=None, primes=None):
    """The balance step of p: its pure flow and its pans, in the range given
    (p's first index there), or with none in the first primes up to p."""
    p = _number(p)
    source = None
    if count is not None or below is not None or primes is not None:
        source = _range("flow", count, below, primes)
    result = _core.flow(source, p) if _INT64_MIN <= p <= _INT64_MAX else None
    if result is None:
        raise ValueError(f"{p} is not in {source.name}" if source else f"{p} is not a prime")
    return Flow(**result)


def siblings(p, count=None, below=None, primes=None):
    """The siblings of p within the range: the values at the later indexes
    whose pure flow begins with that of p's first index, in list order, as
    an int64 numpy array. Empty when the range does not hold p."""
    p = _number(p)
    source = _range("siblings", count, below, primes)
    if not _INT64_MIN <= p <= _INT64_MAX:
        return np.empty(0, np.int64)
    return _core.siblings(source, p)


def splits(count=None, primes=None, rows=None, threads=0, progress=None):
    """For every n, the least difference of two pans holding the first n
    values and the exact number of unordered splits that reach it, as
    `quillomar-cli splits` counts them. The values: count=N, the first N
    primes, or primes=L, a list of positive whole numbers or a file name.
    rows=(A, B) keeps only the rows A to B (the values after B are not
    counted). Columns (SPLITS_COLUMNS): n, value, optimum, splits (Python
    ints), digits, and normal_ratio, the count over 2^n / sqrt(2π·Σv²/4)
    (halved for an even sum; NaN where the optimum is above 1). A DataFrame
    when pandas can be imported (the summary in attrs["summary"]), else a
    dict of columns."""
    source = _splits_source(count, primes, threads)
    first, last = 1, 0
    if rows is not None:
        try:
            first, last = rows
        except (TypeError, ValueError):
            raise TypeError(f"rows is not a pair (A, B): {rows!r}") from None
        first = _whole(first, "A", 1, _UINT64_MAX)
        last = _whole(last, "B", first, _UINT64_MAX)
    columns, result = _core.splits(source, first, last, _callback(progress))
    columns["splits"] = np.array(columns["splits"] + [None], dtype=object)[:-1]
    pandas = _pandas()
    if pandas is None:
        return {name: columns[name] for name in SPLITS_COLUMNS}
    table = pandas.DataFrame({name: columns[name] for name in SPLITS_COLUMNS})
    table.attrs["summary"] = result
    return table


def splits_at(n, primes=None, threads=0):
    """The number of optimal splits of the first n primes (or of the first n
    values of primes=L), as a Python int."""
    n = _whole(n, "N", 1, _core.SPLITS_COUNT_LIMIT if primes is None else _UINT64_MAX)
    source = _splits_source(n if primes is None else None, primes, threads)
    columns, _ = _core.splits(source, n, n, None)
    return columns["splits"][0]


def _splits_source(count, primes, threads):
    if (count is None) == (primes is None):
        raise ValueError("splits takes exactly one of count and primes")
    if count is not None:
        count = _whole(count, "COUNT", 1, _core.SPLITS_COUNT_LIMIT)
    return _range("splits", count, None, primes, None, threads)


def _pandas():
    try:
        import pandas
    except ImportError:
        return None
    return pandas


def _columns(columns):
    if columns is None:
        return COLUMNS
    if isinstance(columns, str):
        columns = columns.split(",")
    names = tuple(columns)
    for name in names:
        if name not in ALL_COLUMNS:
            raise ValueError(f"columns must name columns among {', '.join(ALL_COLUMNS)}, not {name!r}")
    if len(set(names)) != len(names):
        raise ValueError(f"columns names a column twice: {columns!r}")
    return names


def _table(columns, result=None, names=COLUMNS):
    pandas = _pandas()
    two_down = columns.pop("two_down")
    if pandas is None:
        columns["two"] = np.where(two_down, "v", "^")
        return {name: columns[name] for name in names}
    columns["two"] = pandas.Categorical.from_codes(two_down.view(np.int8), categories=["^", "v"])
    table = pandas.DataFrame({name: columns[name] for name in names}, copy=False)
    if result is not None:
        table.attrs["summary"] = result
    return table


class Chunks:
    """The iterator chunks() gives: tables of rows, then `summary`."""

    def __init__(self, source, names=COLUMNS):
        self._source = source
        self._names = names
        self.summary = None

    def __iter__(self):
        return self

    def __next__(self):
        try:
            columns = next(self._source)
        except StopIteration:
            self.summary = self._source.summary()
            self._source.close()
            raise
        return _table(columns, names=self._names)

    def close(self):
        """Stops the survey; the iteration ends."""
        self._source.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()


def _callback(progress):
    if progress is not None and not callable(progress):
        raise TypeError(f"progress is not callable: {progress!r}")
    return progress


def _text(value, name):
    """A whole number's text for the command line's parser; TypeError for
    anything that is not a whole number."""
    if isinstance(value, (bool, np.bool_)) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{name} is not a whole number: {value}")
    return str(operator.index(value))


def _whole(value, name, least, most):
    """value as a whole number from least to most, with the command line's messages."""
    return _core.whole_number(_text(value, name), name, least, most)


def _number(value):
    if isinstance(value, bool):
        raise TypeError(f"NUMBER is not an integer: {value}")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"NUMBER is not an integer: {value}") from None


def _range(what, count, below, primes, rows=None, threads=0):
    """The range as the options of `quillomar-cli survey` give it, parsed
    and checked by them (the same messages)."""
    if sum(x is not None for x in (count, below, primes)) != 1:
        raise ValueError(f"{what} takes exactly one of count, below and primes")
    source = _core.Range()
    if count is not None:
        source.option("--count", _text(count, "COUNT"))
    elif below is not None:
        source.option("--below", _text(below, "NUMBER"))
    elif isinstance(primes, (str, bytes, os.PathLike)):
        source.option("--from", os.fsencode(primes))
    else:
        source.set_list(_values(primes))
    if rows is not None:
        try:
            first, last = rows
        except (TypeError, ValueError):
            raise TypeError(f"rows is not a pair (A, B): {rows!r}") from None
        source.option("--rows", _text(first, "FIRST") + ":" + _text(last, "LAST"))
    source.option("--threads", _text(threads, "THREADS"))
    source.check()
    return source


def _values(primes):
    """A sequence of whole numbers as 32-bit values; the loader's message
    for the first that does not fit."""
    try:
        values = np.asarray(primes)
    except (TypeError, ValueError):
        values = None
    if values is None or values.ndim != 1:
        raise TypeError("primes is neither a file name nor a one-dimensional sequence of whole numbers")
    if values.size == 0:
        return np.empty(0, np.int32)
    # numpy takes True for 1 in a list of numbers: refused as anywhere else.
    if values.dtype.kind in "iuO" and not isinstance(primes, np.ndarray) and \
            any(isinstance(value, (bool, np.bool_)) for value in primes):
        raise TypeError(f"primes holds {next(v for v in primes if isinstance(v, (bool, np.bool_)))!r}, "
                        "not a whole number")
    if values.dtype.kind == "O":
        numbers = []
        for value in values:
            if isinstance(value, bool) or not hasattr(type(value), "__index__"):
                raise TypeError(f"primes holds {value!r}, not a whole number")
            numbers.append(operator.index(value))
        for number in numbers:
            if not _INT32_MIN <= number <= _INT32_MAX:
                raise ValueError(_core.convert_error_message(str(number)))
        return np.array(numbers, dtype=np.int32)
    if values.dtype.kind not in "iu":
        raise TypeError(f"primes holds {values.dtype} values, not whole numbers")
    outside = (values > _INT32_MAX) if values.dtype.kind == "u" else (values < _INT32_MIN) | (values > _INT32_MAX)
    if outside.any():
        raise ValueError(_core.convert_error_message(str(values[np.argmax(outside)])))
    return np.ascontiguousarray(values, dtype=np.int32)
