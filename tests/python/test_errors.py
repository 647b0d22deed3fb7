"""Bad arguments and bad lists: the exception type and the message, the
command line's where it has one."""
import errno
import subprocess

import numpy as np
import pytest

import quillomar
from conftest import CLI, cli_env

SURVEY_TOO = "survey takes exactly one of count, below and primes"

CASES = [
    (lambda: quillomar.survey(), ValueError, SURVEY_TOO),
    (lambda: quillomar.survey(count=5, below=10), ValueError, SURVEY_TOO),
    (lambda: quillomar.summary(count=5, primes=[3]), ValueError, SURVEY_TOO),
    (lambda: quillomar.chunks(below=5, primes="x"), ValueError, SURVEY_TOO),
    (lambda: quillomar.survey(count=0), ValueError, 'COUNT must be a whole number from 1 to 18446744073709551615, not "0"'),
    (lambda: quillomar.survey(count=-5), ValueError, 'COUNT must be a whole number from 1 to 18446744073709551615, not "-5"'),
    (lambda: quillomar.summary(count=2**64), ValueError, 'COUNT must be a whole number from 1 to 18446744073709551615, not "18446744073709551616"'),
    (lambda: quillomar.survey(count=1.5), TypeError, "COUNT is not a whole number: 1.5"),
    (lambda: quillomar.survey(count="5"), TypeError, "COUNT is not a whole number: 5"),
    (lambda: quillomar.survey(count=True), TypeError, "COUNT is not a whole number: True"),
    (lambda: quillomar.survey(below=0), ValueError, 'NUMBER must be a whole number from 1 to 18446744073709551615, not "0"'),
    (lambda: quillomar.chunks(below=np.float64(7)), TypeError, "NUMBER is not a whole number: 7.0"),
    (lambda: quillomar.chunks(count=5, chunk_rows=0), ValueError, 'chunk_rows must be a whole number from 1 to 18446744073709551615, not "0"'),
    (lambda: quillomar.survey(primes=[3, 5.5]), TypeError, "primes holds float64 values, not whole numbers"),
    (lambda: quillomar.survey(primes=["3"]), TypeError, "primes holds <U1 values, not whole numbers"),
    (lambda: quillomar.survey(primes=[True, False]), TypeError, "primes holds bool values, not whole numbers"),
    (lambda: quillomar.survey(primes=[3, None]), TypeError, "primes holds None, not a whole number"),
    (lambda: quillomar.survey(primes=[[3, 5]]), TypeError,
     "primes is neither a file name nor a one-dimensional sequence of whole numbers"),
    (lambda: quillomar.survey(primes=7), TypeError,
     "primes is neither a file name nor a one-dimensional sequence of whole numbers"),
    (lambda: quillomar.survey(primes=[3, 2**31]), ValueError,
     "'2147483648' is not a valid integer value for Integer type."),
    (lambda: quillomar.survey(primes=np.array([3, -2**31 - 1])), ValueError,
     "'-2147483649' is not a valid integer value for Integer type."),
    (lambda: quillomar.survey(primes=np.array([3, 2**64 - 1], dtype=np.uint64)), ValueError,
     "'18446744073709551615' is not a valid integer value for Integer type."),
    (lambda: quillomar.survey(primes=[3, 2**70]), ValueError,
     "'1180591620717411303424' is not a valid integer value for Integer type."),
    (lambda: quillomar.survey(count=5, rows=5), TypeError, "rows is not a pair (A, B): 5"),
    (lambda: quillomar.survey(count=5, rows=(1, 2, 3)), TypeError, "rows is not a pair (A, B): (1, 2, 3)"),
    (lambda: quillomar.survey(count=5, rows=(0, 5)), ValueError, 'FIRST must be a whole number from 1 to 18446744073709551615, not "0"'),
    (lambda: quillomar.summary(count=5, rows=(5, 4)), ValueError, 'LAST must be a whole number from 5 to 18446744073709551615, not "4"'),
    (lambda: quillomar.survey(count=5, threads=-1), ValueError, 'THREADS must be a whole number from 0 to 4096, not "-1"'),
    (lambda: quillomar.survey(count=5, progress=5), TypeError, "progress is not callable: 5"),
    (lambda: quillomar.survey(count=5, threads=5000), ValueError, 'THREADS must be a whole number from 0 to 4096, not "5000"'),
    (lambda: quillomar.summary(count=100, rows=(200, 300)), ValueError,
     "survey: row 200 is beyond the last row of the first 100 primes, 99."),
    (lambda: quillomar.summary(primes="a\0b"), ValueError, "FILE must be a name without a NUL byte"),
    (lambda: quillomar.summary(primes=""), ValueError, 'FILE must be the name of a file, not ""'),
    (lambda: quillomar.summary(primes=[True, 2, 3]), TypeError, "primes holds True, not a whole number"),
    (lambda: quillomar.partition(100), ValueError, "partition: 100 is not a prime."),
    (lambda: quillomar.partition(0), ValueError, 'PRIME must be a whole number from 3 to 100000000, not "0"'),
    (lambda: quillomar.partition(2), ValueError, 'PRIME must be a whole number from 3 to 100000000, not "2"'),
    (lambda: quillomar.partition(100_000_001), ValueError, 'PRIME must be a whole number from 3 to 100000000, not "100000001"'),
    (lambda: quillomar.partition(4.0), TypeError, "PRIME is not a whole number: 4.0"),
    (lambda: quillomar.flow(10), ValueError, "10 is not a prime"),
    (lambda: quillomar.flow(-3), ValueError, "-3 is not a prime"),
    (lambda: quillomar.flow(2**80), ValueError, "1208925819614629174706176 is not a prime"),
    (lambda: quillomar.flow(31, count=10), ValueError, "31 is not in the first 10 primes"),
    (lambda: quillomar.flow(29, below=29), ValueError, "29 is not in the primes below 29"),
    (lambda: quillomar.flow(4, primes=[3, 5]), ValueError, "4 is not in the list"),
    (lambda: quillomar.flow("x"), TypeError, "NUMBER is not an integer: x"),
    (lambda: quillomar.flow(3, count=5, below=10), ValueError, "flow takes exactly one of count, below and primes"),
    (lambda: quillomar.siblings(3), ValueError, "siblings takes exactly one of count, below and primes"),
    (lambda: quillomar.siblings(3.0, count=5), TypeError, "NUMBER is not an integer: 3.0"),
]


