#!/usr/bin/python3
"""pedtable interrupted, killed, run twice at once, and in a folder that
takes no new file.

  interruption_test.py PEDTABLE RENAME_SHIM

Signals: a run whose input is a FIFO is held halfway; SIGINT, SIGTERM or
SIGHUP must then remove its unfinished temporary table (and a table it
created), leave the table as it was and exit with 128 plus the signal.
A signal that arrives during the rename (sent by the rename shim) must
leave the old table with 128 plus the signal, or the new one with 0.
A second run on the held table must refuse at once (code 2) and change
nothing; the first then finishes with its whole table. A table to create
does not exist before it is complete: not while a run is held, not after
a kill, and of two runs that create it at once one puts its whole table
in place and the other changes nothing (code 2). A full disk (a small tmpfs in a mount namespace of its own, skipped with a
note where none can be made) must leave an existing table as it was and
remove a new one. Kills: 20 runs over
a generated input, each killed with SIGKILL at a random moment, must each
leave the old table or the new one, byte for byte.
"""

import os
import random
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time

PEDTABLE = os.path.abspath(sys.argv[1])
RENAME_SHIM = os.path.abspath(sys.argv[2])
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print('FAIL', what)


def template(records=0):
    """A table of ID, FATHER, MOTHER, SEX (6, 6, 6, 1) and PHE0 (8) holding old records."""
    fields = [('ID', 6), ('FATHER', 6), ('MOTHER', 6), ('SEX', 1), ('PHE0', 8)]
    desc = b''.join(n.encode().ljust(11, b'\0') + b'C' + struct.pack('<IBB', 0, l, 0) + bytes(14)
                    for n, l in fields)
    head = struct.pack('<BBBBIHH', 3, 124, 1, 15, records, 32 + len(desc) + 1, 28) + b' ' * 20
    return head + desc + b'\r' + b''.join(b' %06dOLDFATOLDMOTFold     ' % i for i in range(records))


def start(work, args, **kw):
    return subprocess.Popen([PEDTABLE] + args, cwd=work, start_new_session=True,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, **kw)


def leftovers(work):
    return [n for n in os.listdir(work) if '.pedtable-' in n]


def held_run(work, table_bytes):
    """Starts pedtable on a FIFO and feeds it half an input; returns (process, fifo)."""
    if table_bytes is not None:
        with open(os.path.join(work, 'out.DBF'), 'wb') as f:
            f.write(table_bytes)
    fifo = os.path.join(work, 'fam.ped')
    os.mkfifo(fifo)
    p = start(work, ['fam.ped', 'out'])
    w = open(fifo, 'w')
    w.write('1 1 0 0 1  12\n' * 100)
    w.flush()
    # The temporary table appears once the run has read the table's header.
    for _ in range(500):
        if leftovers(work):
            break
        time.sleep(0.01)
    return p, w


def signals():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for existing in (True, False):
            work = tempfile.mkdtemp(prefix='pedtable-signal-')
            try:
                old = template(3) if existing else None
                p, w = held_run(work, old)
                check(leftovers(work), f'{sig.name}: no temporary table while running')
                p.send_signal(sig)
                p.wait(10)
                w.close()
                what = f'{sig.name} ({"existing" if existing else "new"} table)'
                check(p.returncode == 128 + sig, f'{what}: exit {p.returncode}')
                check(not leftovers(work), f'{what}: left {leftovers(work)}')
                path = os.path.join(work, 'out.DBF')
                if existing:
                    check(open(path, 'rb').read() == old, f'{what}: the table changed')
                else:
                    check(not os.path.exists(path), f'{what}: the created table stayed')
            finally:
                shutil.rmtree(work)


