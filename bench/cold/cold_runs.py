#!/usr/bin/env python3
"""Times commands on one input whose pages are evicted from the page cache
before every run (or left warm with --warm): the runs of the commands
alternate, and each command's median time and the bytes it read from storage
(/proc/PID/io read_bytes, read while the finished process is not yet reaped)
are printed, with the ratio of each median to the first command's."""
import argparse
import os
import shlex
import statistics
import subprocess
import time


def evict(path):
    # Written-back pages only: the inputs are made long before the runs.
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fdatasync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def read_bytes(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("read_bytes:"):
                return int(line.split()[1])
    return 0


def run_once(command, before):
    subprocess.run(before, shell=True, check=True)
    start = time.monotonic()
    child = subprocess.Popen(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Waited for without reaping, so that its /proc entry still holds its counts.
    os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
    seconds = time.monotonic() - start
    # The shell runs the command as its only child when it is one command
    # (exec): the counts of the shell are those of the command.
    stored = read_bytes(child.pid)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = 0
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {command}")
    return seconds, stored, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--input", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warm", action="store_true")
    parser.add_argument("--before", default="true", help="shell command run (untimed) before every run")
    parser.add_argument("command", nargs="+", help="NAME=COMMAND, the first the peer of the others")
    args = parser.parse_args()
    named = [c.split("=", 1) for c in args.command]
    size = os.path.getsize(args.input)
    times = {name: [] for name, _ in named}
    stored = {name: [] for name, _ in named}
    cpu = {name: [] for name, _ in named}
    if args.warm:
        subprocess.run(["cat", args.input], stdout=subprocess.DEVNULL, check=True)
    for _ in range(args.runs):
        for name, command in named:
            if not args.warm:
                evict(args.input)
            seconds, got, used = run_once("exec " + command, args.before)
            times[name].append(seconds)
            stored[name].append(got)
            cpu[name].append(used)
    peer = statistics.median(times[named[0][0]])
    peer_cpu = statistics.median(cpu[named[0][0]])
    base = os.path.basename(args.input)
    for name, _ in named:
        median = statistics.median(times[name])
        spread = (max(times[name]) - min(times[name])) / median
        share = statistics.median(stored[name]) / size
        used = statistics.median(cpu[name])
        print(f"{base:<16} {'warm' if args.warm else 'cold':<5} {name:<7} {median:7.3f} s "
              f"{median / peer:5.2f} × {named[0][0]:<4} spread {spread:4.0%}  "
              f"cpu {used:6.3f} s {used / peer_cpu:5.2f} ×  from storage {share:6.1%}")


if __name__ == "__main__":
    main()