@pytest.mark.parametrize("call,error,message", CASES, ids=[c[2] for c in CASES])
def test_a_bad_argument_is_refused_with_its_message(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == message


def cli_message(path):
    """The message of quillomar-cli survey --from path."""
    result = subprocess.run([CLI, "survey", "--from", path], env=cli_env(), capture_output=True)
    assert result.returncode == 1
    return result.stderr.decode().strip()


CALLS = {
    "survey": quillomar.survey,
    "summary": quillomar.summary,
    "chunks": quillomar.chunks,
    "flow": lambda **kwargs: quillomar.flow(3, **kwargs),
    "siblings": lambda **kwargs: quillomar.siblings(3, **kwargs),
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_a_list_that_cannot_be_read_raises_the_os_error_with_the_cli_message(call, tmp_path):
    missing = tmp_path / "missing.txt"
    with pytest.raises(FileNotFoundError) as caught:
        call(primes=missing)
    assert (caught.value.errno, caught.value.strerror, caught.value.filename) == \
        (errno.ENOENT, cli_message(missing), str(missing))
    # A folder is not a list.
    with pytest.raises(PermissionError) as caught:
        call(primes=tmp_path)
    assert (caught.value.strerror, caught.value.filename) == (cli_message(tmp_path), str(tmp_path))


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_a_bad_number_in_a_list_names_the_file_and_the_number(call, list_file):
    path = list_file(["3", "5", "7x"])
    with pytest.raises(ValueError) as caught:
        call(primes=path)
    assert str(caught.value) == f"{path}: {cli_message(path)}"
