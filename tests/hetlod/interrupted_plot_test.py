#!/usr/bin/python3
"""An interrupt while hetlod draws its plot pages (SIGINT, SIGTERM, SIGHUP)
ends it with 128 plus the signal's number and leaves no staged file behind,
and no page of the unfinished set either."""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time


def tidy_table(runs, families, thetas):
    lines = ['run\tloci\tfamily\tpedigree\ttheta\tlod']
    for r in range(1, runs + 1):
        for f in range(1, families + 1):
            for k in range(thetas):
                theta = 0.05 * k
                lod = round(((f * 7 + r) % 11 - 4) * (0.5 - theta) / 2, 4)
                lines.append(f'{r}\tAFF M{r}\tF{f}\t{f}\t{theta:.2f}\t{lod}')
    return '\n'.join(lines) + '\n'


def leftovers(folder):
    return sorted(n for n in os.listdir(folder) if n not in ('lods.tsv',))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bin', required=True)
    args = parser.parse_args()
    failures = 0
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, 'lods.tsv'), 'w') as f:
                f.write(tidy_table(400, 10, 10))
            program = subprocess.Popen(
                [args.bin, '--report', 'r.txt', '--tsv', 'r.tsv', '--plot', 'scan.png', 'lods.tsv'],
                cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE, start_new_session=True)
            deadline = time.monotonic() + 60
            while not any('.hetlod-unfinished-' in n for n in os.listdir(folder)):
                if program.poll() is not None or time.monotonic() > deadline:
                    break
                time.sleep(0.005)
            if program.poll() is not None:
                print(f'FAIL {number.name}: hetlod ended before the pages were staged')
                failures += 1
                continue
            program.send_signal(number)
            program.wait(timeout=60)
            left = leftovers(folder)
            if program.returncode != 128 + number:
                print(f'FAIL {number.name}: exit {program.returncode}, expected {128 + number}')
                failures += 1
            if left:
                print(f'FAIL {number.name}: left {left[:5]} ({len(left)} files)')
                failures += 1
    print('ok' if failures == 0 else f'{failures} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
