"""quillomar.survey and quillomar.summary against quillomar-cli survey: the
rows, the summary, the dtypes, slices, threads and the progress callback."""
import sys
import time

import numpy as np
import pytest

import quillomar
from conftest import LISTS, assert_same_rows, cli_survey, columns_of

RANGES = [("count", 1), ("count", 2), ("count", 15), ("count", 3000),
          ("below", 1), ("below", 3), ("below", 100), ("below", 20011)]
PARITY_KEYS = ("even,^", "even,v", "odd,^", "odd,v")


def comparable(summary):
    """A summary in the JSON's terms: difference keys as text, no time, and
    only the JSON's keys."""
    result = {k: v for k, v in summary.items() if k != "seconds"}
    result["difference_counts"] = {str(k): v for k, v in summary["difference_counts"].items()}
    result["difference_by_parity_and_two"] = {
        c: {str(k): v for k, v in counts.items()} for c, counts in summary["difference_by_parity_and_two"].items()
    }
    result["least_positive_counts"] = {("none" if k is None else str(k)): v
                                       for k, v in summary["least_positive_counts"].items()}
    if summary["normalised_equals"] is not None:
        result["normalised_equals"] = float(f"{summary['normalised_equals']:.9g}")
    return result


@pytest.mark.parametrize("kind,value", RANGES)
def test_a_range_gives_the_rows_and_the_summary_of_the_cli(kind, value):
    rows, expected = cli_survey(f"--{kind}", value)
    del expected["seconds"]
    # The name the survey library gives the range (the command line says
    # "the first 1 primes" for the first prime).
    expected["range"] = {("count", 1): "the first prime"}.get((kind, value), expected["range"])
    table = quillomar.survey(**{kind: value})
    assert_same_rows(table, rows)
    assert comparable(table.attrs["summary"]) == expected
    assert comparable(quillomar.summary(**{kind: value})) == expected


@pytest.mark.parametrize("name", LISTS)
def test_a_list_gives_the_rows_and_the_summary_of_the_cli_from_its_file(name, list_file):
    values = LISTS[name]
    path = list_file(values)
    rows, expected = cli_survey("--from", path)
    del expected["seconds"]
    for primes in (values, np.array(values, dtype=np.int64), tuple(values), str(path), path):
        assert_same_rows(quillomar.survey(primes=primes), rows)
    assert comparable(quillomar.summary(primes=str(path))) == expected
    expected["range"] = "the list"
    assert comparable(quillomar.summary(primes=values)) == expected


def test_integer_arrays_of_every_width_give_the_same_rows():
    values = [3, 2, 7, 5, 127, 11, 3]
    expected = columns_of(quillomar.survey(primes=values))
    for dtype in (np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64):
        assert_same_rows(quillomar.survey(primes=np.array(values, dtype=dtype)), expected)
    # A strided view, not only contiguous memory.
    doubled = values * 2
    assert_same_rows(quillomar.survey(primes=np.array(doubled)[::2]), columns_of(quillomar.survey(primes=doubled[::2])))

@pytest.mark.parametrize("kwargs", [dict(count=100), dict(count=1), dict(primes=[5, 3, -2, 3])])
def test_the_columns_and_their_dtypes(kwargs, monkeypatch):
    table = quillomar.survey(**kwargs)
    assert list(table.columns) == list(quillomar.COLUMNS)
    for name in ("index", "prime", "difference", "equals", "siblings", "optimum"):
        assert table[name].dtype == np.int64, name
    assert list(table["two"].cat.categories) == ["^", "v"]
    assert set(table["two"]) <= {"^", "v"}
    # Without pandas: a dict of numpy arrays with the same values.
    monkeypatch.setitem(sys.modules, "pandas", None)
    columns = quillomar.survey(**kwargs)
    assert isinstance(columns, dict) and list(columns) == list(quillomar.COLUMNS)
    for name, column in columns.items():
        assert isinstance(column, np.ndarray) and column.dtype == (np.dtype("<U1") if name == "two" else np.int64)
    assert_same_rows(columns, columns_of(table))


def test_optimum_is_minus_one_exactly_where_it_is_not_computed():
    assert (quillomar.survey(count=500)["optimum"] >= 0).all()
    assert (quillomar.survey(primes=[2, 3, 5, 7, 11, 13])["optimum"] >= 0).all()
    for values in ([3, 2, 5, 7], [2, 3, 5, 7, 9], [2, 3, 3, 5]):
        assert (quillomar.survey(primes=values)["optimum"] == -1).all()
        assert quillomar.summary(primes=values)["above_optimum"] is None


def test_every_thread_count_gives_the_same_rows():
    # More than one of the survey's chunks (2^20 indexes), for the threads to share.
    whole = columns_of(quillomar.survey(count=1_100_000))
    for threads in (1, 2):
        assert_same_rows(quillomar.survey(count=1_100_000, threads=threads), whole)


