#!/usr/bin/python3
"""Runs the program-level cases of one or more case tables.

A case table is a text file of cases. Each case starts with a `case` line and
holds directives, one to a line; blank lines and lines starting with `#` are
ignored. TEXT is one or more double-quoted strings with C escapes (\\n, \\r,
\\t, \\0, \\\\, \\", \\xHH), which are joined; PATH is relative to the tests/
folder.

  case TITLE            starts a case
  run WORD...           the command, split as a POSIX shell splits; a first
                        word naming a program of the build is run from there;
                        {bin} in a word stands for the folder of the build's
                        programs (for a command such as sh -c "ulimit ...")
  stdin TEXT            standard input (default: /dev/null)
  stdin-file PATH
  file NAME TEXT        an input file in the case's scratch folder
  copy NAME PATH        a copy of a fixture in the scratch folder
  generated NAME FILE   a copy of a file that a fixture generator wrote into
                        the --generated folder (inputs too large for git)
  stdin-generated FILE  standard input from such a file
  env NAME=VALUE        set in the program's environment; {bin} in VALUE
                        stands for the folder of the built programs, which
                        holds the read-failing library libfail_read_shim.so
                        (see tests/support/fail_read_shim.cpp)
  stdout TEXT           expected standard output; repeated lines join
  stdout-file PATH      (both default to empty)
  stdout-any            standard output is not checked
  stderr TEXT | stderr-file PATH | stderr-any
  exit N                expected exit status (default 0)
  expect NAME TEXT      file NAME must hold exactly these bytes afterwards
  expect-file NAME PATH
  absent NAME           file NAME must not exist afterwards
  check WORD...         a command run in the scratch folder afterwards, which
                        must exit 0 (for independent readers of the output)

Commands see LINKAGE_TEST_DATA (the tests/ folder) and LINKAGE_BIN (the
folder of the built programs) in their environment, for commands run
through a shell. Every program runs in a fresh scratch folder, in a new
session (so it has no controlling terminal), with a time limit.
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

TIME_LIMIT = 60


def parse_text(source, where):
    """Joins the double-quoted C strings of `source` into bytes."""
    out = bytearray()
    i = 0
    n = len(source)
    while i < n:
        c = source[i]
        if c in ' \t':
            i += 1
            continue
        if c != '"':
            raise ValueError(f'{where}: expected a quoted text, got {source[i:]!r}')
        i += 1
        while True:
            if i >= n:
                raise ValueError(f'{where}: unterminated text')
            c = source[i]
            if c == '"':
                i += 1
                break
            if c == '\\':
                i += 1
                e = source[i]
                simple = {'n': b'\n', 'r': b'\r', 't': b'\t', '0': b'\0',
                          '\\': b'\\', '"': b'"', 'a': b'\a', 'f': b'\f', 'v': b'\v'}
                if e in simple:
                    out += simple[e]
                    i += 1
                elif e == 'x':
                    out.append(int(source[i + 1:i + 3], 16))
                    i += 3
                else:
                    raise ValueError(f'{where}: unknown escape \\{e}')
            else:
                out += c.encode('utf-8')
                i += 1
    return bytes(out)


class Case:
    def __init__(self, title, where):
        self.title = title
        self.where = where
        self.run = None
        self.stdin = None
        self.files = []          # (name, bytes)
        self.env = {}
        self.stdout = b''
        self.stderr = b''
        self.check_stdout = True
        self.check_stderr = True
        self.exit = 0
        self.expect = []         # (name, bytes or None for absent)
        self.checks = []


def read_table(path, data_dir, generated_dir=None):
    cases = []
    case = None
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            where = f'{path}:{number}'
            line = raw.strip()
            if not line or line.startswith('#'):
                continue
            word, _, rest = line.partition(' ')
            rest = rest.strip()
            if word == 'case':
                case = Case(rest, where)
                cases.append(case)
                continue
            if case is None:
                raise ValueError(f'{where}: directive before the first case')

            def fixture(p):
                with open(os.path.join(data_dir, p), 'rb') as g:
                    return g.read()

            if word == 'run':
                case.run = shlex.split(rest)
            elif word == 'stdin':
                case.stdin = (case.stdin or b'') + parse_text(rest, where)
            elif word == 'stdin-file':
                case.stdin = fixture(rest)
            elif word == 'file':
                name, _, text = rest.partition(' ')
                case.files.append((name, parse_text(text, where)))
            elif word == 'copy':
                name, _, p = rest.partition(' ')
                case.files.append((name, fixture(p.strip())))
            elif word in ('generated', 'stdin-generated'):
                if generated_dir is None:
                    raise ValueError(f'{where}: generated input without a --generated folder')
                name, _, p = rest.partition(' ') if word == 'generated' else ('', '', rest)
                with open(os.path.join(generated_dir, p.strip()), 'rb') as g:
                    if word == 'generated':
                        case.files.append((name, g.read()))
                    else:
                        case.stdin = g.read()
            elif word == 'env':
                k, _, v = rest.partition('=')
                case.env[k] = v
            elif word == 'stdout':
                case.stdout += parse_text(rest, where)
            elif word == 'stdout-file':
                case.stdout = fixture(rest)
            elif word == 'stdout-any':
                case.check_stdout = False
            elif word == 'stderr':
                case.stderr += parse_text(rest, where)
            elif word == 'stderr-file':
                case.stderr = fixture(rest)
            elif word == 'stderr-any':
                case.check_stderr = False
            elif word == 'exit':
                case.exit = int(rest)
            elif word == 'expect':
                name, _, text = rest.partition(' ')
                case.expect.append((name, parse_text(text, where)))
            elif word == 'expect-file':
                name, _, p = rest.partition(' ')
                case.expect.append((name, fixture(p.strip())))
            elif word == 'absent':
                case.expect.append((rest, None))
            elif word == 'check':
                case.checks.append(shlex.split(rest))
            else:
                raise ValueError(f'{where}: unknown directive {word!r}')
    for c in cases:
        if c.run is None:
            raise ValueError(f'{c.where}: case without a run line')
    return cases


def show(data):
    text = repr(data)
    return text if len(text) < 2000 else text[:2000] + '...'


def run_case(case, bin_dir, data_dir):
    problems = []
    scratch = tempfile.mkdtemp(prefix='case-')
    try:
        for name, content in case.files:
            target = os.path.join(scratch, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, 'wb') as f:
                f.write(content)
        argv = [word.replace('{bin}', bin_dir) for word in case.run]
        program = os.path.join(bin_dir, argv[0])
        if os.path.exists(program):
            argv[0] = program
        env = dict(os.environ)
        env.pop('LOCUSLIB', None)
        env['LINKAGE_TEST_DATA'] = data_dir
        env['LINKAGE_BIN'] = bin_dir
        env.update({k: v.replace('{bin}', bin_dir) for k, v in case.env.items()})
        # A preloaded library comes before the sanitizers' runtime.
        if 'LD_PRELOAD' in case.env and 'ASAN_OPTIONS' in env:
            env['ASAN_OPTIONS'] += ':verify_asan_link_order=0'
        try:
            result = subprocess.run(
                argv, cwd=scratch, env=env, start_new_session=True,
                input=case.stdin if case.stdin is not None else None,
                stdin=None if case.stdin is not None else subprocess.DEVNULL,
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            return [f'did not end within {TIME_LIMIT} s']
        if result.returncode != case.exit:
            problems.append(f'exit status {result.returncode}, expected {case.exit}')
        if case.check_stdout and result.stdout != case.stdout:
            problems.append(f'stdout {show(result.stdout)}\n      expected {show(case.stdout)}')
        if case.check_stderr and result.stderr != case.stderr:
            problems.append(f'stderr {show(result.stderr)}\n      expected {show(case.stderr)}')
        for name, content in case.expect:
            path = os.path.join(scratch, name)
            if content is None:
                if os.path.exists(path):
                    problems.append(f'{name} exists, expected none')
                continue
            if not os.path.exists(path):
                problems.append(f'{name} was not written')
                continue
            with open(path, 'rb') as f:
                got = f.read()
            if got != content:
                problems.append(f'{name} holds {show(got)}\n      expected {show(content)}')
        for check in case.checks:
            r = subprocess.run(check, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               timeout=TIME_LIMIT)
            if r.returncode != 0:
                problems.append(f'check {" ".join(check)} failed:\n{r.stdout.decode(errors="replace")}')
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--bin', required=True, help='folder of the built programs')
    parser.add_argument('--data', required=True, help='the tests/ folder')
    parser.add_argument('--generated', help='folder of the generated large inputs')
    parser.add_argument('tables', nargs='+')
    args = parser.parse_args()
    passed = failed = 0
    for table in args.tables:
        for case in read_table(table, args.data, args.generated):
            problems = run_case(case, os.path.abspath(args.bin), os.path.abspath(args.data))
            if problems:
                failed += 1
                print(f'FAIL {case.where}: {case.title}')
                for p in problems:
                    print(f'    {p}')
            else:
                passed += 1
    print(f'{passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
