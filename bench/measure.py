#!/usr/bin/env python3
"""Times shell commands side by side: wall time and processor time of each.

    measure.py [--runs N] [--warmup N] [--prepare CMD] COMMAND...

The commands run in interleaved rounds (one run of each per round, PREPARE
before every run), so that a change in the machine's state during the
measurement falls on all of them alike. For each command it prints one line
"WALL/PROCESSOR": the median wall seconds and the median processor seconds
(user + system of the command and every thread and child, from wait4). Medians,
because on a virtual machine single runs are now and then several times slower.
Exit statuses are ignored (a check of a damaged file exits 1).
"""
import argparse
import os
import statistics
import subprocess
import time


def run_once(command):
    start = time.monotonic()
    child = subprocess.Popen(command, shell=True, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--prepare", default="")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    times = {command: ([], []) for command in args.commands}
    for round_number in range(args.warmup + args.runs):
        for command in args.commands:
            if args.prepare:
                subprocess.run(args.prepare, shell=True, check=False)
            wall, processor = run_once(command)
            if round_number >= args.warmup:
                times[command][0].append(wall)
                times[command][1].append(processor)
    for command in args.commands:
        walls, processors = times[command]
        print("%.3f/%.3f" % (statistics.median(walls), statistics.median(processors)))


if __name__ == "__main__":
    main()