@pytest.mark.parametrize("kwargs", [dict(count=3000), dict(below=20011), dict(primes=LISTS["random"])])
def test_a_slice_is_the_whole_cut_and_summarised(kwargs):
    whole = columns_of(quillomar.survey(**kwargs))
    last = len(whole["index"])
    for first_row, last_row in ((1, 1), (1, last), (2, 2), (last // 3, 2 * last // 3), (last, last), (last - 5, 10**12)):
        expected = {name: column[first_row - 1:last_row] for name, column in whole.items()}
        assert_same_rows(quillomar.survey(rows=(first_row, last_row), **kwargs), expected)
        summary = quillomar.summary(rows=(first_row, last_row), **kwargs)
        assert summary["analysed"] == len(expected["index"])
        values, counts = np.unique(expected["difference"], return_counts=True)
        assert summary["difference_counts"] == dict(zip(values.tolist(), counts.tolist()))
        assert summary["largest_equals"] == expected["equals"].max()


@pytest.mark.parametrize("kwargs", [dict(count=5000), dict(primes=LISTS["duplicates"]), dict(count=1)])
def test_difference_by_parity_and_two_counts_the_rows(kwargs):
    rows = columns_of(quillomar.survey(**kwargs))
    expected = {key: {} for key in PARITY_KEYS}
    for index, two, difference in zip(rows["index"].tolist(), rows["two"].tolist(), rows["difference"].tolist()):
        counts = expected[f"{'odd' if index % 2 else 'even'},{two}"]
        counts[difference] = counts.get(difference, 0) + 1
    assert quillomar.summary(**kwargs)["difference_by_parity_and_two"] == expected


def test_difference_by_parity_and_two_has_its_four_keys():
    assert tuple(quillomar.summary(count=10)["difference_by_parity_and_two"]) == PARITY_KEYS


def test_progress_comes_at_most_four_times_a_second_and_once_at_the_end():
    calls = []
    quillomar.summary(count=3_000_000, progress=lambda p: calls.append((time.monotonic(), p)))
    assert calls
    times = [t for t, _ in calls]
    # The last call comes when the survey ends, whenever that is. A little
    # slack for the moment the callback itself runs.
    assert all(later - earlier >= 0.2 for earlier, later in zip(times[:-2], times[1:-1]))
    fractions = [p.fraction for _, p in calls]
    assert fractions == sorted(fractions) and fractions[0] >= 0 and fractions[-1] == 1
    assert calls[-1][1].done == calls[-1][1].total > 0


def test_an_error_of_the_progress_callback_ends_the_survey_and_is_raised():
    def fail(progress):
        raise LookupError("from the callback")
    with pytest.raises(LookupError, match="from the callback"):
        quillomar.survey(count=100_000, progress=fail)
    assert len(quillomar.survey(count=10)) == 9


def test_progress_tells_the_phase_and_the_rows():
    calls = []
    quillomar.survey(count=100_000, progress=calls.append)
    assert all(p.phase in ("counting", "steps", "join", "rows", "done") for p in calls)
    assert calls[-1].phase == "done"
    assert calls[-1].rows_final == calls[-1].rows_total == 99_999
    assert calls[-1].seconds_left in (None, 0) or calls[-1].seconds_left >= 0


def walk_states(values, i):
    """The state of every later index's walk just before values[i] is placed
    (d <= 0 adds the value, d > 0 subtracts it), and the least positive state
    of i's own walk (0: none)."""
    def placed(d, p):
        return d + p if d <= 0 else d - p
    later = []
    for j in range(i + 1, len(values)):
        d = 0
        for k in range(j, i, -1):
            d = placed(d, values[k])
        later.append(d)
    d, least = 0, 0
    for k in range(i, -1, -1):
        if d > 0 and (least == 0 or d < least):
            least = d
        d = placed(d, values[k])
    return later, least


@pytest.mark.parametrize("values", [[2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53],
                                    [7, -3, 5, 5, 0, -8, 12, 1, 1, 4],
                                    [5, -1, -2]])
def test_least_positive_and_streams_against_the_walks(values):
    table = quillomar.survey(primes=values, columns=["index", "least_positive", "siblings"])
    assert list(table.columns) == ["index", "least_positive", "siblings"]
    streams = quillomar.streams(primes=values, every=2)
    assert list(streams.columns) == ["index", "prime", "state", "count"]
    for i in range(1, len(values)):
        later, least = walk_states(values, i)
        assert table["least_positive"][i - 1] == least, i
        # The sibling rule: a later walk in a state of [1 - m, 0] before i.
        assert table["siblings"][i - 1] == sum(1 for s in later if s <= 0 and (least == 0 or s >= 1 - least)), i
        got = streams[streams["index"] == i]
        if (i - 1) % 2 == 0:
            expected = sorted({s: later.count(s) for s in later}.items())
            assert list(zip(got["state"], got["count"])) == expected, i
            assert (got["prime"] == values[i]).all()
        else:
            assert got.empty, i
    counts = table.attrs["summary"]["least_positive_counts"]
    expected_counts = {}
    for least in table["least_positive"]:
        key = None if least == 0 else int(least)
        expected_counts[key] = expected_counts.get(key, 0) + 1
    assert counts == expected_counts


def test_columns_are_checked_and_the_default_stays():
    assert list(quillomar.survey(count=20).columns) == list(quillomar.COLUMNS)
    assert list(quillomar.survey(count=20, columns="prime,least_positive").columns) == ["prime", "least_positive"]
    for bad in (["index", "bogus"], ["prime", "prime"]):
        with pytest.raises(ValueError):
            quillomar.survey(count=20, columns=bad)
    with pytest.raises(ValueError):
        quillomar.streams(count=20, every=0)


def test_normalised_equals_is_the_largest_equals_over_the_sum_of_inverse_logs():
    summary = quillomar.summary(count=5000)
    primes = quillomar.survey(count=5000)["prime"].to_numpy()
    upto = np.concatenate(([2], primes[primes <= summary["largest_equals_prime"]]))
    assert summary["normalised_equals"] == pytest.approx(summary["largest_equals"] / np.sum(1 / np.log(upto)), rel=1e-12)
    assert quillomar.summary(count=5000, rows=(2, 10))["normalised_equals"] is None
    assert quillomar.summary(primes=[2, 5, 3, 7])["normalised_equals"] is None
