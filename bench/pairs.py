#!/usr/bin/env python3
"""Times two commands in alternating pairs (A, B, A, B, ...) and prints their medians and ratio.

On a shared, loaded machine a slow moment then hits both sides alike, which back-to-back runs
of one command and then the other do not give. The commands run without a shell; PREPARE runs
through the shell before every timed run and is not timed.

Usage: bench/pairs.py [--runs N] [--warmup N] [--prepare SHELL-COMMAND] [--cwd-a DIR] [--cwd-b DIR]
                      --name-a NAME --name-b NAME -- COMMAND-A... --- COMMAND-B...
Prints one line: NAME-A <median s> NAME-B <median s> ratio <A/B>; exits 1 when a command fails.
"""
import argparse
import statistics
import subprocess
import sys
import time


def timed(command, cwd, prepare):
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.stderr.write(done.stderr.decode(errors="replace"))
        sys.exit(f"pairs.py: {' '.join(command)} ended with status {done.returncode}")
    return elapsed


def main():
    argv = sys.argv[1:]
    if "--" not in argv or "---" not in argv:
        sys.exit(__doc__)
    options = argv[: argv.index("--")]
    rest = argv[argv.index("--") + 1:]
    command_a, command_b = rest[: rest.index("---")], rest[rest.index("---") + 1:]
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--prepare", default="")
    parser.add_argument("--cwd-a")
    parser.add_argument("--cwd-b")
    parser.add_argument("--name-a", required=True)
    parser.add_argument("--name-b", required=True)
    args = parser.parse_args(options)
    for _ in range(args.warmup):
        timed(command_a, args.cwd_a, args.prepare)
        timed(command_b, args.cwd_b, args.prepare)
    a, b = [], []
    for _ in range(args.runs):
        a.append(timed(command_a, args.cwd_a, args.prepare))
        b.append(timed(command_b, args.cwd_b, args.prepare))
    median_a, median_b = statistics.median(a), statistics.median(b)
    print(f"{args.name_a} {median_a:.6f} {args.name_b} {median_b:.6f} ratio {median_a / median_b:.3f}")


if __name__ == "__main__":
    main()
