#!/usr/bin/env python3
"""The survey window and the stop signals: each of SIGINT, SIGTERM and
SIGHUP, pending when the window starts (sent while blocked, kept across the
exec), closes it, and it exits with 128 + the signal, not killed by it.

usage: window_signals.py QUILLOMAR-SURVEY
"""
import os
import signal
import subprocess
import sys
import tempfile

failures = 0
with tempfile.TemporaryDirectory() as folder:
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=folder, HOME=folder)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        def pending(sig=sig):
            signal.pthread_sigmask(signal.SIG_BLOCK, {sig})
            os.kill(os.getpid(), sig)
        result = subprocess.run([sys.argv[1], "--count", "1000"], env=env, preexec_fn=pending,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        expected = 128 + sig
        verdict = "ok  " if result.returncode == expected else "FAIL"
        if result.returncode != expected:
            failures += 1
        print(f"{verdict} {sig.name}: status {result.returncode}, expected {expected}")
        if result.returncode != expected:
            print(result.stderr.decode(errors="replace"))
sys.exit(1 if failures else 0)
