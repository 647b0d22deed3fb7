#!/usr/bin/env python3
"""Runs a command with its standard output and standard error on one
pseudo-terminal, as a user at a terminal would, and prints the screen lines
that remain once carriage returns and erase-line sequences have acted.

Usage: pty_run.py [--interrupt-after TEXT] -- COMMAND...

--interrupt-after TEXT: type Ctrl-C once TEXT has appeared on the terminal.
--transcript FILE: keep the raw bytes the terminal received.
The exit status is the command's (128 + signal when a signal ended it).
"""
import argparse
import os
import pty
import re
import sys
import termios


def screen_lines(data):
    """The lines a terminal shows for data: \\r returns to the line start,
    ESC [ K erases to its end, \\n starts a new line."""
    lines, line, col = [], [], 0
    i = 0
    while i < len(data):
        c = data[i]
        if data.startswith("\x1b[K", i):
            del line[col:]
            i += 3
            continue
        if c == "\r":
            col = 0
        elif c == "\n":
            lines.append("".join(line))
            line, col = [], 0
        else:
            if col < len(line):
                line[col] = c
            else:
                line.append(c)
            col += 1
        i += 1
    if line:
        lines.append("".join(line))
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--interrupt-after")
    parser.add_argument("--transcript")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    pid, master = pty.fork()
    if pid == 0:
        # No echo of the typed Ctrl-C, and no flush of the output not yet
        # read when it is typed; signals from the keyboard stay on.
        attrs = termios.tcgetattr(0)
        attrs[3] &= ~termios.ECHO
        attrs[3] |= termios.NOFLSH
        termios.tcsetattr(0, termios.TCSANOW, attrs)
        try:
            os.execvp(args.command[0], args.command)
        finally:
            os._exit(127)

    received = b""
    interrupted = args.interrupt_after is None
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the command and its children have closed the terminal
            break
        if not chunk:
            break
        received += chunk
        if not interrupted and args.interrupt_after.encode() in received:
            os.write(master, b"\x03")
            interrupted = True
    _, status = os.waitpid(pid, 0)
    if args.transcript:
        with open(args.transcript, "wb") as f:
            f.write(received)
    for line in screen_lines(received.decode("utf-8", "replace")):
        print(line)
    if os.WIFSIGNALED(status):
        return 128 + os.WTERMSIG(status)
    return os.WEXITSTATUS(status)


if __name__ == "__main__":
    sys.exit(main())
