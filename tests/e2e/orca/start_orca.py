#!/usr/bin/python3
"""Starts Orca as a test needs it: its debug log written a line at a time
(it opens the log with Python's default buffering, which holds minutes of
lines), so that a test reads each utterance as it is spoken. Arguments are
Orca's own; --debug-file is among them."""
import builtins
import runpy
import sys

log = sys.argv[sys.argv.index("--debug-file") + 1]
_open = builtins.open


def open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = open_line_buffered
sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", run_name="__main__")
