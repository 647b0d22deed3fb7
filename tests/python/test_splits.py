"""quillomar.splits and quillomar.splits_at against quillomar-cli splits:
the rows with exact Python ints, lists, one row, refused arguments and the
progress callback."""
import math

import numpy as np
import pytest

import quillomar
from conftest import run_cli, write_list


def cli_rows(*args):
    lines = run_cli("splits", *args).splitlines()
    assert lines[0] == "n,value,optimum,splits,digits"
    return [tuple(int(x) for x in line.split(",")) for line in lines[1:]]


def rows_of(table):
    return [tuple(int(x) for x in row) for row in zip(table["n"], table["value"], table["optimum"], table["splits"],
                                                       table["digits"])]


@pytest.mark.parametrize("values", [[7], [4, 4, 6, 2, 10], [5, 3, 3, 11, 5, 5, 2, 17, 3, 11, 11, 29],
                                    list(range(400, 1, -3))])
def test_a_list_gives_the_rows_of_the_cli(values, tmp_path):
    path = write_list(tmp_path / "list.txt", values)
    expected = cli_rows("--from", path)
    assert rows_of(quillomar.splits(primes=values)) == expected
    assert rows_of(quillomar.splits(primes=str(path))) == expected


def test_the_first_primes_with_exact_counts():
    table = quillomar.splits(count=150, threads=2)
    assert rows_of(table) == cli_rows("--count", 150)
    # Past 64 bits: Python ints, not floats or truncated integers.
    big = table["splits"].iloc[-1]
    assert type(big) is int and big > 2**100
    assert table["digits"].iloc[-1] == len(str(big))
    assert table["splits"].iloc[19] == 4698
    assert table.attrs["summary"]["rows"] == 150 and not table.attrs["summary"]["stopped"]
    ratio = table["normal_ratio"]
    assert math.isnan(ratio.iloc[0])  # the first prime alone: optimum 2
    assert abs(ratio.iloc[-1] - 1) < 0.05


def test_rows_and_one_row():
    table = quillomar.splits(count=80, rows=(61, 70))
    assert list(table["n"]) == list(range(61, 71))
    assert rows_of(table) == cli_rows("--count", 80)[60:70]
    assert quillomar.splits_at(70) == table["splits"].iloc[-1]
    assert quillomar.splits_at(3, primes=[4, 4, 6, 2]) == 1


@pytest.mark.parametrize("call,error,message", [
    (lambda: quillomar.splits(), ValueError, "exactly one of count and primes"),
    (lambda: quillomar.splits(count=5, primes=[1]), ValueError, "exactly one of count and primes"),
    (lambda: quillomar.splits(count=0), ValueError, 'COUNT must be a whole number from 1 to 13940, not "0"'),
    (lambda: quillomar.splits(count=13941), ValueError, 'COUNT must be a whole number from 1 to 13940, not "13941"'),
    (lambda: quillomar.splits(primes=[3, 0, 2]), ValueError, "the values must be positive, not 0"),
    (lambda: quillomar.splits(primes=[400_000_000] * 3), ValueError, "above the limit of 1000000000"),
    (lambda: quillomar.splits(count=5, rows=(4, 2)), ValueError, 'B must be a whole number from 4 to'),
    (lambda: quillomar.splits(count=5, rows=(2, 6)), ValueError, "rows 2 to 6 of 5 values"),
    (lambda: quillomar.splits_at(0), ValueError, 'N must be a whole number from 1 to 13940, not "0"'),
    (lambda: quillomar.splits(count=5, progress=3), TypeError, "not callable"),
])
def test_a_bad_argument_is_refused(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_progress_ends_with_every_row_final():
    seen = []
    quillomar.splits(count=300, progress=seen.append)
    assert seen and seen[-1].fraction == 1 and seen[-1].rows_final == seen[-1].rows_total == 300
