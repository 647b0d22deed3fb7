#!/usr/bin/env python3
"""Runs a survey program and sends it a stop signal once it reports a phase.

usage: signal_run.py PHASE SIGNAL RANK ERRFILE -- COMMAND...

The command must write progress lines of their own on standard error
(--progress-every); they are copied to ERRFILE. When a line names PHASE
("counting the primes", "first pass", "join", "rows"), SIGNAL (TERM, HUP,
INT) goes to the command itself (RANK "-") or to its descendant that is MPI
rank RANK. The handshake is the line: no guessed wait. The status is the
command's, 128 + N when a signal N killed it.
"""
import os
import signal
import subprocess
import sys


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def rank_process(root, rank):
    todo = [root]
    while todo:
        pid = todo.pop()
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            env = []
        if f"OMPI_COMM_WORLD_RANK={rank}".encode() in env:
            return pid
        todo.extend(children(pid))
    raise SystemExit(f"signal_run: no rank {rank} under {root}")


def main():
    phase, name, rank, errfile = sys.argv[1:5]
    assert sys.argv[5] == "--"
    number = getattr(signal, "SIG" + name)
    child = subprocess.Popen(sys.argv[6:], stderr=subprocess.PIPE)
    sent = False
    with open(errfile, "wb") as out:
        for line in child.stderr:
            out.write(line)
            if not sent and f": {phase}, ".encode() in line:
                target = child.pid if rank == "-" else rank_process(child.pid, int(rank))
                os.kill(target, number)
                sent = True
    status = child.wait()
    sys.exit(128 - status if status < 0 else status)


main()
