#!/usr/bin/env python3
"""Runs a command that writes into a FIFO whose reader has stopped reading,
and sends it Ctrl-C once it is stuck.

Usage: stalled_reader.py FIFO ROWS -- COMMAND...

FIFO is made and held open at both ends (neither the command's open nor its
writes wait for a reader that is there). All of its pages but two are taken
by bytes of an earlier writer; the command's first write (the CSV header)
and its next piece (at most a page) take the two left, and its piece after
that cannot be written. Once more bytes wait in the FIFO than the earlier
writer's and the header, the command is stuck: SIGINT goes to it. What the
command wrote goes to ROWS. With the word "stdout" before FIFO the command's
standard output is the FIFO. The exit status is the command's.
"""
import fcntl
import os
import resource
import signal
import subprocess
import sys
import termios
import time
import struct

F_GETPIPE_SZ = 1032


def waiting(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"    "))[0]


def main():
    args = sys.argv[1:]
    to_stdout = args[0] == "stdout"
    if to_stdout:
        args = args[1:]
    fifo, rows, dash, command = args[0], args[1], args[2], args[3:]
    assert dash == "--"
    os.mkfifo(fifo)
    fd = os.open(fifo, os.O_RDWR)
    page = resource.getpagesize()
    earlier = fcntl.fcntl(fd, F_GETPIPE_SZ) - 2 * page
    os.write(fd, b"x" * earlier)
    stdout = os.open(fifo, os.O_WRONLY) if to_stdout else None
    child = subprocess.Popen(command, stdout=stdout)
    if stdout is not None:
        os.close(stdout)
    header = len(b"index,prime,difference,equals,two,siblings,optimum\n")
    while waiting(fd) <= earlier + header and child.poll() is None:
        time.sleep(0.01)
    child.send_signal(signal.SIGINT)
    status = child.wait()
    os.set_blocking(fd, False)
    data = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            break
        if not chunk:
            break
        data += chunk
    with open(rows, "wb") as out:
        out.write(data[earlier:])
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main())
