#!/usr/bin/env python3
"""Checks the include directions between gx's folders against the layer table in docs/ARCHITECTURE.md.

Every folder of gx/, sdk/ and app/ must belong to a layer of the table; a source may include headers of its own
layer and of the layers its row names; and no include circle may join folders, except inside a layer the table
marks as one knot. Run from anywhere: tools/check_layers.py [root]. Exits 1 and lists every fault.
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp', '.mm')
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]((?:gx|sdk|app)/[^">]+)[">]')
# Folders that hold several layers' folders: their children are the folders.
SPLIT_ROOTS = ('gx', 'gx/audio', 'gx/studio', 'gx/scripting', 'sdk')


def folder_of(path):
    """The table folder a repository path belongs to (target subfolders such as linux/ belong to their parent)."""
    parts = path.split('/')
    for depth in range(len(parts) - 1, 0, -1):
        if '/'.join(parts[:depth]) in SPLIT_ROOTS and depth < len(parts) - 1:
            return '/'.join(parts[:depth + 1])
    return parts[0]


def read_table(root):
    """Layers in table order: (name, folders, may-include names, knot)."""
    doc = os.path.join(root, 'docs', 'ARCHITECTURE.md')
    text = open(doc, encoding='utf-8').read()
    block = re.search(r'<!-- layers -->(.*?)<!-- /layers -->', text, re.S)
    if not block:
        sys.exit('check_layers: no <!-- layers --> table in docs/ARCHITECTURE.md')
    layers = []
    for line in block.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) < 4 or not cells[0] or cells[0] in ('Layer',) or set(cells[0]) <= set('-: '):
            continue
        name = cells[0].strip('*')
        folders = re.findall(r'`([^`]+)`', cells[1])
        may = [] if cells[2] in ('', '-', '—') else [m.strip() for m in cells[2].split(',')]
        knot = cells[3].lower().startswith('allowed')
        layers.append((name, folders, may, knot))
    return layers


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    layers = read_table(root)
    names = [layer[0] for layer in layers]
    layer_of, allowed, knots = {}, {}, set()
    faults = []
    for name, folders, may, knot in layers:
        for m in may:
            if m not in names:
                faults.append('the table: layer "%s" may include "%s", which is no layer' % (name, m))
        allowed[name] = set(may) | {name}
        if knot:
            knots.add(name)
        for f in folders:
            layer_of[f] = name

    def layer(folder):
        if folder in layer_of:
            return layer_of[folder]
        return layer_of.get(folder.split('/')[0] + '/*')

    edges = {}  # (from folder, to folder) -> first include seen
    seen_folders = set()
    for top in ('gx', 'sdk', 'app'):
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                source = folder_of(path)
                seen_folders.add(source)
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as handle:
                    for number, line in enumerate(handle, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = folder_of(match.group(1))
                        if target == source:
                            continue
                        where = '%s:%d includes %s' % (path, number, match.group(1))
                        edges.setdefault((source, target), where)
                        from_layer, to_layer = layer(source), layer(target)
                        if from_layer and to_layer and to_layer not in allowed[from_layer]:
                            faults.append('%s: layer "%s" may not include layer "%s"' % (where, from_layer, to_layer))

    for folder in sorted(seen_folders | {t for _, t in edges}):
        if layer(folder) is None:
            faults.append('%s is in no layer of docs/ARCHITECTURE.md' % folder)

    # Include circles between folders (strongly connected groups of the folder graph), outside the knots.
    graph = {}
    for (a, b) in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    for group in groups:
        group_layers = {layer(f) for f in group}
        if len(group_layers) == 1 and group_layers <= knots:
            continue
        faults.append('include circle between %s:' % ', '.join(group))
        # Across layers, the includes that join them; inside one layer, every include of the circle.
        members = set(group)
        for (a, b), where in sorted(edges.items()):
            if a in members and b in members and (len(group_layers) == 1 or layer(a) != layer(b)):
                faults.append('    ' + where)

    if faults:
        print('check_layers: the include directions break docs/ARCHITECTURE.md:', file=sys.stderr)
        for fault in faults:
            print('  ' + fault, file=sys.stderr)
        return 1
    print('check_layers: %d folders in %d layers, every include follows the table' % (len(seen_folders), len(layers)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
