"""quillomar.chunks: the survey's rows in bounded pieces from one survey,
which stops when the iterator is closed or dropped."""
import gc

import numpy as np
import pytest

import quillomar
from conftest import LISTS, assert_no_thread_left, assert_same_rows, columns_of, threads_now

CASES = [
    (dict(count=50), 1),
    (dict(count=20_000), 7_000),
    (dict(count=20_000), 19_999),
    (dict(count=20_000), 10**6),
    (dict(count=1), 5),
    (dict(below=30_000), 4_096),
    (dict(primes=LISTS["random"]), 1_000),
]


def joined(pieces, like):
    """The pieces' columns one after the other."""
    columns = [columns_of(p) for p in pieces]
    return {name: np.concatenate([c[name] for c in columns] + [like[name][:0]]) for name in like}


@pytest.mark.parametrize("kwargs,size", CASES)
def test_the_chunks_are_the_survey_in_pieces_of_at_most_the_size(kwargs, size):
    whole = columns_of(quillomar.survey(**kwargs))
    pieces = list(quillomar.chunks(chunk_rows=size, **kwargs))
    lengths = [len(p) for p in pieces]
    assert all(0 < n <= size for n in lengths)
    assert all(n == size for n in lengths[:-1])
    assert_same_rows(joined(pieces, whole), whole)
    for piece in pieces:
        assert list(piece.columns) == list(quillomar.COLUMNS)
        assert list(piece["two"].cat.categories) == ["^", "v"]


def test_closing_the_iterator_stops_the_survey(idle_threads):
    pieces = quillomar.chunks(count=200_000, chunk_rows=1_000)
    first = next(pieces)
    assert first["index"].tolist() == list(range(1, 1_001))
    # The survey waits for the chunks to be taken: two are queued.
    assert threads_now() - idle_threads
    pieces.close()
    assert_no_thread_left(idle_threads)
    with pytest.raises(StopIteration):
        next(pieces)


def test_dropping_the_iterator_stops_the_survey(idle_threads):
    pieces = quillomar.chunks(count=200_000, chunk_rows=1_000)
    next(pieces)
    del pieces
    gc.collect()
    assert_no_thread_left(idle_threads)
    # Never started: the survey runs all the same, and stops with it.
    pieces = quillomar.chunks(count=200_000, chunk_rows=1_000)
    assert threads_now() - idle_threads
    del pieces
    gc.collect()
    assert_no_thread_left(idle_threads)


def test_a_list_file_is_read_when_the_chunks_are_asked_for(list_file):
    path = list_file([5, 3, 11])
    pieces = quillomar.chunks(primes=path)
    path.unlink()
    assert_same_rows(joined(list(pieces), columns_of(quillomar.survey(primes=[5, 3, 11]))),
                     columns_of(quillomar.survey(primes=[5, 3, 11])))


def test_the_progress_of_chunks_ends_at_the_whole():
    calls = []
    for _ in quillomar.chunks(count=20_000, chunk_rows=5_000, progress=calls.append):
        pass
    assert calls and calls[-1].fraction == 1


def test_progress_keeps_coming_while_the_consumer_works_between_chunks():
    # The first chunk holds more than half of the rows: the rest, and the
    # survey's end, come while the consumer holds the first chunk and does
    # not ask for the next. The end's progress must reach it meanwhile.
    import threading
    count = 200_000
    ended = threading.Event()
    threads = set()

    def progress(p):
        threads.add(threading.get_ident())
        if p.fraction == 1:
            ended.set()

    pieces = quillomar.chunks(count=count, chunk_rows=count // 2 + 1, progress=progress)
    first = next(pieces)
    assert len(first) == count // 2 + 1
    assert ended.wait(timeout=120), "no progress while the consumer worked"
    rest = [len(p) for p in pieces]
    assert len(rest) == 1
    assert len(first) + rest[0] == pieces.summary["analysed"]


def test_an_error_of_the_progress_between_chunks_is_raised_by_the_next_chunk():
    class Refused(Exception):
        pass

    def progress(p):
        if p.fraction == 1:
            raise Refused()

    count = 200_000
    pieces = quillomar.chunks(count=count, chunk_rows=count // 2 + 1, progress=progress)
    with pytest.raises(Refused):
        for _ in pieces:
            pass
    assert pieces.summary is None


@pytest.mark.parametrize("kwargs", [dict(count=20_000), dict(below=30_000), dict(primes=LISTS["random"]),
                                    dict(count=20_000, rows=(1_000, 15_000))])
def test_the_exhausted_chunks_hold_the_summary_of_their_survey(kwargs):
    pieces = quillomar.chunks(chunk_rows=4_000, **kwargs)
    assert pieces.summary is None
    rows = sum(len(p) for p in pieces)

    def timeless(summary):
        return {k: v for k, v in summary.items() if k != "seconds"}
    assert timeless(pieces.summary) == timeless(quillomar.summary(**kwargs))
    assert pieces.summary["analysed"] == rows
    assert not pieces.summary["stopped"]


def test_closed_chunks_have_no_summary():
    pieces = quillomar.chunks(count=200_000, chunk_rows=1_000)
    next(pieces)
    pieces.close()
    assert list(pieces) == []
    assert pieces.summary is None


def test_chunks_of_a_slice_are_the_slice():
    whole = columns_of(quillomar.survey(count=20_000))
    expected = {name: column[999:15_000] for name, column in whole.items()}
    pieces = list(quillomar.chunks(count=20_000, rows=(1_000, 15_000), chunk_rows=4_000))
    assert [len(p) for p in pieces] == [4_000, 4_000, 4_000, 2_001]
    assert_same_rows(joined(pieces, whole), expected)


def test_the_private_chunks_refuse_a_second_thread_while_one_takes_a_chunk():
    # The progress callback runs on the thread inside next() (and, between
    # chunks, on a thread of the package's own): from the first a second
    # thread's next() comes while the first is under way.
    import threading
    seen = []
    inside = False
    consumer = threading.get_ident()

    def progress(_):
        if not inside or seen or threading.get_ident() != consumer:
            return

        def other():
            try:
                next(source)
                seen.append("taken")
            except ValueError as error:
                seen.append(str(error))

        thread = threading.Thread(target=other)
        thread.start()
        thread.join()

    source = quillomar._core.Chunks(quillomar._range("survey", 3_000_000, None, None), 1_000_000, progress)
    inside = True
    next(source)
    inside = False
    source.close()
    assert seen == ["the chunks are being taken by another thread"]
