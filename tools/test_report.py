#!/usr/bin/env python3
"""Reads the JUnit files ctest wrote for one tree and prints its summary line: tests run, passed, failed, skipped
(each skipped test by name, with the reason it gave). Exits 1 when a test skipped that tools/test_skips.allow does not
name, unless its reason says something was missing that GX_TEST_ALLOW_MISSING allowed to be."""
import re
import sys
import xml.etree.ElementTree as ET


def skip_reason(case):
    out = case.findtext('system-out') or ''
    # GoogleTest prints "<file>:<line>: Skipped" and then the message on the following lines.
    m = re.search(r': Skipped\n(.*?)(?:\n\[|\Z)', out, re.S)
    if m and m.group(1).strip():
        return ' '.join(m.group(1).split())
    node = case.find('skipped')
    return (node.get('message') if node is not None else '') or 'no reason given'


def main():
    tree, allow_file, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    allowed = []
    for line in open(allow_file, encoding='utf-8'):
        pattern = line.split('#', 1)[0].strip()
        if pattern:
            allowed.append(re.compile(pattern))
    run = passed = failed = 0
    skipped = []
    failures = []
    for path in files:
        for case in ET.parse(path).getroot().iter('testcase'):
            status = case.get('status', '')
            name = case.get('name', '?')
            if status in ('disabled', 'notrun') and case.find('skipped') is None:
                continue
            if case.find('skipped') is not None or status == 'skipped':
                skipped.append((name, skip_reason(case)))
                continue
            run += 1
            if case.find('failure') is not None or case.find('error') is not None or status == 'fail':
                failed += 1
                failures.append(name)
            else:
                passed += 1
    unexpected = [(n, r) for n, r in skipped
                  if not any(p.search(n) for p in allowed) and not r.startswith('missing:')]
    line = f'tools/test: {tree}: {run} run, {passed} passed, {failed} failed, {len(skipped)} skipped'
    if skipped:
        line += ': ' + ', '.join(n for n, _ in skipped)
    print(line)
    for name in failures:
        print(f'  failed: {name}')
    for name, reason in skipped:
        mark = 'UNEXPECTED skip' if (name, reason) in unexpected else 'skipped'
        print(f'  {mark}: {name}: {reason}')
    if unexpected:
        print(f'tools/test: {tree}: {len(unexpected)} skip(s) not named in {allow_file}; a test that needs what '
              'tools/setup.sh installs must fail, not skip', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
