#!/usr/bin/env python3
"""Which test files a sanitizer tree compiles, and a check that it ran every test its lists select.

A sanitizer tree runs only the tests its *.list regexes name, so it compiles only the test files that hold one:
  selection.py sources <run keyword>...   prints those files (paths from the project root), one a line.
The names come from the files' TEST/TEST_F/TEST_P lines (with their INSTANTIATE_TEST_SUITE_P prefixes). A test
written some other way would be left out of the tree without a word, so tools/test asks, once the full tree is built:
  selection.py check <full tree> <sanitizer tree> <build keyword> <run keyword>...
which fails, naming them, when a test of the full tree that the regexes match, in a program the build keyword names,
is not among the sanitizer tree's tests.
"""
import glob
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEST = re.compile(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*(\w+)\s*,\s*(\w+)\s*\)')
INSTANTIATE = re.compile(r'\bINSTANTIATE_TEST_SUITE_P\(\s*(\w*)\s*,\s*(\w+)')


def entries(keyword):
    out = []
    for path in sorted(glob.glob(os.path.join(ROOT, 'tools', 'sanitized', '*.list'))):
        with open(path, encoding='utf-8') as f:
            for line in f:
                words = line.split('#', 1)[0].split()
                if words and words[0] == keyword:
                    out.append(' '.join(words[1:]))
    return out


def pattern(run_keywords):
    regexes = [r for k in run_keywords for r in entries(k)]
    return re.compile('|'.join(regexes)) if regexes else None


def names_in(source):
    names = []
    prefixes = INSTANTIATE.findall(source)
    for suite, name in TEST.findall(source):
        names.append(f'{suite}.{name}')
        names.extend(f'{prefix}/{suite}.{name}/' for prefix, of in prefixes if of == suite)
    return names


def sources(run_keywords):
    regex = pattern(run_keywords)
    if not regex:
        return 0
    for path in sorted(glob.glob(os.path.join(ROOT, 'tests', '**', '*_test.cpp'), recursive=True)):
        with open(path, encoding='utf-8', errors='replace') as f:
            if any(regex.search(n) for n in names_in(f.read())):
                print(os.path.relpath(path, ROOT))
    return 0


def listed(tree):
    out = subprocess.run(['ctest', '-N', '--show-only=json-v1'], cwd=tree, check=True, capture_output=True,
                         text=True).stdout
    tests = []
    for test in json.loads(out).get('tests', []):
        command = test.get('command') or ['']
        # A value-parameterised test's name ends with its parameter's bytes, which differ from build to build.
        tests.append((test['name'].split('  # GetParam()')[0], os.path.basename(command[0])))
    return tests


def check(full_tree, sanitizer_tree, build_keyword, run_keywords):
    regex = pattern(run_keywords)
    if not regex:
        return 0
    programs = set(' '.join(entries(build_keyword)).split())
    wanted = {name for name, program in listed(full_tree) if program in programs and regex.search(name)}
    missing = sorted(wanted - {name for name, _ in listed(sanitizer_tree)})
    for name in missing:
        print(f'tools/test: {os.path.basename(sanitizer_tree)} left out {name}: its test file was not selected '
              f'(tools/sanitized/selection.py reads TEST lines)', file=sys.stderr)
    return 1 if missing else 0


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == 'sources':
        return sources(sys.argv[2:])
    if len(sys.argv) >= 6 and sys.argv[1] == 'check':
        return check(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
