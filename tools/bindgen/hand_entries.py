#!/usr/bin/env python3
"""Reads the hand-written entries' description and writes their declarations and patch tables.

    hand_entries.py ENTRIES --out DIR --include-dir PREFIX [--host]

ENTRIES (gx/scripting/lua-bindings/handwritten/entries.ref) describes each hand-written entry once. Besides the
lines the reference shows (tools/bindgen/reference.py), it holds:

    {gx.Sprite gx.DrawNode}:setBlendFunc (...)
                                  one entry several classes receive, described once (each class still gets its
                                  own function, gx::hand::gx_Sprite_setBlendFunc)
    patch coreClassExtensions     the entries below, up to the next patch line, are installed by the patch table
                                  of that name (a table may be opened again further down), one row per class in
                                  order of first appearance, functions in line order; `patch none` (and the top
                                  of the file): installed by code of their own
    functions utilsFunctions      the same for a list of plain functions ({name, function}, in line order) that
                                  a registration sets into a table of its own
    functions printFunctions host a list the Lua host (gx/scripting/lua, below the bindings) installs: written
                                  with --host into lua_host_entries.h and .cpp, for the host to include, and
                                  left out of the bindings' files
    class gx.Properties collector=gx_Properties_collect
                                  the collector a patched class receives (a hand-written function of that name,
                                  void(void* object), given the object its finalized userdata held)
      = cName Count expected [SelfText] [text="..."] [fn=name] [also=key,...]
                                  an indented line under an entry's first line: the names its error texts quote
                                  (LuaBindingNames: cName, the wrong-count text LuaArgCountText::Count with the
                                  count it expects, the null-receiver text), the count text's first string when it
                                  is not the Lua name, and the function when it is not the default. `= fn=name`
                                  alone names only the function. `also=` (function lists only) installs the
                                  entry's function under more keys, right after it (`also=.call` makes the table
                                  callable).

An entry's function is gx::hand::<Class>_<entry> (dots of the class as underscores: gx_Node_registerScriptHandler),
a field's gx::hand::<Class>_<field>_get and _set; its names constant gx::hand::names::<the same>. DIR receives
lua_hand_entries.h (those declarations and the tables), lua_hand_member_names.h (the texts of the entries whose
checks go through LuaMemberNames, `= member cName Count expected [type="..."] [text="..."] [detail="..."]`: type and
count texts quote the bare entry name unless given) and lua_hand_entries.cpp (the tables' rows).
"""

import argparse
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bindgen  # noqa: E402

HAND_LINE = re.compile(r'^(\{[^}]*\}|\S+?)([.:])(\w+)\s*\((.*?)\)\s*(?:->\s*(.*?))?\s*(?:--\s*(.*))?$')
FIELD_LINE = re.compile(r'^(\S+?)\.(\w+)\s+:\s*(\w+)(\s*,\s*read-only)?\s*(?:--\s*(.*))?$')
PATCH_LINE = re.compile(r'^(patch|functions)\s+(\w+)(\s+host)?$')
CLASS_LINE = re.compile(r'^class\s+(\S+)\s+collector=(\w+)$')
COUNT_TEXTS = {'Newline', 'SpaceNewline', 'NewlineSpace', 'Bare', 'LeadingSpace', 'NoHas', 'InNode', 'OfClass',
               'QuotedName', 'QuotedNameIn', 'FunctionOfClass', 'FunctionOfClassNoHas'}
SELF_TEXTS = {'TypeMismatch', 'TypeMismatchNewline', 'InvalidSelf', 'InvalidSelfNewline', 'InvalidCobj',
              'InvalidCobjNewline', 'InvalidArguments'}


class DescriptionError(Exception):
    pass


class Entry:
    """One Lua key of a class or table: its reference lines (forms) and, when patched, how it is installed."""

    def __init__(self, cls, separator, name, form, text, where, kind):
        self.cls, self.separator, self.name, self.where, self.kind = cls, separator, name, where, kind
        self.forms = [form]
        self.text = text
        self.table = None      # the patch table installing it
        self.names = None      # (cName, count text, expected, self text, first string)
        self.member = None     # (cName, count text, expected, type text, first string, detail)
        self.function = None   # when not the default
        self.also = []         # more keys a function list installs the function under
        self.read_only = False

    @property
    def stem(self):
        # `_G` would make a reserved name: leading underscores go.
        return '%s_%s' % (re.sub(r'\W', '_', self.cls).lstrip('_'), self.name)

    def functions(self):
        """(C function, setter or None): the setter only for a writable field."""
        if self.kind.startswith('field'):
            return self.stem + '_get', None if self.read_only else self.stem + '_set'
        return self.function or self.stem, None


