#!/usr/bin/env python3
"""The layering check passes on the tree and fails on each planted fault: a copy of the table with one bad include
or one include circle planted in an otherwise empty tree. Run by CTest (tests/CMakeLists.txt)."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
CHECK = os.path.join(ROOT, 'tools', 'check_layers.py')

# (what is planted, {file: included header}, expected to pass)
CASES = [
    ('a downward include', {'gx/ui/widget.cpp': 'gx/scene/node.h'}, True),
    ('the renderer including a UI header', {'gx/renderer/renderer.cpp': 'gx/ui/widget.h'}, False),
    ('the director including a sinew header', {'gx/director/director.cpp': 'gx/sinew/skeleton.h'}, False),
    ('a UI source including a studio header', {'gx/ui/widget.cpp': 'gx/studio/loader/gui_reader.h'}, False),
    ('the ground including the file layer', {'gx/base/ref.cpp': 'gx/files/file_utils.h'}, False),
    ('the engine including the Lua host', {'gx/scene/node.cpp': 'gx/scripting/lua/lua_stack.h'}, False),
    ('a folder in no layer', {'gx/nowhere/thing.cpp': 'gx/base/ref.h'}, False),
    ('a circle inside one layer', {'gx/particles/system.cpp': 'gx/tilemap/map.h',
                                   'gx/tilemap/map.cpp': 'gx/particles/system.h'}, False),
    ('a circle between two studio libraries', {'gx/studio/format/reader.cpp': 'gx/studio/timeline/frame.h',
                                               'gx/studio/timeline/frame.cpp': 'gx/studio/format/reader.h'}, False),
]


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = []
    real = run(ROOT)
    if real.returncode != 0:
        failures.append('the tree itself fails:\n' + real.stderr)
    for what, files, passes in CASES:
        with tempfile.TemporaryDirectory() as planted:
            os.makedirs(os.path.join(planted, 'docs'))
            shutil.copy(os.path.join(ROOT, 'docs', 'ARCHITECTURE.md'), os.path.join(planted, 'docs'))
            for path, header in files.items():
                os.makedirs(os.path.join(planted, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(planted, path), 'w') as handle:
                    handle.write('#include "%s"\n' % header)
            result = run(planted)
            if (result.returncode == 0) != passes:
                failures.append('%s: the check %s\n%s%s' % (what, 'failed' if passes else 'passed',
                                                          result.stdout, result.stderr))
    for failure in failures:
        print('check_layers_test: ' + failure, file=sys.stderr)
    if not failures:
        print('check_layers_test: the tree passes and %d planted cases end as expected' % len(CASES))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
