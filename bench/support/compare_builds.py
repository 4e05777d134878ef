#!/usr/bin/env python3
"""Compares two or more builds of one Google Benchmark program, round by round.

A shared or virtual machine changes speed from minute to minute (by up to a
third on the machines in docs/performance.md), more than most changes worth
measuring. So the builds run in turns: each round runs every build once (the
order reversed every other round), and each build's figure for the round is
the minimum of its repetitions. The report gives each build's median over the
rounds and the median of its per-round ratios to the first build, which is
the figure to trust: both sides of a ratio ran minutes apart at most.

    bench/support/compare_builds.py --filter 'TransformFrame/w:1920/h:1080/threads:1/simd:1' \\
        --rounds 8 --pin 0 before/kvcanny_bench after/kvcanny_bench

The environment passes through, so KV_CANNY_ISA=avx2 compares the AVX2 tables.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def run_once(program, args):
    command = [program, '--benchmark_filter=' + args.filter,
               '--benchmark_repetitions=%d' % args.repetitions,
               '--benchmark_min_time=%g' % args.min_time, '--benchmark_format=json']
    if args.pin is not None:
        command = ['taskset', '-c', args.pin] + command
    result = subprocess.run(command, capture_output=True, text=True, check=True)
    runs = [b for b in json.loads(result.stdout)['benchmarks'] if b.get('run_type') == 'iteration']
    if not runs:
        sys.exit('%s: no benchmark matches %r' % (program, args.filter))
    if len({b['run_name'] for b in runs}) > 1:
        sys.exit('%s: %r matches more than one benchmark' % (program, args.filter))
    if any(args.metric not in b for b in runs):
        sys.exit('%s: the benchmark reports no %r' % (program, args.metric))
    return min(b[args.metric] for b in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('programs', nargs='+', help='the builds; the first is the baseline')
    parser.add_argument('--filter', required=True, help='a regular expression matching one benchmark')
    parser.add_argument('--rounds', type=int, default=8)
    parser.add_argument('--repetitions', type=int, default=3, help='per build and round')
    parser.add_argument('--min-time', type=float, default=0.1, help='seconds per repetition')
    parser.add_argument('--metric', default='real_time', help='a time or a counter, e.g. ms_tracing')
    parser.add_argument('--pin', help='cores for taskset, e.g. 0')
    args = parser.parse_args()

    # By position: the same program may be given twice, to see the noise.
    builds = range(len(args.programs))
    figures = [[] for _ in builds]
    for r in range(args.rounds):
        for b in builds if r % 2 == 0 else reversed(builds):
            figures[b].append(run_once(args.programs[b], args))

    for b in builds:
        ratios = [x / y for x, y in zip(figures[b], figures[0])]
        print('%-40s median %.4g  ratio to the first %.3f  (rounds: %s)' % (
            args.programs[b], statistics.median(figures[b]), statistics.median(ratios),
            ' '.join('%.2f' % q for q in ratios)))


if __name__ == '__main__':
    main()