class Description:
    def __init__(self):
        self.classes = {}     # {Lua class: {entry: Entry}} in file order
        self.tables = []      # patch table names in file order
        self.lists = []       # function list names in file order
        self.collectors = {}  # {(table, Lua class): function}
        self.host_lists = []  # the function lists the Lua host installs (written with --host)


def parse_binding(where, entry, rest):
    try:
        words = shlex.split(rest)
    except ValueError as error:
        raise DescriptionError('%s: %s' % (where, error))
    options = {}
    plain = []
    for word in words:
        key, eq, value = word.partition('=')
        if eq and key in ('text', 'fn', 'type', 'detail', 'also'):
            options[key] = value
        else:
            plain.append(word)
    if plain[:1] == ['member']:
        # The texts of a member check: the receiver class is the entry's, the type and count texts quote the bare
        # entry name unless given.
        plain = plain[1:]
        if len(plain) != 3 or plain[1] not in COUNT_TEXTS or not plain[2].isdigit():
            raise DescriptionError('%s: expected \'= member cName Count expected [type="..."] [text="..."] '
                                   '[detail="..."]\'' % where)
        entry.member = (plain[0], plain[1], int(plain[2]), options.get('type', entry.name),
                        options.get('text', entry.name), options.get('detail'))
        if 'fn' in options:
            entry.function = options['fn']
        return
    if 'type' in options or 'detail' in options:
        raise DescriptionError('%s: type= and detail= belong to a member line' % where)
    if plain:
        if len(plain) not in (3, 4) or plain[1] not in COUNT_TEXTS or not plain[2].isdigit() or \
                (len(plain) == 4 and plain[3] not in SELF_TEXTS):
            raise DescriptionError('%s: expected \'= cName Count expected [SelfText] [text="..."] [fn=name]\''
                                   % where)
        entry.names = (plain[0], plain[1], int(plain[2]), plain[3] if len(plain) == 4 else None,
                       options.get('text', '%s%s%s' % (entry.cls, entry.separator, entry.name)))
    elif 'text' in options:
        raise DescriptionError('%s: text= needs the names it belongs to' % where)
    if 'fn' in options:
        entry.function = options['fn']
    if 'also' in options:
        entry.also = options['also'].split(',')
        if not all(re.match(r'^\.?\w+$', key) for key in entry.also):
            raise DescriptionError('%s: also= takes keys separated by commas' % where)


