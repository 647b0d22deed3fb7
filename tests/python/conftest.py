"""Shared by the Python package's tests: quillomar-cli as the reference,
and the lists both are given."""
import json
import os
import subprocess
import time

import numpy as np
import pytest

CLI = os.environ["QUILLOMAR_CLI"]
SOURCE_DIR = os.environ["QUILLOMAR_SOURCE_DIR"]

# Lists of every kind a --from file may hold.
_RANDOM = np.random.default_rng(16)
LISTS = {
    "empty": [],
    "one": [7],
    "first primes": [2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47],
    "descending": list(range(400, 1, -3)),
    "duplicates": [5, 3, 3, 11, 5, 5, 2, 17, 3, 11, 11, 29],
    "negatives and zero": [-7, 0, 3, -2, 13, 0, -31, 8, -1, 5],
    "32-bit ends": [2**31 - 1, -2**31, 2**31 - 1, 1, -2**31, 2**31 - 2, 3],
    "random": [int(v) for v in _RANDOM.integers(-1000, 100000, 3000)],
}


def cli_env():
    """The environment for quillomar-cli: its own sanitizer settings, if any."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    env.pop("ASAN_OPTIONS", None)
    return env


def run_cli(*args, cwd=None):
    """Standard output of quillomar-cli ARGS; a failure fails the test."""
    result = subprocess.run([CLI, *map(str, args)], cwd=cwd, env=cli_env(), capture_output=True)
    assert result.returncode == 0, result.stderr.decode()
    return result.stdout.decode()


def cli_survey(*range_args):
    """(rows, summary) of quillomar-cli survey RANGE: the rows as a dict of
    columns (optimum -1 where the CSV leaves it empty), the summary as the
    JSON gives it."""
    result = subprocess.run([CLI, "survey", *map(str, range_args), "--csv", "-", "--json"], env=cli_env(),
                            capture_output=True)
    assert result.returncode == 0, result.stderr.decode()
    lines = result.stdout.decode().splitlines()
    assert lines[0] == "index,prime,difference,equals,two,siblings,optimum"
    fields = [line.split(",") for line in lines[1:]]
    rows = {}
    for i, name in enumerate(("index", "prime", "difference", "equals", "two", "siblings", "optimum")):
        values = [f[i] for f in fields]
        if name == "two":
            rows[name] = np.array(values, dtype="<U1")
        else:
            rows[name] = np.array([int(v) if v else -1 for v in values], dtype=np.int64)
    return rows, json.loads(result.stderr.decode())


def columns_of(table):
    """A DataFrame or a dict of arrays as a dict of numpy arrays."""
    return {name: np.asarray(table[name]).astype("<U1") if name == "two" else np.asarray(table[name])
            for name in ("index", "prime", "difference", "equals", "two", "siblings", "optimum")}


def assert_same_rows(actual, expected):
    actual = columns_of(actual)
    for name, column in expected.items():
        np.testing.assert_array_equal(actual[name], column, err_msg=name)


def write_list(path, values):
    path.write_text(" ".join(map(str, values)) + "\n")
    return path


@pytest.fixture
def list_file(tmp_path):
    """Writes a list file: list_file(values) -> its path."""
    return lambda values, name="primes.txt": write_list(tmp_path / name, values)


def threads_now():
    """The ids of the process's threads."""
    return {int(task) for task in os.listdir("/proc/self/task")}


@pytest.fixture
def idle_threads():
    """The process's threads with no survey running."""
    import quillomar
    quillomar.summary(count=10)
    return threads_now()


def assert_no_thread_left(before, *ours):
    """No thread is alive but those alive before and the test's own threads
    (ours). A joined thread stays listed for a moment while the kernel reaps
    it, so the check waits for that, with a deadline far beyond it."""
    allowed = before | {thread.native_id for thread in ours}
    deadline = time.monotonic() + 60
    while (left := threads_now() - allowed) and time.monotonic() < deadline:
        time.sleep(0.01)
    assert not left
