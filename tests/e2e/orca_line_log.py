"""Runs Orca with its debug log written line by line, so that a test can
wait for each utterance as Orca logs it: Orca opens the file named after
--debug-file with open(path, "w"), which writes in blocks, and an utterance
could stay unwritten while the test waits for it.

  orca_line_log.py ORCA [ORCA'S ARGUMENTS]

runs the Orca program ORCA (a Python script) in this interpreter with that
one file opened line-buffered; everything else is Orca's own."""

import builtins
import runpy
import sys

orca, args = sys.argv[1], sys.argv[2:]
log = args[args.index("--debug-file") + 1]
builtin_open = builtins.open


def open_line_buffered(file, mode="r", buffering=-1, *rest, **options):
    if file == log and "w" in mode and buffering == -1:
        buffering = 1
    return builtin_open(file, mode, buffering, *rest, **options)


builtins.open = open_line_buffered
sys.argv = [orca, *args]
runpy.run_path(orca, run_name="__main__")