def read(path, display=None):
    """The description; a malformed line raises DescriptionError naming the file and line."""
    display = display or path
    description = Description()
    table = None
    last = []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f.read().splitlines(), 1):
            where = '%s:%d' % (display, number)
            stripped = raw.strip()
            if not stripped or stripped.startswith('#'):
                continue
            if stripped.startswith('='):
                if not raw[0].isspace() or not last:
                    raise DescriptionError('%s: an indented \'= ...\' line belongs under an entry' % where)
                for entry in last:
                    if entry.names or entry.member or entry.function or entry.also:
                        raise DescriptionError('%s: %s%s%s is bound twice' % (where, entry.cls, entry.separator,
                                                                               entry.name))
                    parse_binding(where, entry, stripped[1:].strip())
                continue
            line = stripped.split('#', 1)[0].strip()
            patch = PATCH_LINE.match(line)
            if patch:
                kind, table, host = patch.groups()
                if host and (kind != 'functions' or table in description.lists):
                    raise DescriptionError('%s: host belongs to the first line of a function list' % where)
                if host:
                    description.host_lists.append(table)
                table = None if table == 'none' and kind == 'patch' else table
                names = description.tables if kind == 'patch' else description.lists
                other = description.lists if kind == 'patch' else description.tables
                if table in other:
                    raise DescriptionError('%s: %s is both a patch table and a function list' % (where, table))
                if table and table not in names:
                    names.append(table)
                last = []
                continue
            collector = CLASS_LINE.match(line)
            if collector:
                if not table or table in description.lists:
                    raise DescriptionError('%s: a class line belongs to a patch table' % where)
                description.collectors[(table, collector.group(1))] = collector.group(2)
                last = []
                continue
            field = FIELD_LINE.match(line)
            if field:
                cls, name, kind, read_only, text = field.groups()
                entries = description.classes.setdefault(cls, {})
                if name in entries:
                    raise DescriptionError('%s: %s.%s is described twice' % (where, cls, name))
                field_entry = Entry(cls, '.', name, kind, (text or '').strip(), where,
                                    'field, read-only' if read_only else 'field')
                field_entry.read_only = bool(read_only)
                field_entry.table = table
                entries[name] = field_entry
                last = [field_entry]
                continue
            match = HAND_LINE.match(line)
            if not match:
                raise DescriptionError("%s: expected 'gx.Class:entry (arguments) [-> result] [-- text]', "
                                       "'gx.Class.field : kind [, read-only] [-- text]', 'patch table' or "
                                       "'class gx.Class collector=function'" % where)
            owners, separator, name, params, result, text = match.groups()
            form = '(%s)%s' % (params.strip(), ' -> %s' % result if result else '')
            # {gx.A gx.B}:entry: one entry that several classes receive, each under its own function.
            classes = owners[1:-1].split() if owners.startswith('{') else [owners]
            if not classes:
                raise DescriptionError('%s: no class in %s' % (where, owners))
            last = []
            for cls in classes:
                entries = description.classes.setdefault(cls, {})
                if name in entries:
                    entry = entries[name]
                    if entry.table != table:
                        raise DescriptionError('%s: %s%s%s belongs to patch %s above' % (where, cls, separator, name,
                                                                                         entry.table or 'none'))
                    entry.forms.append(form)
                    if text:
                        entry.text = (entry.text + ' ' + text).strip()
                else:
                    entry = Entry(cls, separator, name, form, (text or '').strip(), where, 'hand-written')
                    entry.table = table
                    entries[name] = entry
                last.append(entry)
    for entries in description.classes.values():
        for entry in entries.values():
            if entry.also and entry.table not in description.lists:
                raise DescriptionError('%s: also= belongs to an entry of a function list' % entry.where)
    return description


def c_string(text):
    return '"%s"' % text.replace('\\', '\\\\').replace('"', '\\"')


def patched(description):
    return [e for entries in description.classes.values() for e in entries.values()
            if e.table or e.names or e.member]


def member_header_text(description, source):
    out = ['#pragma once',
           '// Generated by tools/bindgen/hand_entries.py: the member-check texts of the hand-written entries that',
           '// quote them. From %s; edit that, not this file.' % source, '',
           '#include "gx/scripting/lua-bindings/handwritten/internal/member_checks.h"', '',
           'namespace gx {', 'namespace hand {', 'namespace names {']
    for entry in patched(description):
        if not entry.member:
            continue
        c_name, count, expected, type_text, first, detail = entry.member
        fields = [c_string(entry.cls), c_string(type_text), c_string(c_name), 'LuaArgCountText::%s' % count,
                  c_string(first), c_string(detail) if detail is not None else 'nullptr', str(expected)]
        out.append('constexpr detail::LuaMemberNames %s{%s};' % (entry.stem, ', '.join(fields)))
    out += ['} // namespace names', '} // namespace hand', '} // namespace gx', '']
    return '\n'.join(out)


def header_text(description, source):
    out = ['#pragma once',
           '// Generated by tools/bindgen/hand_entries.py: the hand-written entries\' functions, the names their error',
           '// texts quote, and the patch tables that install them. From %s; edit that, not this file.' % source, '',
           '#include "gx/scripting/lua/lua_binding_checks.h"', '#include "gx/scripting/lua/lua_class_patch.h"', '',
           '#include <vector>', '', 'struct lua_State;', '', 'namespace gx {', 'namespace hand {', '']
    declared = set()
    for entry in patched(description):
        getter, setter = entry.functions()
        if (entry.table or entry.function) and getter not in declared:
            declared.add(getter)
            out.append('int %s(lua_State* L); // %s%s%s' % (getter, entry.cls, entry.separator, entry.name))
            if setter:
                out.append('int %s(lua_State* L);' % setter)
    for (table, cls), collector in description.collectors.items():
        out.append('void %s(void* object); // %s collector' % (collector, cls))
    out += ['', 'namespace names {']
    for entry in patched(description):
        if not entry.names:
            continue
        c_name, count, expected, self_text, first = entry.names
        fields = [c_string(c_name), c_string(first), 'LuaArgCountText::%s' % count, str(expected)]
        if self_text:
            fields.append('LuaErrorText::%s' % self_text)
        out.append('constexpr LuaBindingNames %s{%s};' % (entry.stem, ', '.join(fields)))
    out += ['} // namespace names', '']
    for table in description.tables:
        out.append('/** The class patches of %s, in patching order. */' % table)
        out.append('const std::vector<LuaClassPatch>& %s();' % table)
    for table in description.lists:
        out.append('/** The functions of %s, in registration order. */' % table)
        out.append('const std::vector<LuaPatchFunction>& %s();' % table)
    out += ['', '} // namespace hand', '} // namespace gx', '']
    return '\n'.join(out)


