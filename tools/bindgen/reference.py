#!/usr/bin/env python3
"""Writes the Lua API reference: one Markdown page per binding module, from the same descriptions bindgen reads.

    reference.py [--check] [--out DIR]

Every folder under gx/scripting/lua-bindings/descriptions/ that holds a module.bind is a module; its page is
DIR/<module>.md (default docs/lua/). A page lists each class (by name) with its base, the comment
lines above its class line, and every entry with its argument and result kinds, one line per overload. The
hand-written entries are described in gx/scripting/lua-bindings/handwritten/entries.ref and appear beside the generated
ones (marked "hand-written"); the handler-type and key-code numbers scripts pass close the core module's page.
The native modules scripts reach through `require` are described in gx/scripting/lua-bindings/handwritten/modules.ref;
each gets its page DIR/<module>.md.
With --check nothing is written: the status is 1, with the stale pages named, when a page differs from what would
be written.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bindgen  # noqa: E402
import hand_entries  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
MODULES = 'gx/scripting/lua-bindings/descriptions'
HAND_WRITTEN = 'gx/scripting/lua-bindings/handwritten/entries.ref'
REQUIRED = 'gx/scripting/lua-bindings/handwritten/modules.ref'
# (heading, header, enum, what the numbers are for): read from the engine's own headers.
NUMBER_TABLES = [
    ('Handler types', 'gx/scripting/lua/lua_script_handler_mgr.h', 'HandlerType',
     'The `type` argument of `gx.ScriptHandlerMgr:registerScriptHandler` and of the listeners\' '
     '`registerScriptHandler`.'),
    ('Key codes', 'gx/events/event_keyboard.h', 'KeyCode',
     'What a keyboard handler receives as its key (`EventKeyboard::KeyCode`); any other 32-bit value passes '
     'unchanged.'),
]
MODULE_LINE = re.compile(r'^module\s+(\S+)\s*(?:--\s*(.*))?$')
HAND_LINE = re.compile(r'^(\S+?)([.:])(\w+)\s*\((.*?)\)\s*(?:->\s*(.*?))?\s*(?:--\s*(.*))?$')


class HandEntry:
    def __init__(self, cls, separator, name, forms, text, where, kind='hand-written'):
        self.cls, self.separator, self.name, self.forms, self.text, self.where, self.kind = \
            cls, separator, name, forms, text, where, kind


def read_hand_written(path):
    """{Lua class: {entry: Entry}} in file order, from the description the build also reads (hand_entries.py)."""
    try:
        return hand_entries.read(path, os.path.relpath(path, ROOT)).classes
    except hand_entries.DescriptionError as error:
        raise bindgen.DescriptionError(str(error))


def read_required(path):
    """[(module, note, [HandEntry])] in file order; every function line belongs to the module above it and names a
    table inside it. A malformed line raises DescriptionError."""
    modules = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f.read().splitlines(), 1):
            line = raw.strip()
            if not line or line.startswith('#'):
                continue
            where = '%s:%d' % (os.path.relpath(path, ROOT), number)
            module = MODULE_LINE.match(line)
            if module:
                if any(name == module.group(1) for name, _, _ in modules):
                    raise bindgen.DescriptionError('%s: module %s is described twice' % (where, module.group(1)))
                modules.append((module.group(1), (module.group(2) or '').strip(), []))
                continue
            match = HAND_LINE.match(line)
            if not match:
                raise bindgen.DescriptionError("%s: expected 'module name [-- text]' or "
                                               "'table.entry (arguments) [-> result] [-- text]'" % where)
            table, separator, name, params, result, text = match.groups()
            if not modules or not (table == modules[-1][0] or table.startswith(modules[-1][0] + '.')):
                raise bindgen.DescriptionError('%s: %s.%s follows no module line of its own' % (where, table, name))
            form = '(%s)%s' % (params.strip(), ' -> %s' % result if result else '')
            entries = modules[-1][2]
            same = [e for e in entries if e.cls == table and e.name == name]
            if same:
                same[0].forms.append(form)
                if text:
                    same[0].text = (same[0].text + ' ' + text).strip()
            else:
                entries.append(HandEntry(table, separator, name, [form], (text or '').strip(), where, 'function'))
    return modules


def required_page(name, note, entries):
    out = ['# Lua module `%s` (through `require`)' % name, '',
           'Written by `tools/bindgen/reference.py` from `%s`; edit that, then run the script. A native module: '
           '`local %s = require "%s"`. [How to read this page](README.md).' % (REQUIRED, name.split('.')[0], name),
           '']
    if note:
        out += [note, '']
    out += ['## Functions', '', '| entry | kind | arguments -> result |', '|---|---|---|']
    out += [hand_row(entry.cls, entry) for entry in entries]
    return '\n'.join(out) + '\n'


def class_notes(path):
    """{Lua class: comment text} from the comment lines right above each class line of one description file."""
    notes, block = {}, []
    with open(path, encoding='utf-8') as f:
        for raw in f.read().splitlines():
            line = raw.strip()
            if line.startswith('#'):
                block.append(line.lstrip('#').strip())
                continue
            match = re.match(r'^class\s+(\S+)', line)
            if match:
                if block:
                    notes[match.group(1)] = ' '.join(t for t in block if t)
                block = []
            elif line and not line.startswith(('include ', 'type ')):
                block = []
    return notes


def read_numbers(header, enum):
    with open(os.path.join(ROOT, header), encoding='utf-8') as f:
        text = f.read()
    match = re.search(r'enum\s+class\s+%s\b[^{]*\{(.*?)\};' % enum, text, re.S)
    if not match:
        raise bindgen.DescriptionError('%s: no enum %s' % (header, enum))
    rows = []
    for name, value in re.findall(r'^\s*([A-Z][A-Z0-9_]*)\s*=\s*(\d+)\s*,', match.group(1), re.M):
        rows.append((name, int(value)))
    return rows


def load_module(folder):
    module = bindgen.Module()
    files = sorted(f for f in os.listdir(folder) if f.endswith('.bind'))
    files.remove('module.bind')
    notes = {}
    for name in ['module.bind'] + files:
        path = os.path.join(folder, name)
        bindgen.parse_file(module, path, os.path.relpath(path, ROOT))
        notes.update(class_notes(path))
    bindgen.link(module)
    return module, notes


def overload_text(overload):
    params = ', '.join('%s %s%s' % (p.kind_word, p.name, ' = %s' % p.default if p.default is not None else '')
                       for p in overload.params)
    result = overload.result
    shown = '' if result in (None, 'nil') else ' -> %s' % ('self' if result == 'self' else result)
    return '(%s)%s' % (params, shown)




def page(module, notes, hand, extra, numbers):
    out = ['# Lua module `%s`' % module.name, '',
           'Written by `tools/bindgen/reference.py` from the class descriptions in `%s/%s/` and the hand-written '
           'entries in `%s`; edit those, then run the script. [How to read this page](README.md).'
           % (MODULES, module.name, HAND_WRITTEN), '']
    if module.functions_only:
        return '\n'.join(out + function_section(module, hand.get(module.table, {}))).rstrip('\n') + '\n'
    classes = sorted(bindgen.ordered_classes(module), key=lambda c: c.lua.lower())
    out += ['## Classes', '']
    out += [', '.join('[`%s`](#%s)' % (c, anchor(c)) for c in [c.lua for c in classes] + extra), '']
    for cls in classes:
        out += class_section(cls.lua, cls.base, notes.get(cls.lua, ''), generated_rows(cls), hand.get(cls.lua, {}))
    for lua in extra:
        out += class_section(lua, '', '', [], hand[lua])
    for heading, header, enum, what, rows in numbers:
        out += ['## %s' % heading, '', '%s From `%s`.' % (what, header), '', '| name | number |', '|---|---|']
        out += ['| `%s` | %d |' % row for row in rows]
        out.append('')
    return '\n'.join(out).rstrip('\n') + '\n'


def anchor(lua):
    return re.sub(r'[^a-z0-9-]', '', lua.lower().replace(' ', '-'))


def generated_rows(cls):
    rows = []
    for entry in cls.registered():
        forms = ['`%s`' % overload_text(o) for o in entry.overloads]
        rows.append((entry.key, entry.form, forms, ''))
    return rows


def class_section(lua, base, note, rows, hand_entries):
    out = ['### %s' % lua, '']
    out.append('Base: %s.' % ('`%s`' % base if base else 'none') if rows else 'Hand-written only.')
    if note:
        out += ['', note]
    out += ['', '| entry | kind | arguments -> result |', '|---|---|---|']
    hand_names = set(hand_entries)
    for key, form, forms, _ in rows:
        if key in hand_names:
            continue  # the hand-written entry replaces the generated one
        kind = {'new': 'constructor', 'static': 'static', 'method': 'method'}[form]
        # Every generated entry, constructors too, takes its object or class table first: a colon call.
        out.append('| `%s:%s` | %s | %s |' % (lua, key, kind, '<br>'.join(forms)))
    for name, entry in hand_entries.items():
        out.append(hand_row(lua, entry))
    out.append('')
    return out


def hand_row(lua, entry):
    forms = '<br>'.join('`%s`' % f for f in entry.forms)
    return '| `%s%s%s` | %s | %s%s |' % (lua, entry.separator, entry.name, entry.kind, forms,
                                        '<br>' + entry.text if entry.text else '')


def function_section(module, hand_entries):
    """The functions of a table module, in registration order; a hand-written one shows its checks and what its
    manual line says it returns, unless the hand-written list describes it."""
    out = ['## Functions', '', '| entry | kind | arguments -> result |', '|---|---|---|']
    unknown = sorted(set(hand_entries) - {f.name for f in module.functions})
    if unknown:
        raise bindgen.DescriptionError('%s: %s has no function %s' % (HAND_WRITTEN, module.table, ', '.join(unknown)))
    for function in module.functions:
        if function.name in hand_entries:
            out.append(hand_row(module.table, hand_entries[function.name]))
            continue
        params = ', '.join('%s %s%s' % (p.kind_word, p.name, ' = %s' % p.default if p.default is not None else '')
                           for p in function.params)
        result = '' if function.result == 'none' else ' -> %s' % function.result
        if function.manual and function.shown_result:
            result = ' -> %s' % function.shown_result
        out.append('| `%s.%s` | %s | `(%s)%s`%s |' % (module.table, function.name,
                                                     'hand-written' if function.manual else 'function', params, result,
                                                     '<br>' + function.note if function.note else ''))
    out.append('')
    return out


def index(modules, required):
    out = ['# The Lua API reference', '',
           'One page per script module, written by `tools/bindgen/reference.py` (the test suite fails when a page '
           'is not current):', '']
    out += ['- [`%s`](%s.md): %s%s' % (m.name, m.name,
                                      '%d functions' % len(m.functions) if m.functions_only
                                      else '%d classes' % len(bindgen.ordered_classes(m)),
                                      ' in the table `%s`' % m.table if m.table != m.name else '')
            for m in modules]
    out += ['', 'Native modules a script reaches only through `require`:', '']
    out += ['- [`%s`](%s.md): %d functions' % (name, name, len(entries)) for name, _, entries in required]
    out += ['', 'Each entry is called as `Class:entry(...)` (also for static entries and constructors: '
            '`gx.Sprite:create("a.png")`, `gx.Node:new()`; a dot call such as `gx.Node.new()` passes no class table and '
            'answers "wrong number of arguments: -1"), one line per accepted argument list, '
            'tried in order. Argument kinds:', '',
            '| kind | a script passes |', '|---|---|',
            '| `int`, `uint`, `float`, `double`, `ssize`, `uint16`, `ushort`, `int8`, `byte`, `number` | a number '
            '(`byte`: its low 8 bits) |',
            '| `bool`, `boolean` | a boolean |',
            '| `string`, `cstring` | a string |',
            '| `Vec2`, `Size`, `Rect`, `Vec3`, `Vec4`, `Quaternion` | a table `{x=, y=}`, `{width=, height=}`, '
            '`{x=, y=, width=, height=}`, `{x=, y=, z=}`, `{x=, y=, z=, w=}` |',
            '| `Color3B`, `Color4B`, `Color4F` | a table `{r=, g=, b=}` (and `a=`); bytes 0-255, or 0-1 for `Color4F` |',
            '| `BlendFunc` | a table `{src=, dst=}` |',
            '| `Mat4`, `AffineTransform` | a table of 16 numbers; `{a=, b=, c=, d=, tx=, ty=}` |',
            '| `Value`, `ValueMap`, `ValueVector`, `strings` | a Lua value, a table with string keys, a list, a list '
            'of strings |',
            '| `function` | a Lua function (hand-written entries) |',
            '| `table` | a Lua table (the `gl` functions read its first n entries) |',
            '| `...` | any values |',
            '| `gx.Node` and other class names | an object of that class or one derived from it |',
            '| `[gx.Node]` | a list of such objects |',
            '| `stringmap` | a table of string keys and string values (numbers count as their text) |',
            '| `{gx.Node}` (result) | a table of such objects by name |',
            '', 'A `= value` after an argument gives its default when it is left out. Results: `self` is the '
            'object itself (for chaining), a class name is an object (nil when there is none), no result is nil. '
            'A wrong argument, a wrong count or a released object raises a Lua error that names the entry. '
            '`Class.field : kind` is a field read and written as `object.field` (read-only ones only read); '
            '`_G.name` is a global function, called as `name(...)`.', '',
            'An object whose last reference goes while the engine runs a script (a handler, a scheduled function, '
            'the start script) lives until the engine is done with that script and everything that called it (a '
            'turn): freeing an object from inside its own callback is safe. Until the turn ends its count reads 0 '
            'and it can still be used, or taken again with `retain` (it then lives on); its `invalid \'cobj\'` error '
            'and its finalizer come once it is destroyed, when the turn ends, as new objects live until the frame '
            'ends. An object a script made that is not counted (`gx.PolygonInfo:new()`, a property file, a web '
            'socket) goes with its finalizer: once that has run, also when called by hand, every use of the object '
            'raises its `invalid` error, even in a call that was running on it when a script it ran called the '
            'finalizer. An object whose destruction has begun is out of reach: a handler its destructor calls '
            'finds nil '
            'where it would find it (a child\'s `getParent`). Purges of what only a cache holds (unused textures, '
            'sprite frames, program states, font atlases) asked during a turn also free, when it ends, what the same '
            'turn let go (the scene a handler just replaced, a level it just cleared), within the count asked; what '
            'is loaded or asked for after the purge (the next level\'s preload) stays. Drawing queued outside a '
            'frame (a touch handler\'s render texture `begin`, `endToLua` or `saveToFile`) is done before that turn '
            'ends; while the application is inactive (a system sheet over the game) it waits, keeping what it draws '
            '(a node the script let go stays until then), and is done once the application is active again, in the '
            'order asked; past 64 turns that drew while it waits, the oldest turn\'s drawing is dropped, with a log '
            'line, as all of it is by a director restart before then: a save in it writes no file (its full path '
            'logged).', '']
    return '\n'.join(out)


def build_pages():
    hand = read_hand_written(os.path.join(ROOT, HAND_WRITTEN))
    base = os.path.join(ROOT, MODULES)
    loaded = []
    for name in sorted(os.listdir(base)):
        folder = os.path.join(base, name)
        if os.path.isfile(os.path.join(folder, 'module.bind')):
            loaded.append(load_module(folder))
    modules = [module for module, _ in loaded]
    described = {lua for module in modules for lua in module.classes}
    described |= {module.table for module in modules if module.functions_only}
    # Hand-written tables no module describes (gx.utils, globals) go on the core module's page; the test
    # LuaReference.EveryHandWrittenEntryIsDescribedAndEveryDescribedOneExists checks that each one exists.
    extra = sorted(lua for lua in hand if lua not in described)
    numbers = [(h, header, enum, what, read_numbers(header, enum)) for h, header, enum, what in NUMBER_TABLES]
    pages = {}
    for module, notes in loaded:
        core = module.name == 'gx'
        pages['%s.md' % module.name] = page(module, notes, hand, extra if core else [], numbers if core else [])
    required = read_required(os.path.join(ROOT, REQUIRED))
    for name, note, entries in required:
        pages['%s.md' % name] = required_page(name, note, entries)
    pages['README.md'] = index(modules, required)
    return pages


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--check', action='store_true', help='write nothing; fail when a page is not current')
    parser.add_argument('--out', default=os.path.join(ROOT, 'docs', 'lua'), help='folder of the pages')
    options = parser.parse_args()
    try:
        pages = build_pages()
    except bindgen.DescriptionError as error:
        print('reference: %s' % error, file=sys.stderr)
        return 1
    stale = []
    for name, text in sorted(pages.items()):
        path = os.path.join(options.out, name)
        current = None
        if os.path.exists(path):
            with open(path, encoding='utf-8') as f:
                current = f.read()
        if current == text:
            continue
        stale.append(path)
        if not options.check:
            os.makedirs(options.out, exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
    if options.check and stale:
        for path in stale:
            print('reference: %s is not current; run tools/bindgen/reference.py' % os.path.relpath(path, ROOT),
                  file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
