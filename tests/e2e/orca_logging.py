#!/usr/bin/python3
"""Runs Orca (/usr/bin/orca) with the given arguments, its debug log (--debug-file FILE) written a
line at a time: Orca's own file is buffered in blocks, and a test that reads what Orca said, and
when, would see it late or not at all."""

import builtins
import runpy
import sys

ORCA = "/usr/bin/orca"
log = sys.argv[sys.argv.index("--debug-file") + 1]
block_buffered_open = builtins.open


def line_buffered_open(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return block_buffered_open(file, mode, buffering=1)
    return block_buffered_open(file, mode, *args, **kwargs)


builtins.open = line_buffered_open
sys.argv[0] = ORCA
runpy.run_path(ORCA, run_name="__main__")
