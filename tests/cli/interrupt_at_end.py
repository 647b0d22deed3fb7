#!/usr/bin/env python3
"""Sends Ctrl-C to a survey once its every row is made, while it waits to
write its summary.

Usage: interrupt_at_end.py FIFO LINES -- COMMAND...

COMMAND writes its CSV into FIFO (made here) and its summary to a pipe that
is full before it starts. Once LINES lines have come through FIFO, every row
is made: SIGINT goes to the command, which cannot have ended, its summary
not written. Then the pipe is emptied; the summary goes to standard output.
The exit status is the command's.
"""
import os
import signal
import subprocess
import sys

fifo, lines, command = sys.argv[1], int(sys.argv[2]), sys.argv[4:]
os.mkfifo(fifo)
# Both ends held here: the command's open does not wait, and no end of file
# comes before the lines.
reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
holder = os.open(fifo, os.O_WRONLY)
os.set_blocking(reader, True)
out_read, out_write = os.pipe()
os.set_blocking(out_write, False)
filled = 0
for piece in (4096, 1):
    try:
        while True:
            filled += os.write(out_write, b"x" * piece)
    except BlockingIOError:
        pass
os.set_blocking(out_write, True)
child = subprocess.Popen(command, stdout=out_write)
os.close(out_write)
seen = 0
while seen < lines:
    piece = os.read(reader, 65536)
    if not piece:
        sys.exit("interrupt_at_end: the CSV ended early")
    seen += piece.count(b"\n")
child.send_signal(signal.SIGINT)
os.close(holder)
output = b""
while True:
    piece = os.read(out_read, 65536)
    if not piece:
        break
    output += piece
sys.stdout.buffer.write(output[filled:])
sys.exit(child.wait())