def two_runs():
    for existing in (True, False):
        work = tempfile.mkdtemp(prefix='pedtable-two-')
        try:
            old = template(3) if existing else None
            p, w = held_run(work, old)
            path = os.path.join(work, 'out.DBF')
            with open(os.path.join(work, 'other.ped'), 'w') as f:
                f.write('9 9 0 0 2  99\n')
            if not existing:
                check(not os.path.exists(path), 'a table to create exists before it is complete')
                # Nothing holds the name yet: the second run makes its whole
                # table, and the first, whose FIFO cannot be read twice to
                # learn the columns, fails and leaves that table alone.
                second = subprocess.run([PEDTABLE, 'other.ped', 'out'], cwd=work, start_new_session=True,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                check(second.returncode == 0, f'second run (new table): exit {second.returncode}')
                made = open(path, 'rb').read()
                w.close()
                p.wait(10)
                check(p.returncode == 2, f'first run (new table): exit {p.returncode}')
                check(open(path, 'rb').read() == made and b'009009' in made,
                      'first run (new table): the second run\'s table changed')
                check(not leftovers(work), f'two runs (new table): left {leftovers(work)}')
                continue
            before = open(path, 'rb').read()
            second = subprocess.run([PEDTABLE, 'other.ped', 'out'], cwd=work, start_new_session=True,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            what = 'second run (existing table)'
            check(second.returncode == 2, f'{what}: exit {second.returncode}')
            check(second.stderr == b'pedtable: out.DBF is being written by another run; wait until it '
                  b'has ended, then try again\n', f'{what}: stderr {second.stderr!r}')
            check(open(path, 'rb').read() == before, f'{what}: the table changed')
            w.close()
            p.wait(10)
            check(p.returncode == 0, f'{what}: the first run ended with {p.returncode}')
            table = open(path, 'rb').read()
            count = struct.unpack('<I', table[4:8])[0]
            check(count == 100 and b'009009' not in table, f'{what}: not the first run\'s table')
        finally:
            shutil.rmtree(work)


def racing_creations():
    """Two runs that create one table at once: never an empty or mixed table."""
    work = tempfile.mkdtemp(prefix='pedtable-race-')
    try:
        for name, pid in (('a.ped', 1), ('b.ped', 2)):
            with open(os.path.join(work, name), 'w') as f:
                f.writelines('%d %d 0 0 1  12\n' % (pid, i) for i in range(1, 20001))
        wholes = {}
        for name in ('a.ped', 'b.ped'):
            subprocess.run([PEDTABLE, name, 'out'], cwd=work, check=True, stdin=subprocess.DEVNULL)
            wholes[name] = open(os.path.join(work, 'out.DBF'), 'rb').read()
            os.remove(os.path.join(work, 'out.DBF'))
        for trial in range(10):
            runs = [start(work, [name, 'out']) for name in ('a.ped', 'b.ped')]
            codes = [r.wait(30) for r in runs]
            errors = [r.stderr.read() for r in runs]
            for r in runs:
                r.stdout.close()
                r.stderr.close()
            table = open(os.path.join(work, 'out.DBF'), 'rb').read()
            what = f'race {trial}'
            check(sorted(codes) in ([0, 0], [0, 2]), f'{what}: exits {codes}, {errors}')
            check(table in wholes.values(), f'{what}: the table is neither run\'s whole table')
            for code, err in zip(codes, errors):
                if code == 2:
                    check(b'was made by another run while this one ran' in err, f'{what}: {err!r}')
            check(not leftovers(work), f'{what}: left {leftovers(work)}')
            os.remove(os.path.join(work, 'out.DBF'))
    finally:
        shutil.rmtree(work)


def signal_during_rename():
    """The shim sends SIGTERM just before the rename that puts the table in place."""
    for existing in (True, False):
        work = tempfile.mkdtemp(prefix='pedtable-rename-')
        try:
            with open(os.path.join(work, 'fam.ped'), 'w') as f:
                f.write('1 3 1 2 1  12\n')
            path = os.path.join(work, 'out.DBF')
            old = template(3)
            for at in (1, 2, 3):
                if existing:
                    with open(path, 'wb') as f:
                        f.write(old)
                elif os.path.exists(path):
                    os.remove(path)
                env = dict(os.environ, LD_PRELOAD=RENAME_SHIM, FAIL_RENAME_AT=str(at), FAIL_RENAME_SIGNAL='15')
                # A sanitized build would refuse a library preloaded before its runtime.
                env['ASAN_OPTIONS'] = env.get('ASAN_OPTIONS', '') + ':verify_asan_link_order=0'
                r = subprocess.run([PEDTABLE, 'fam.ped', 'out'], cwd=work, env=env, start_new_session=True,
                                   stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
                what = f'SIGTERM at rename {at} ({"existing" if existing else "new"} table)'
                now = open(path, 'rb').read() if os.path.exists(path) else None
                unchanged = now == (old if existing else None)
                check((r.returncode == 143 and unchanged) or (r.returncode == 0 and not unchanged),
                      f'{what}: exit {r.returncode} with the table {"unchanged" if unchanged else "new"}')
                check(not leftovers(work), f'{what}: left {leftovers(work)}')
        finally:
            shutil.rmtree(work)


def kills():
    work = tempfile.mkdtemp(prefix='pedtable-kill-')
    try:
        with open(os.path.join(work, 'fam.ped'), 'w') as f:
            for i in range(300000):
                f.write('%d %d 0 0 %d  %d\n' % (i // 1000 + 1, i % 1000 + 1, 1 + i % 2, i % 97))
        old = template(5000)
        path = os.path.join(work, 'out.DBF')
        with open(path, 'wb') as f:
            f.write(old)
        t = time.monotonic()
        subprocess.run([PEDTABLE, 'fam.ped', 'out'], cwd=work, check=True, stdin=subprocess.DEVNULL)
        took = time.monotonic() - t
        new = open(path, 'rb').read()
        check(new != old, 'kills: the full run changed nothing')
        rng = random.Random(15)
        outcomes = {'old': 0, 'new': 0}
        for trial in range(20):
            with open(path, 'wb') as f:
                f.write(old)
            p = start(work, ['fam.ped', 'out'])
            time.sleep(rng.uniform(0, took * 1.2))
            p.kill()
            p.wait(10)
            got = open(path, 'rb').read()
            if got == old:
                outcomes['old'] += 1
            elif got == new:
                outcomes['new'] += 1
            else:
                check(False, f'kill trial {trial}: a table that is neither the old one nor the new one')
            remove_work_folders(work, f'kill trial {trial}')
        print('kills: %d old, %d new, a full run %.2f s' % (outcomes['old'], outcomes['new'], took))
        # A table to create: after a kill it is there whole, or not at all.
        os.remove(path)
        t = time.monotonic()
        subprocess.run([PEDTABLE, 'fam.ped', 'out'], cwd=work, check=True, stdin=subprocess.DEVNULL)
        took = time.monotonic() - t
        created = open(path, 'rb').read()
        made = 0
        for trial in range(20):
            if os.path.exists(path):
                os.remove(path)
            p = start(work, ['fam.ped', 'out'])
            time.sleep(rng.uniform(0, took * 1.2))
            p.kill()
            p.wait(10)
            if os.path.exists(path):
                made += 1
                check(open(path, 'rb').read() == created, f'created kill trial {trial}: a table not whole')
            remove_work_folders(work, f'created kill trial {trial}')
        print('kills in creation: %d of 20 made the table' % made)
    finally:
        shutil.rmtree(work)


def remove_work_folders(work, what):
    """After SIGKILL the work folder is left; it is plainly named."""
    for n in leftovers(work):
        check(n.startswith('.pedtable-unfinished-'), f'{what}: leftover named {n}')
        shutil.rmtree(os.path.join(work, n))


def in_place():
    """A folder that takes no new file, as a user who may write the table but not the folder."""
    work = tempfile.mkdtemp(prefix='pedtable-inplace-')
    try:
        folder = os.path.join(work, 'ro')
        os.mkdir(folder)
        with open(os.path.join(folder, 'fam.ped'), 'w') as f:
            f.write('1 3 1 2 1  12\n')
        with open(os.path.join(folder, 'out.DBF'), 'wb') as f:
            f.write(template(10))
        os.chmod(work, 0o755)
        os.chmod(os.path.join(folder, 'out.DBF'), 0o666)
        os.chmod(folder, 0o555)
        command = [PEDTABLE, 'fam.ped', 'out']
        if os.geteuid() == 0:
            if shutil.which('setpriv') is None:
                print('in place: skipped, root without setpriv cannot be kept out of a folder')
                return
            command = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] + command
        r = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        check(r.returncode == 0 and r.stderr == b'', f'in place: exit {r.returncode}, {r.stderr!r}')
        table = open(os.path.join(folder, 'out.DBF'), 'rb').read()
        expected = template(0)[:4] + struct.pack('<I', 1) + template(0)[8:] + b' 001003001001001002M12      '
        check(table == expected, f'in place: table {table!r}')
        check(not leftovers(folder), 'in place: a temporary file')
    finally:
        os.chmod(os.path.join(work, 'ro'), 0o755)
        shutil.rmtree(work)


FULL_DISK = r"""
set -u
mount -t tmpfs -o size=64k tmpfs "$1" || exit 99
cd "$1"
cp "$2/fam.ped" .
[ -f "$2/out.DBF" ] && cp "$2/out.DBF" .
[ -n "$4" ] && { dd if=/dev/zero of=fill bs=1k 2>/dev/null; true; }
"$3" fam.ped out 2> "$2/err"
echo "exit $?"
cat "$2/err"
[ -f "$2/out.DBF" ] && { cmp -s out.DBF "$2/out.DBF" && echo same || echo changed; }
ls -A
"""


def full_disk():
    if shutil.which('unshare') is None or subprocess.run(['unshare', '-rm', 'true'], capture_output=True).returncode:
        print('full disk: skipped, no mount namespace can be made here')
        return
    # (a table in place, the disk full before the run)
    for existing, full in ((True, False), (False, False), (True, True)):
        work = tempfile.mkdtemp(prefix='pedtable-full-')
        try:
            os.mkdir(os.path.join(work, 'disk'))
            with open(os.path.join(work, 'fam.ped'), 'w') as f:
                f.writelines('1 %d 0 0 1  12\n' % i for i in range(1, 3001))
            if existing:
                with open(os.path.join(work, 'out.DBF'), 'wb') as f:
                    f.write(template(10))
            r = subprocess.run(['unshare', '-rm', '/bin/sh', '-c', FULL_DISK, 'sh', os.path.join(work, 'disk'),
                                work, PEDTABLE, 'full' if full else ''], capture_output=True, text=True,
                               timeout=30)
            if 'exit' not in r.stdout:
                print('full disk: skipped, no tmpfs can be mounted here')
                return
            listing = ('fam.ped out.DBF' if existing else 'fam.ped') + (' fill' if full else '')
            # Only the write error: no false note of fields missing from a
            # header that the full disk kept out.
            expected = ('exit 2\nout.DBF: could not write the table: No space left on device\n' +
                        ('same\n' if existing else ''))
            got_listing = ' '.join(sorted(r.stdout[len(expected):].split()))
            what = f'full disk ({"existing" if existing else "new"} table{", full before" if full else ""})'
            check(r.stdout.startswith(expected), f'{what}: {r.stdout!r} {r.stderr!r}')
            check(got_listing == ' '.join(sorted(listing.split())), f'{what}: left {got_listing!r}')
        finally:
            shutil.rmtree(work)


signals()
signal_during_rename()
two_runs()
racing_creations()
full_disk()
kills()
in_place()
print('%d failures' % len(FAILURES))
sys.exit(1 if FAILURES else 0)
