"""The same bad survey arguments given to quillomar-cli survey, to
quillomar-mpi (when it is built) and to the Python package: one message,
from the one table of options that every front end parses with."""
import os
import subprocess

import pytest

import quillomar
from conftest import CLI, cli_env

MPI = os.environ.get("QUILLOMAR_MPI")
MPIRUN = os.environ.get("QUILLOMAR_MPIRUN", "").split()

MOST = 18446744073709551615
CASES = [
    # (arguments of the command line, arguments of summary(), message)
    (["--count", "0"], dict(count=0), f'COUNT must be a whole number from 1 to {MOST}, not "0"'),
    (["--count", "-5"], dict(count=-5), f'COUNT must be a whole number from 1 to {MOST}, not "-5"'),
    (["--count", str(MOST + 1)], dict(count=MOST + 1), f'COUNT must be a whole number from 1 to {MOST}, not "{MOST + 1}"'),
    (["--below", "0"], dict(below=0), f'NUMBER must be a whole number from 1 to {MOST}, not "0"'),
    (["--count", "5", "--threads", "5000"], dict(count=5, threads=5000),
     'THREADS must be a whole number from 0 to 4096, not "5000"'),
    (["--count", "5", "--threads", "-1"], dict(count=5, threads=-1),
     'THREADS must be a whole number from 0 to 4096, not "-1"'),
    (["--count", "5", "--rows", "0:5"], dict(count=5, rows=(0, 5)), f'FIRST must be a whole number from 1 to {MOST}, not "0"'),
    (["--count", "5", "--rows", "5:4"], dict(count=5, rows=(5, 4)), f'LAST must be a whole number from 5 to {MOST}, not "4"'),
    (["--from", ""], dict(primes=""), 'FILE must be the name of a file, not ""'),
    (["--count", "100", "--rows", "200:300"], dict(count=100, rows=(200, 300)),
     "survey: row 200 is beyond the last row of the first 100 primes, 99."),
]


def first_error_line(command, program):
    result = subprocess.run(command, env=cli_env(), capture_output=True, stdin=subprocess.DEVNULL)
    assert result.returncode in (1, 2), result
    assert result.stdout == b""
    line = result.stderr.decode().splitlines()[0]
    prefix = program + ": "
    return line[len(prefix):] if line.startswith(prefix) else line


@pytest.mark.parametrize("args,kwargs,message", CASES, ids=[c[2] for c in CASES])
def test_every_front_end_gives_the_same_message(args, kwargs, message):
    with pytest.raises(ValueError) as caught:
        quillomar.summary(**kwargs)
    assert str(caught.value) == message
    assert first_error_line([CLI, "survey", *args], "quillomar-cli") == message
    if MPI:
        assert first_error_line([*MPIRUN, "-n", "2", MPI, *args], "quillomar-mpi") == message
