"""Ctrl-C during a survey: KeyboardInterrupt from the call, and the survey's
threads gone with it."""
import os
import signal
import threading

import pytest

import quillomar
from conftest import assert_no_thread_left


def raised_in_quillomar(caught):
    """The KeyboardInterrupt came out of a quillomar call, not after it."""
    return any(os.path.dirname(str(entry.path)) == os.path.dirname(quillomar.__file__) for entry in caught.traceback)


def interrupt_after(started):
    """A thread that sends SIGINT to the process once started is set."""
    def send():
        started.wait()
        os.kill(os.getpid(), signal.SIGINT)
    thread = threading.Thread(target=send)
    thread.start()
    return thread


CALLS = {
    "survey": lambda progress: quillomar.survey(count=10**7, progress=progress),
    "summary": lambda progress: quillomar.summary(count=3 * 10**7, progress=progress),
    "chunks": lambda progress: [len(c) for c in quillomar.chunks(count=10**7, progress=progress)],
}


@pytest.mark.parametrize("call", CALLS.values(), ids=CALLS.keys())
def test_ctrl_c_while_the_survey_runs(call, idle_threads):
    # The signal is sent once the first progress call has shown the survey
    # under way; the call then waits in C++ for the survey.
    started = threading.Event()
    sender = interrupt_after(started)
    try:
        with pytest.raises(KeyboardInterrupt) as caught:
            call(lambda progress: started.set())
    finally:
        started.set()
        sender.join()
    assert raised_in_quillomar(caught)
    assert_no_thread_left(idle_threads, sender)


def test_ctrl_c_during_the_progress_callback(idle_threads):
    # The callback waits for the signal: the survey cannot have ended first.
    started, sent = threading.Event(), threading.Event()

    def send():
        started.wait()
        os.kill(os.getpid(), signal.SIGINT)
        sent.set()
    sender = threading.Thread(target=send)
    sender.start()

    def progress(state):
        started.set()
        sent.wait()

    try:
        with pytest.raises(KeyboardInterrupt) as caught:
            quillomar.survey(count=10**6, progress=progress)
    finally:
        started.set()
        sender.join()
    assert raised_in_quillomar(caught)
    assert_no_thread_left(idle_threads, sender)