def installed(function):
    """The installed function; none stays none."""
    return function if function else 'nullptr'


def source_text(description, source, include):
    out = ['// Generated by tools/bindgen/hand_entries.py from %s; edit that, not this file.' % source,
           '#include "%s"' % include, '', 'namespace gx {',
           'namespace hand {', '']
    for table in description.tables:
        rows = {}
        for entries in description.classes.values():
            for entry in entries.values():
                if entry.table == table:
                    rows.setdefault(entry.cls, []).append(entry)
        for (owner, cls) in description.collectors:
            if owner == table and cls not in rows:
                rows[cls] = []
        out += ['const std::vector<LuaClassPatch>& %s()' % table, '{',
                '    static const std::vector<LuaClassPatch> rows = {']
        for cls, entries in rows.items():
            functions = ['{%s, %s}' % (c_string(e.name), installed(e.functions()[0])) for e in entries
                         if not e.kind.startswith('field')]
            variables = ['{%s, %s, %s}' % (c_string(e.name), *[installed(f) for f in e.functions()])
                         for e in entries if e.kind.startswith('field')]
            collector = description.collectors.get((table, cls))
            out.append('        {%s,' % c_string(cls))
            for items in (functions, variables):
                out.append('         {%s},' % ''.join('\n          %s,' % item for item in items))
            out.append('         %s},' % (collector or 'nullptr'))
        out += ['    };', '    return rows;', '}', '']
    for table in description.lists:
        rows = ['{%s, %s}' % (c_string(key), installed(e.functions()[0])) for entries in description.classes.values()
                for e in entries.values() if e.table == table for key in [e.name] + e.also]
        out += ['const std::vector<LuaPatchFunction>& %s()' % table, '{',
                '    static const std::vector<LuaPatchFunction> rows = {']
        out += ['        %s,' % row for row in rows]
        out += ['    };', '    return rows;', '}', '']
    out += ['} // namespace hand', '} // namespace gx', '']
    return '\n'.join(out)


def part(description, host):
    """The host's lists alone (host) or everything else: each part is written into the files of its own layer."""
    kept = Description()
    for cls, entries in description.classes.items():
        chosen = {name: e for name, e in entries.items() if (e.table in description.host_lists) == host}
        if chosen:
            kept.classes[cls] = chosen
    kept.lists = [table for table in description.lists if (table in description.host_lists) == host]
    if not host:
        kept.tables, kept.collectors = description.tables, description.collectors
    return kept


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('entries')
    parser.add_argument('--out', required=True)
    parser.add_argument('--include-dir', required=True)
    parser.add_argument('--source', help='the path the generated files name (default: ENTRIES)')
    parser.add_argument('--host', action='store_true',
                        help='write only lua_host_entries.h and .cpp: the lists marked host')
    options = parser.parse_args()
    source = options.source or options.entries
    try:
        description = read(options.entries, source)
    except DescriptionError as error:
        print('hand_entries: %s' % error, file=sys.stderr)
        return 1
    os.makedirs(options.out, exist_ok=True)
    written = []

    def write(name, text):
        bindgen.write_if_changed(os.path.join(options.out, name), text, written)

    if options.host:
        host = part(description, True)
        write('lua_host_entries.h', header_text(host, source))
        write('lua_host_entries.cpp', source_text(host, source, '%s/lua_host_entries.h' % options.include_dir))
        return 0
    description = part(description, False)
    write('lua_hand_entries.h', header_text(description, source))
    write('lua_hand_member_names.h', member_header_text(description, source))
    write('lua_hand_entries.cpp', source_text(description, source, '%s/lua_hand_entries.h' % options.include_dir))
    return 0


if __name__ == '__main__':
    sys.exit(main())
