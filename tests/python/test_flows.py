"""quillomar.flow, quillomar.siblings and quillomar.partition against the
run's report files, quillomar-cli siblings and quillomar-cli partition."""
import numpy as np
import pytest

import quillomar
from conftest import LISTS, columns_of, run_cli, write_list

FIRST_PRIMES = 300
FOLDERS = {"first primes": None, "duplicates": LISTS["duplicates"], "negatives and zero": LISTS["negatives and zero"]}


@pytest.fixture(scope="module", params=list(FOLDERS))
def run_folder(request, tmp_path_factory):
    """A folder where quillomar-cli run analysed a list: (folder, values)."""
    folder = tmp_path_factory.mktemp("run")
    values = FOLDERS[request.param]
    if values is None:
        (folder / "primes.txt").write_text(run_cli("primes", FIRST_PRIMES))
        values = [int(v) for v in (folder / "primes.txt").read_text().split()]
    else:
        write_list(folder / "primes.txt", values)
    run_cli("run", cwd=folder)
    return folder, values


def numbers(text):
    return [int(v) for v in text.split(";") if v]


def run_steps(folder):
    """The run's record of each analysed index: its pure flow, its pans,
    its difference and equals count."""
    pure = (folder / "FlowPurePrimes.txt").read_bytes().decode("cp1250").split("\r\n")[:-1]
    long = (folder / "LongPrimes.txt").read_bytes().decode("cp1250").split("\r\n")[1:-1]
    steps = {}
    for k, line in enumerate(pure):
        prime, difference, equals, upper = long[2 * k].split("|")
        lower = long[2 * k + 1].split("|")[1]
        steps[k + 1] = dict(prime=int(prime), difference=int(difference), equals=int(equals),
                            upper=numbers(upper), lower=numbers(lower), pure=line)
    return steps


def first_indexes(values):
    """Each value's first index, for the indexes the run analyses."""
    first = {}
    for index, value in enumerate(values):
        first.setdefault(value, index)
    return {value: index for value, index in first.items() if index > 0}


def assert_flow_is_the_step(flow, index, step):
    assert flow.index == index
    assert flow.prime == step["prime"]
    assert flow.pure == step["pure"]
    assert flow.two == step["pure"][0]
    assert flow.difference == step["difference"] == flow.upper_sum - flow.lower_sum
    assert flow.equals == step["equals"]
    assert flow.upper.tolist() == step["upper"] and flow.lower.tolist() == step["lower"]
    assert flow.upper_sum == sum(step["upper"]) and flow.lower_sum == sum(step["lower"])


def test_the_flow_of_each_value_is_its_step_in_the_run(run_folder):
    folder, values = run_folder
    steps = run_steps(folder)
    assert len(steps) == len(values) - 1
    ranges = [dict(primes=folder / "primes.txt"), dict(primes=values)]
    if values[:3] == [2, 3, 5]:
        ranges += [dict(), dict(count=FIRST_PRIMES), dict(below=values[-1] + 1), dict(count=10**15)]
    for value, index in first_indexes(values).items():
        for kwargs in ranges:
            assert_flow_is_the_step(quillomar.flow(value, **kwargs), index, steps[index])


def test_the_siblings_are_those_the_search_finds(run_folder):
    folder, values = run_folder
    asked = sorted(set(values))[:12] + sorted(set(values))[-3:] + [values[0], 4, 10**9]
    for value in asked:
        lines = run_cli("siblings", value, cwd=folder).splitlines()
        expected = numbers(lines[1])
        assert quillomar.siblings(value, primes=folder / "primes.txt").tolist() == expected, value
        assert quillomar.siblings(value, primes=values).tolist() == expected, value
        if values[:3] == [2, 3, 5]:
            assert quillomar.siblings(value, count=FIRST_PRIMES).tolist() == expected, value
            assert quillomar.siblings(value, below=values[-1] + 1).tolist() == expected, value


@pytest.mark.parametrize("kwargs", [dict(count=5_000), dict(below=3_000), dict(primes=LISTS["random"][:600]),
                                    dict(primes=LISTS["duplicates"])])
def test_the_siblings_are_as_many_as_the_survey_counts(kwargs):
    rows = columns_of(quillomar.survey(**kwargs))
    values = kwargs.get("primes")
    first = first_indexes(values) if values is not None else None
    for index, prime, count in zip(rows["index"].tolist(), rows["prime"].tolist(), rows["siblings"].tolist()):
        if first is not None and first.get(prime) != index:
            continue  # siblings() answers for a value's first index
        if index % 7 == 1 or first is not None:
            found = quillomar.siblings(prime, **kwargs)
            assert len(found) == count, prime
            assert found.dtype == np.int64


def cli_partition(p):
    lines = run_cli("partition", p).splitlines()
    splits = {}
    for i in (0, 3):
        name, difference = lines[i].split(", difference ")
        pans = {}
        for line in lines[i + 1:i + 3]:
            side, rest = line.split(maxsplit=1)
            total, primes = rest.split(":")
            pans[side] = (int(total), [int(v) for v in primes.split()])
        splits[name] = (int(difference), pans)
    return splits


@pytest.mark.parametrize("p", [3, 5, 47, 997, 7919, 100_003])
def test_the_partition_is_that_of_the_cli(p):
    expected = cli_partition(p)
    partition = quillomar.partition(p)
    for name, split in (("greedy", partition.greedy), ("optimal", partition.optimal)):
        difference, pans = expected[name]
        assert split.difference == difference == split.upper_sum - split.lower_sum
        assert (split.upper_sum, split.upper.tolist()) == pans["upper"]
        assert (split.lower_sum, split.lower.tolist()) == pans["lower"]
    # The greedy pans are the flow's of the largest prime up to p.
    largest = int(quillomar.survey(below=p + 1)["prime"].iloc[-1])
    flow = quillomar.flow(largest)
    assert flow.upper.tolist() == partition.greedy.upper.tolist()
    assert flow.lower.tolist() == partition.greedy.lower.tolist()
