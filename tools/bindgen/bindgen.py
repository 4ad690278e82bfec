#!/usr/bin/env python3
"""Writes the C++ glue of one Lua binding module from its description files.

    bindgen.py --out DIR --include-dir PREFIX --root ROOT DESCRIPTION_DIR [DESCRIPTION_DIR ...]

DESCRIPTION_DIR holds `module.bind` (the module line and the registration order) and one `<stem>.bind` per class
description. DIR receives, for module M:

    lua_M_<stem>.cpp            one unit per description file: its entries and the registrations of its classes
    lua_M_auto.cpp              the module registration
    lua_M_auto.h                the registrations and the module's class list (PREFIX/lua_M_auto.h)
    lua_M_auto_entries.h        every entry, for hand-written code that calls one by name
    lua_M_auto_manifest.json    one record per entry: names, form, shape, counts and wrong-count text

A file whose text is unchanged is left alone, so only what changed recompiles. Errors name the file and line.
Several DESCRIPTION_DIRs are generated one after another in one process, each into DIR/<position> (0, 1, ...); a
refused one prints its error and the others still run.

Description lines ('#' starts a comment):

    module gx  register=register_core_bindings  prefix=lua_gx_  namespace=gx  [registration=register_gx_]
           [table=gx] [classes=N entries=M]   table: the Lua table the classes join (default: the module's
                                              name); several modules may share one, each in its own folder
           [info=lua_gx_module]               name of the module's ModuleInfo (default: lua_<module>_module)
           [scope=global]                     classes go in the global table (plain names such as GXArray)
           [checks=chained]                   each trial is one chain of type checks ending at the last
                                              argument; the texts quote the Lua key (see gxb::Checks)
    order  gx.Ref gx.Node(gx.Ref) ...         registration order, each class with its Lua base in brackets
                                              (none: no base); undescribed classes are skipped
    group  name  classes=N  entries=M         a set of listed classes and its totals (entries are checked once
    member gx.Ref gx.Node ...                 every member is described); with groups, each class is in one
    include gx/scene/node.h                   header the file's unit needs
    type   gxui.Widget  cpp=gx::ui::Widget    C++ type of a Lua class described elsewhere (in module.bind before
                                              the order: a base that another module registers)
    class  gx.Node : gx.Ref  [cpp=gx::Node] [entries=85] [collector=keep] [register=register_gx_Node]
    extend gx.Node  [entries=55]              more entries of a class described in a file read earlier (by name)
    new    (params)  [: expression]
    method name [key=K] [wrapper=W] [display=D] (params) [-> result] [: call]
    static name [key=K] [wrapper=W] [display=D] (params) [-> result] [: call]
    guard  key param: predicate [predicate...] (param `self` for the receiver, `call` for the call as a whole)

A module with `form=table` on its module line is one global table of functions, with no classes: its module line
may give `functions=N` (the total), and its files hold, in registration order,

    function name error=E (params) [-> result] [: call]     a generated function; E is the name its texts quote
                                                             and the call is E(args) unless given
    manual   name error=E (checks) [-> R] [-- text]          a hand-written function lua_<module>_<name>, listed
                                                             for the order and the manifest: each check is
                                                             `number|string|boolean|table name [= nil]`; R (free
                                                             text) and the text are what the reference shows

A table function checks every argument by its kind (a number, a string or nil, a boolean or nil) and that nothing
follows the last one, and raises "#ferror in function 'E'." with the record of the failed check; there is no
count dispatch and no wrong-count text. Kinds: int uint float byte (a number's low 8 bits) bool cstring. Results:
none (the default: nothing pushed), number, bool, string.

Lines of one Lua key form one entry, one line per engine overload in trial order; a parameter `kind name = value`
has a default, giving one trial per accepted count. The call is `self->name(args)` / `Cpp::name(args)` unless
given; in a given call `self` and the parameter names stand for the converted values.
"""

import argparse
import json
import os
import re
import sys

MAX_ARGS = 15

# kind word -> (runtime Kind, accessor of slot {n})
ARG_KINDS = {
    'int': ('Int', 'c.i32({n})'),
    'int8': ('Int', 'static_cast<std::int8_t>(c.i32({n}))'),
    'uint': ('UInt', 'c.u32({n})'),
    'uint16': ('UInt16', 'c.u16({n})'),
    'ushort': ('UShort', 'c.ushort({n})'),
    'ssize': ('SSize', 'c.ssize({n})'),
    'float': ('Number', 'c.f32({n})'),
    'double': ('Number', 'c.f64({n})'),
    'bool': ('Bool', 'c.b({n})'),
    'string': ('String', 'c.str({n})'),
    'cstring': ('String', 'c.str({n}).c_str()'),
    'Vec2': ('Vec2', 'c.vec2({n})'),
    'Vec3': ('Vec3', 'c.vec3({n})'),
    'Vec4': ('Vec4', 'c.vec4({n})'),
    'Size': ('Size', 'c.size({n})'),
    'Rect': ('Rect', 'c.rect({n})'),
    'Quaternion': ('Quaternion', 'c.quaternion({n})'),
    'AffineTransform': ('AffineTransform', 'c.affine({n})'),
    'Mat4': ('Mat4', 'c.mat4({n})'),
    'Color3B': ('Color3B', 'c.color3b({n})'),
    'Color4B': ('Color4B', 'c.color4b({n})'),
    'Color4F': ('Color4F', 'c.color4f({n})'),
    'BlendFunc': ('BlendFunc', 'c.blendFunc({n})'),
    'FontDefinition': ('FontDefinition', 'c.fontDefinition({n})'),
    'TTFConfig': ('TTFConfig', 'c.ttfConfig({n})'),
    'Value': ('Value', 'c.value({n})'),
    'ValueMap': ('ValueMap', 'c.valueMap({n})'),
    'ValueVector': ('ValueVector', 'c.valueVector({n})'),
    'ValueMapIntKey': ('ValueMapIntKey', 'c.valueMapIntKey({n})'),
    'strings': ('StringList', 'c.strings({n})'),
    'floats': ('FloatList', 'c.floats({n})'),
    'ints': ('IntList', 'c.ints({n})'),
    'stringmap': ('StringMap', 'c.stringMap({n})'),
    'AnimationInfo': ('AnimationInfo', 'c.animationInfo({n})'),
    # A byte-sized flag taken from a number (its low 8 bits), as GL's booleans.
    'byte': ('UInt16', 'static_cast<unsigned char>(c.u16({n}))'),
    # No conversion: the trial converts its other arguments and fails.
    'native': ('None', None),
    'noconv': ('None', None),
}

# result word -> push through a conversion of the Lua host
VALUE_RESULTS = {
    'Vec2': 'vec2_to_luaval', 'Vec3': 'vec3_to_luaval', 'Vec4': 'vec4_to_luaval', 'Size': 'size_to_luaval',
    'Rect': 'rect_to_luaval', 'Quaternion': 'quaternion_to_luaval', 'AffineTransform': 'affinetransform_to_luaval',
    'Mat4': 'mat4_to_luaval', 'Color3B': 'color3b_to_luaval', 'Color4B': 'color4b_to_luaval',
    'Color4F': 'color4f_to_luaval', 'BlendFunc': 'blendfunc_to_luaval',
    'FontDefinition': 'fontdefinition_to_luaval', 'TTFConfig': 'ttfconfig_to_luaval',
    'Value': 'gxvalue_to_luaval', 'ValueMap': 'gxvaluemap_to_luaval',
    'ValueVector': 'gxvaluevector_to_luaval', 'ValueMapIntKey': 'gxvaluemapintkey_to_luaval',
    'strings': 'std_vector_string_to_luaval', 'floats': 'std_vector_float_to_luaval',
    'ResourceData': 'resourcedata_to_luaval', 'AnimationInfo': 'animationinfo_to_luaval',
}
# pushed: the value the engine call itself left on top of the engine's stack.
PLAIN_RESULTS = {'self', 'nil', 'bool', 'number', 'string', 'pushed'}

# Table functions: argument kinds and the tolua++ check each passes (manual functions name the checks themselves).
TABLE_KINDS = {'int': 'number', 'uint': 'number', 'float': 'number', 'byte': 'number', 'bool': 'boolean',
               'cstring': 'string'}
TABLE_CHECKS = {'number': 'Number', 'string': 'String', 'boolean': 'Boolean', 'table': 'Table'}
TABLE_RESULTS = {'none', 'number', 'bool', 'string'}

# Wrong-count texts (gx::LuaArgCountText) and their formats, as the manifest records them.
COUNT_TEXTS = {
    'SpaceNewline': '%s has wrong number of arguments: %d, was expecting %d \n',
    'NewlineSpace': '%s has wrong number of arguments: %d, was expecting %d\n ',
    'Bare': '%s has wrong number of arguments: %d, was expecting %d',
}

LUA_CLASS = re.compile(r'^[A-Za-z_]\w*(\.[A-Za-z_]\w*)+$')
ORDER_ITEM = re.compile(r'^([^()]+)(?:\(([^()]+)\))?$')
IDENT = re.compile(r'^[A-Za-z_]\w*$')
ATTR = re.compile(r'^(\w+)=(\S+)$')
TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|->|::|[A-Za-z_]\w*|\s+|.')


class DescriptionError(Exception):
    pass


def fail(where, message):
    raise DescriptionError('%s: %s' % (where, message))


# ---- Section: model

class Param:
    def __init__(self, where, text):
        match = re.match(r'^(\S+)\s+([A-Za-z_]\w*)\s*(?:=\s*(.+))?$', text.strip())
        if not match:
            fail(where, "parameter '%s' is not 'kind name [= default]'" % text.strip())
        self.kind_word, self.name, self.default = match.group(1), match.group(2), match.group(3)
        if self.default is not None:
            self.default = self.default.strip()
        self.where = where


class Overload:
    def __init__(self, where, params, result, call):
        self.where, self.params, self.result, self.call = where, params, result, call
        self.required = sum(1 for p in params if p.default is None)


class Entry:
    def __init__(self, cls, form, name, attrs, where):
        self.cls, self.form, self.name, self.where = cls, form, name, where
        self.key = attrs.get('key', name if form != 'new' else 'new')
        self.wrapper_name = attrs.get('wrapper', name if form != 'new' else 'constructor')
        self.display_name = attrs.get('display', name if form != 'new' else cls.short)
        self.attrs = attrs
        self.overloads = []
        self.guards = []  # (param, [predicates], where)

    @property
    def wrapper(self):
        return '%s%s_%s' % (self.cls.module.prefix, self.cls.short, self.wrapper_name)

    @property
    def display(self):
        return '%s:%s' % (self.cls.lua, self.display_name)

    @property
    def text_name(self):
        """The name the error texts quote: the bare Lua key in chained checks."""
        return self.key if self.cls.module.chained else self.wrapper

    @property
    def overloaded(self):
        return len(self.overloads) > 1

    @property
    def expected(self):
        # expected= states the count the wrong-count text names where the engine's own defaults would mislead.
        if 'expected' in self.attrs:
            return int(self.attrs['expected'])
        return self.overloads[-1].required

    @property
    def count_text(self):
        if self.form != 'static':
            return 'SpaceNewline'
        return 'Bare' if self.overloaded else 'NewlineSpace'

    def trials(self):
        """(overload, argc) in trial order."""
        for overload in self.overloads:
            for argc in range(overload.required, len(overload.params) + 1):
                yield overload, argc


class TableFunction:
    """One function of a table module: generated (params of ARG_KINDS) or manual (params name their checks)."""

    def __init__(self, module, name, error, params, result, call, manual, where):
        self.module, self.name, self.error, self.params, self.result, self.call, self.manual, self.where = \
            module, name, error, params, result, call, manual, where
        self.shown_result, self.note = None, ''  # a manual function's result and text, for the reference

    @property
    def c_function(self):
        return '%s%s' % (self.module.prefix, self.name)

    @property
    def display(self):
        return '%s.%s' % (self.module.name, self.name)

    def checks(self):
        if self.manual:
            return [p.kind_word for p in self.params]
        return [TABLE_KINDS[p.kind_word] for p in self.params]

    def optional(self):
        return sum(1 for p in self.params if p.default is not None)


class Section:
    def __init__(self, cls, path, where, declared):
        self.cls, self.path, self.where, self.declared = cls, path, where, declared
        self.entries = []


class Class:
    def __init__(self, module, lua, base, cpp, collector, where, registration=None):
        self.module, self.lua, self.base, self.cpp, self.collector, self.where = \
            module, lua, base, cpp, collector, where
        self.registration = registration
        self.short = lua.split('.')[-1]
        self.sections = []
        self.entries = {}  # key -> Entry

    def registered(self):
        """Entries in registration order: `new` first, then by first description line."""
        ordered = [e for s in self.sections for e in s.entries]
        return sorted(ordered, key=lambda e: 0 if e.form == 'new' else 1)


class Group:
    def __init__(self, name, classes, entries, where):
        self.name, self.classes, self.entries, self.where = name, classes, entries, where
        self.members = []


class Module:
    def __init__(self):
        self.name = self.table = self.register = self.prefix = self.namespace = self.registration = None
        self.info = None
        self.global_table = False
        self.chained = False
        self.order = []
        self.bases = {}  # lua -> base named in the order ('' for none)
        self.order_where = {}  # lua -> the order line that lists it
        self.groups = []  # Group, in file order
        self.totals = None  # (classes, entries, where) from the module line
        self.classes = {}  # lua -> Class
        self.types = {}  # lua -> cpp
        self.files = []  # (path, stem, includes, sections, functions)
        self.functions_only = False  # form=table: one table of functions
        self.function_total = None  # (count, where)
        self.functions = []  # TableFunction, in registration order


# ---- Section: parsing

def strip_comment(line):
    out, quote = [], None
    for ch in line:
        if quote:
            if ch == quote:
                quote = None
        elif ch in '"\'':
            quote = ch
        elif ch == '#':
            break
        out.append(ch)
    return ''.join(out).rstrip()


def split_top(text, sep=','):
    parts, depth, quote, current = [], 0, None, []
    for ch in text:
        if quote:
            if ch == quote:
                quote = None
        elif ch in '"\'':
            quote = ch
        elif ch in '([{<':
            depth += 1
        elif ch in ')]}>':
            depth -= 1
        elif ch == sep and depth == 0:
            parts.append(''.join(current))
            current = []
            continue
        current.append(ch)
    parts.append(''.join(current))
    return [p.strip() for p in parts]


def parse_attrs(where, words, allowed):
    attrs = {}
    for word in words:
        match = ATTR.match(word)
        if not match or match.group(1) not in allowed:
            fail(where, "unexpected '%s' (allowed: %s)" % (word, ', '.join('%s=' % a for a in allowed)))
        attrs[match.group(1)] = match.group(2)
    return attrs


def matching_paren(where, text, start):
    depth, quote = 0, None
    for i in range(start, len(text)):
        ch = text[i]
        if quote:
            if ch == quote:
                quote = None
        elif ch in '"\'':
            quote = ch
        elif ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
            if depth == 0:
                return i
    fail(where, 'unclosed parameter list')


def parse_signature(where, rest, open_at):
    """(params, result or None, call or None) of the text from the opening parenthesis on."""
    close_at = matching_paren(where, rest, open_at)
    inner = rest[open_at + 1:close_at].strip()
    params = [Param(where, p) for p in split_top(inner)] if inner else []
    tail = re.match(r'^\s*(?:->\s*([\w.\[\]{}]+))?\s*(?::\s*(.+))?$', rest[close_at + 1:])
    if not tail:
        fail(where, "expected '-> result' and/or ': call' after the parameters, found '%s'"
             % rest[close_at + 1:].strip())
    return params, tail.group(1), tail.group(2)


def parse_member(where, form, rest, section):
    open_at = rest.find('(')
    if open_at < 0:
        fail(where, "%s line needs a parameter list '(...)'" % form)
    head = rest[:open_at].split()
    if form == 'new':
        name, words = None, head
    else:
        if not head or not IDENT.match(head[0]):
            fail(where, '%s line needs a name' % form)
        name, words = head[0], head[1:]
    attrs = parse_attrs(where, words, ('key', 'wrapper', 'display', 'expected'))
    if 'expected' in attrs and not attrs['expected'].isdigit():
        fail(where, 'expected= takes a number')
    params, result, call = parse_signature(where, rest, open_at)
    if form == 'new' and result:
        fail(where, 'a constructor has no result kind')
    if len(params) > MAX_ARGS:
        fail(where, 'at most %d parameters' % MAX_ARGS)
    seen_default = False
    for p in params:
        if p.default is not None:
            seen_default = True
        elif seen_default:
            fail(where, "parameter '%s' without a default follows one with a default" % p.name)
    names = [p.name for p in params]
    if len(set(names)) != len(names) or {'self', 'call', 'c'} & set(names):
        fail(where, "parameter names must differ and not be 'self', 'call' or 'c'")

    cls = section.cls
    key = attrs.get('key', name if form != 'new' else 'new')
    entry = cls.entries.get(key)
    if entry is None:
        entry = Entry(cls, form, name, attrs, where)
        cls.entries[key] = entry
        section.entries.append(entry)
    else:
        if entry not in section.entries:
            fail(where, "entry '%s' of %s is already described at %s" % (key, cls.lua, entry.where))
        if entry.form != form or entry.name != name:
            fail(where, "entry '%s' mixes '%s %s' with '%s %s' (%s)"
                 % (key, entry.form, entry.name, form, name, entry.where))
        for attr, value in attrs.items():
            if entry.attrs.get(attr) != value:
                fail(where, "entry '%s': %s=%s differs from its first line (%s)" % (key, attr, value, entry.where))
    entry.overloads.append(Overload(where, params, result or ('self' if form != 'new' else None), call))


def parse_file(module, path, display_path):
    stem = os.path.splitext(os.path.basename(path))[0]
    includes, sections, functions = [], [], []
    section = None
    with open(path, encoding='utf-8') as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        where = '%s:%d' % (display_path, number)
        line = strip_comment(raw).strip()
        if not line:
            continue
        word, _, rest = line.partition(' ')
        rest = rest.strip()
        if word == 'module':
            if stem != 'module':
                fail(where, "the module line belongs in module.bind")
            parts = rest.split()
            if not parts:
                fail(where, 'module line needs a name')
            attrs = parse_attrs(where, parts[1:],
                                ('register', 'prefix', 'namespace', 'registration', 'table', 'classes',
                                 'entries', 'form', 'functions', 'info', 'scope', 'checks'))
            if attrs.get('form', 'classes') not in ('classes', 'table'):
                fail(where, 'form= is table (one table of functions) or absent')
            module.functions_only = attrs.get('form') == 'table'
            if 'functions' in attrs:
                if not module.functions_only:
                    fail(where, 'functions= belongs to a module of form=table')
                module.function_total = (number_attr(where, attrs, 'functions'), where)
            for attr in ('register', 'prefix', 'namespace'):
                if attr not in attrs:
                    fail(where, 'module line needs %s=' % attr)
            if ('classes' in attrs) != ('entries' in attrs):
                fail(where, 'module totals need both classes= and entries=')
            if 'classes' in attrs:
                module.totals = (number_attr(where, attrs, 'classes'), number_attr(where, attrs, 'entries'), where)
            module.name = parts[0]
            module.table = attrs.get('table', module.name)
            if not IDENT.match(module.table):
                fail(where, 'table= takes a Lua name')
            module.register, module.prefix, module.namespace = attrs['register'], attrs['prefix'], attrs['namespace']
            module.registration = attrs.get('registration', 'register_%s_' % module.name)
            module.info = attrs.get('info', 'lua_%s_module' % module.name)
            if attrs.get('scope', 'table') not in ('table', 'global'):
                fail(where, 'scope= is global (the global table) or absent (the module\'s table)')
            if attrs.get('checks', 'counted') not in ('counted', 'chained'):
                fail(where, 'checks= is chained or absent (counted)')
            module.global_table = attrs.get('scope') == 'global'
            module.chained = attrs.get('checks') == 'chained'
            module.where = where
        elif word == 'order':
            for item in rest.split():
                match = ORDER_ITEM.match(item)
                if not match or not class_name(module, match.group(1)) or \
                        (match.group(2) and not class_name(module, match.group(2))):
                    fail(where, "'%s' is not a Lua class name with an optional (base)" % item)
                lua, base = match.group(1), match.group(2) or ''
                if lua in module.order:
                    fail(where, '%s is listed twice' % lua)
                module.order.append(lua)
                module.bases[lua] = base
                module.order_where[lua] = where
        elif word == 'group':
            parts = rest.split()
            attrs = parse_attrs(where, parts[1:], ('classes', 'entries')) if parts else {}
            if not parts or 'classes' not in attrs or 'entries' not in attrs:
                fail(where, "group line is 'group <name> classes=N entries=M'")
            module.groups.append(Group(parts[0], number_attr(where, attrs, 'classes'),
                                       number_attr(where, attrs, 'entries'), where))
        elif word == 'member':
            if not module.groups:
                fail(where, "'member' before any group line")
            for lua in rest.split():
                if lua not in module.bases:
                    fail(where, '%s is not in the order above' % lua)
                owner = next((g for g in module.groups if lua in g.members), None)
                if owner:
                    fail(where, '%s is already a member of group %s' % (lua, owner.name))
                module.groups[-1].members.append(lua)
        elif word == 'include':
            if not rest or ' ' in rest:
                fail(where, 'include needs one header path')
            includes.append(rest)
        elif word == 'type':
            parts = rest.split()
            attrs = parse_attrs(where, parts[1:], ('cpp',)) if parts else {}
            if len(parts) < 2 or not class_name(module, parts[0]) or 'cpp' not in attrs:
                fail(where, "type line is 'type <Lua class> cpp=<C++ type>'")
            module.types[parts[0]] = attrs['cpp']
        elif word == 'class':
            match = re.match(r'^(\S+)\s*(?::\s*(\S+))?((?:\s+\w+=\S+)*)\s*$', rest)
            if not match or not class_name(module, match.group(1)):
                fail(where, "class line is 'class <Lua class> [: <base>] [cpp=] [entries=] [collector=]'")
            lua, base = match.group(1), match.group(2) or ''
            attrs = parse_attrs(where, match.group(3).split(), ('cpp', 'entries', 'collector', 'register'))
            if lua in module.classes:
                fail(where, '%s is already described at %s' % (lua, module.classes[lua].where))
            if attrs.get('collector', 'default') not in ('default', 'keep'):
                fail(where, 'collector= is keep (objects Lua never frees) or absent')
            cpp = attrs.get('cpp') or default_cpp(module, lua, where)
            cls = Class(module, lua, base, cpp, attrs.get('collector'), where, attrs.get('register'))
            module.classes[lua] = cls
            section = Section(cls, display_path, where, declared_count(where, attrs))
            cls.sections.append(section)
            sections.append(section)
        elif word == 'extend':
            parts = rest.split()
            if not parts:
                fail(where, "extend line is 'extend <Lua class> [entries=]'")
            attrs = parse_attrs(where, parts[1:], ('entries',))
            # Files are read in name order: the class's own file must come first (node.bind, node_appearance.bind).
            cls = module.classes.get(parts[0])
            if cls is None:
                fail(where, 'extend of %s: no file read before this one describes it' % parts[0])
            section = Section(cls, display_path, where, declared_count(where, attrs))
            cls.sections.append(section)
            sections.append(section)
        elif word in ('function', 'manual'):
            if not module.functions_only:
                fail(where, "'%s' lines belong to a module of form=table" % word)
            parse_function(module, where, word, rest, functions)
        elif word in ('method', 'static', 'new'):
            if section is None:
                fail(where, "'%s' before any class line" % word)
            parse_member(where, word, rest, section)
        elif word == 'guard':
            match = re.match(r'^(\S+)\s+([A-Za-z_]\w*)\s*:\s*(.+)$', rest)
            if not match or section is None:
                fail(where, "guard line is 'guard <entry key> <param>: <predicate>...' after a class line")
            entry = section.cls.entries.get(match.group(1))
            if entry is None:
                fail(where, "guard for '%s', which %s does not have (yet)" % (match.group(1), section.cls.lua))
            predicates = match.group(3).split()
            for predicate in predicates:
                if not IDENT.match(predicate):
                    fail(where, "guard predicate '%s' is not a name" % predicate)
            entry.guards.append((match.group(2), predicates, where))
        else:
            fail(where, "unknown line '%s'" % word)
    if module.functions_only and sections:
        fail(display_path, 'a module of form=table has no classes')
    module.files.append((display_path, stem, includes, sections, functions))


def parse_function(module, where, word, rest, functions):
    open_at = rest.find('(')
    if open_at < 0:
        fail(where, "%s line needs a parameter list '(...)'" % word)
    head = rest[:open_at].split()
    if not head or not IDENT.match(head[0]):
        fail(where, '%s line needs a name' % word)
    attrs = parse_attrs(where, head[1:], ('error',))
    if 'error' not in attrs:
        fail(where, '%s line needs error=<the name its texts quote>' % word)
    manual = word == 'manual'
    shown_result, note = None, ''
    if manual:
        # What a manual function returns is the hand-written code's; the line says it for the reference alone.
        close_at = matching_paren(where, rest, open_at)
        tail = re.match(r'^\s*(?:->\s*(.*?))?\s*(?:--\s*(.*))?$', rest[close_at + 1:])
        if not tail:
            fail(where, "a manual line has no call (its code is hand-written): after the checks come only "
                        "'-> what it returns' and '-- text'")
        shown_result, note = tail.group(1), (tail.group(2) or '').strip()
        rest = rest[:close_at + 1]
    params, given_result, call = parse_signature(where, rest, open_at)
    result = given_result or 'none'
    if len(params) > MAX_ARGS + 2:
        fail(where, 'at most %d parameters' % (MAX_ARGS + 2))
    for n, p in enumerate(params):
        if manual:
            if p.kind_word not in TABLE_CHECKS:
                fail(where, "check '%s' is none of %s" % (p.kind_word, ', '.join(sorted(TABLE_CHECKS))))
            if p.default is not None and (p.default != 'nil' or n != len(params) - 1):
                fail(where, "only the last check may be optional ('= nil')")
        else:
            if p.kind_word not in TABLE_KINDS:
                fail(where, "kind '%s' is none of %s" % (p.kind_word, ', '.join(sorted(TABLE_KINDS))))
            if p.default is not None:
                fail(where, 'a generated table function has no defaults')
    if not manual and len(params) > MAX_ARGS:
        fail(where, 'at most %d parameters' % MAX_ARGS)
    if result not in TABLE_RESULTS:
        fail(where, "result '%s' is none of %s" % (result, ', '.join(sorted(TABLE_RESULTS))))
    names = [p.name for p in params]
    if len(set(names)) != len(names) or {'self', 'call', 'c'} & set(names):
        fail(where, "parameter names must differ and not be 'self', 'call' or 'c'")
    if any(f.name == head[0] for f in module.functions):
        fail(where, "function '%s' is listed twice" % head[0])
    function = TableFunction(module, head[0], attrs['error'], params, result, call, manual, where)
    function.shown_result, function.note = shown_result, note
    module.functions.append(function)
    functions.append(function)


def class_name(module, word):
    """A Lua class name: module-qualified, or a plain name where the classes go in the global table."""
    return bool(LUA_CLASS.match(word) or (module.global_table and IDENT.match(word)))


def known_class(module, word):
    return bool(LUA_CLASS.match(word) or (module.global_table and (word in module.bases or word in module.types)))


def number_attr(where, attrs, name):
    if not attrs[name].isdigit():
        fail(where, '%s= takes a number' % name)
    return int(attrs[name])


def declared_count(where, attrs):
    if 'entries' not in attrs:
        return None
    if not attrs['entries'].isdigit():
        fail(where, 'entries= takes a number')
    return int(attrs['entries'])


def default_cpp(module, lua, where):
    if module.table and lua.startswith(module.table + '.'):
        return '%s::%s' % (module.namespace, lua[len(module.table) + 1:])
    return None


def cpp_of(module, lua, where):
    if lua in module.classes:
        return module.classes[lua].cpp
    if lua in module.types:
        return module.types[lua]
    cpp = default_cpp(module, lua, where)
    if not cpp:
        fail(where, "no C++ type for %s: describe it or add 'type %s cpp=...'" % (lua, lua))
    return cpp


def check_order(module):
    """A base of this module comes before the classes that name it; one outside it is registered earlier."""
    for position, lua in enumerate(module.order):
        base = module.bases[lua]
        if base in module.bases and module.order.index(base) >= position:
            fail(module.order_where[lua], '%s is listed before its base %s' % (lua, base))


def link(module):
    """Checks the order, bases, counts and guards."""
    if module.functions_only:
        if module.order or module.groups or module.totals:
            fail(module.where, 'a module of form=table has no order, groups or class totals')
        if module.function_total and module.function_total[0] != len(module.functions):
            fail(module.function_total[1], '%d functions described, %d declared'
                 % (len(module.functions), module.function_total[0]))
        return
    check_order(module)
    for cls in module.classes.values():
        if cls.cpp is None:
            fail(cls.where, "%s needs cpp= (it is outside table %s)" % (cls.lua, module.table))
        if cls.lua not in module.order:
            fail(cls.where, '%s is missing from the order in module.bind' % cls.lua)
        if cls.base != module.bases[cls.lua]:
            fail(cls.where, '%s: base %s here, %s in the order in module.bind'
                 % (cls.lua, cls.base or 'none', module.bases[cls.lua] or 'none'))
    registered = [lua for lua in module.order if lua in module.classes]
    for lua in registered:
        cls = module.classes[lua]
        for section in cls.sections:
            if section.declared is not None and section.declared != len(section.entries):
                fail(section.where, '%s: %d entries described here, %d declared'
                     % (lua, len(section.entries), section.declared))
        for entry in cls.entries.values():
            check_entry(module, entry)
    check_totals(module)


def entry_total(module, classes):
    return sum(len(module.classes[lua].registered()) for lua in classes)


def check_totals(module):
    if module.groups:
        for lua in module.order:
            if not any(lua in g.members for g in module.groups):
                fail(module.groups[0].where, '%s is in the order but in no group' % lua)
    for group in module.groups:
        if len(group.members) != group.classes:
            fail(group.where, 'group %s: %d classes listed, %d declared'
                 % (group.name, len(group.members), group.classes))
        if all(lua in module.classes for lua in group.members) and entry_total(module, group.members) != group.entries:
            fail(group.where, 'group %s: %d entries described, %d declared'
                 % (group.name, entry_total(module, group.members), group.entries))
    if module.totals:
        classes, entries, where = module.totals
        if len(module.order) != classes:
            fail(where, '%d classes in the order, %d declared' % (len(module.order), classes))
        missing = [lua for lua in module.order if lua not in module.classes]
        if missing:
            fail(where, '%s: in the order, described by no file' % ', '.join(missing))
        if entry_total(module, module.order) != entries:
            fail(where, '%d entries described, %d declared' % (entry_total(module, module.order), entries))


def check_entry(module, entry):
    for overload in entry.overloads:
        for p in overload.params:
            arg_kind(module, p)  # validates
        if overload.result is not None:
            result_kind(module, overload.result, overload.where)
    for param, predicates, where in entry.guards:
        if param not in ('self', 'call') and not any(param in [p.name for p in o.params] for o in entry.overloads):
            fail(where, "guard names '%s', which no overload of '%s' takes" % (param, entry.key))
        if param == 'self' and entry.form != 'method':
            fail(where, 'only a method has a receiver to guard')


def arg_kind(module, param):
    """(runtime Kind, Lua class or None, accessor template with {n})"""
    word, where = param.kind_word, param.where
    if word in ARG_KINDS:
        kind, accessor = ARG_KINDS[word]
        return kind, None, accessor
    base, _, cast = word.partition(':')
    if cast:
        if base == 'nil':
            return 'NilOnly', None, 'static_cast<%s>(nullptr)' % cast
        if base in ARG_KINDS and ARG_KINDS[base][1]:
            kind, accessor = ARG_KINDS[base]
            return kind, None, 'static_cast<%s>(%s)' % (cast, accessor)
    if known_class(module, word):
        return 'Object', word, 'c.obj<%s>({n})' % cpp_of(module, word, where)
    if word.startswith('[') and word.endswith(']') and known_class(module, word[1:-1]):
        return 'ObjectList', word[1:-1], 'c.list<%s>({n})' % cpp_of(module, word[1:-1], where)
    fail(where, "unknown argument kind '%s'" % word)


def result_kind(module, word, where):
    if word in PLAIN_RESULTS or word in VALUE_RESULTS:
        return word
    if known_class(module, word):
        cpp_of(module, word, where)
        return word
    for opening, closing in ('[]', '{}'):  # a list, a string-keyed map of objects
        if word.startswith(opening) and word.endswith(closing) and known_class(module, word[1:-1]):
            cpp_of(module, word[1:-1], where)
            return word
    fail(where, "unknown result kind '%s'" % word)


# ---- Section: code

def substitute(expression, names):
    out = []
    tokens = TOKEN.findall(expression)
    for i, token in enumerate(tokens):
        previous = next((t for t in reversed(tokens[:i]) if not t.isspace()), '')
        following = next((t for t in tokens[i + 1:] if not t.isspace()), '')
        if token in names and previous not in ('.', '->', '::') and following != '::':
            out.append(names[token])
        else:
            out.append(token)
    return ''.join(out)


def trial_body(module, entry, overload, argc):
    cls = entry.cls
    names = {'self': 'c.self<%s>()' % cls.cpp}
    for n, p in enumerate(overload.params):
        if n < argc:
            accessor = arg_kind(module, p)[2]
            names[p.name] = accessor.format(n=n) if accessor else None
        else:
            names[p.name] = p.default
    args = ', '.join(names[p.name] for p in overload.params)
    if overload.call:
        call = overload.call.strip()
        if re.match(r'^[A-Za-z_]\w*\s*\(', call) and entry.form != 'new':
            call = ('self->' if entry.form == 'method' else cls.cpp + '::') + call
        call = substitute(call, names)
    elif entry.form == 'method':
        call = '%s->%s(%s)' % (names['self'], entry.name, args)
    elif entry.form == 'static':
        call = '%s::%s(%s)' % (cls.cpp, entry.name, args)
    else:
        call = 'new %s(%s)' % (cls.cpp, args)
    if entry.form == 'new':
        return 'return c.pushNew(%s);' % call
    result = overload.result
    if result == 'self':
        return '%s; return c.pushSelf();' % call
    if result == 'nil':
        return '%s; return c.pushNil();' % call
    if result == 'pushed':
        return 'return c.pushLeft([&] { %s; });' % call
    if result == 'bool':
        return 'return c.pushBool(%s);' % call
    if result == 'number':
        return 'return c.pushNumber(%s);' % call
    if result == 'string':
        return 'return c.pushString(%s);' % call
    if result in VALUE_RESULTS:
        return 'return c.push(gx::%s, %s);' % (VALUE_RESULTS[result], call)
    if result.startswith('['):
        return 'return c.pushList(%s);' % call
    if result.startswith('{'):
        return 'return c.pushMap(%s);' % call
    return 'return c.pushObject<%s>(%s, "%s");' % (cpp_of(module, result, overload.where), call, result)


def c_name(text):
    return re.sub(r'\W', '_', text)


def write_if_changed(path, text, written):
    written.append(path)
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, path)


def arg_item(kind, lua):
    """One gxb::Arg."""
    return '{Kind::%s%s}' % (kind, ', "%s"' % lua if lua else '')


def unit_text(module, path, includes, sections):
    out = ['// Generated by tools/bindgen/bindgen.py from %s; edit the description, not this file.' % path,
           '#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"']
    out += ['#include "%s"' % h for h in includes]
    out += ['', 'namespace {', '', 'using gxb::Kind;', '']  # arg arrays, then one block per entry
    arg_arrays = {}
    body = []
    for section in sections:
        cls = section.cls
        for entry in section.entries:
            tag = '%s_%s' % (cls.short, c_name(entry.key))
            trials = []
            for t, (overload, argc) in enumerate(entry.trials()):
                kinds = [arg_kind(module, p) for p in overload.params[:argc]]
                args_name = 'nullptr'
                if kinds:
                    signature = tuple((k, lua) for k, lua, _ in kinds)
                    if signature not in arg_arrays:
                        name = 'a_' + '__'.join(k + ('_' + c_name(lua) if lua else '') for k, lua in signature)
                        arg_arrays[signature] = name
                        items = ', '.join(arg_item(k, lua) for k, lua in signature)
                        out.append('constexpr gxb::Arg %s[] = {%s};' % (name, items))
                    args_name = arg_arrays[signature]
                callable_ = all(k != 'None' for k, _, _ in kinds)
                function = 't_%s_%d' % (tag, t)
                if callable_:
                    body.append('int %s(gxb::Call& c) { %s }' % (function, trial_body(module, entry, overload, argc)))
                guards = guards_of(entry, overload, argc)
                guard_name = 'nullptr'
                if guards:
                    guard_name = 'g_%s_%d' % (tag, t)
                    body.append('constexpr gxb::Guard %s[] = {%s};' % (guard_name, ', '.join(guards)))
                trials.append('{%d, %s, %s%s}' % (argc, args_name, function if callable_ else 'nullptr',
                                                  ', %s, %d' % (guard_name, len(guards)) if guards else ''))
            body.append('constexpr gxb::Trial k_%s[] = {%s};' % (tag, ', '.join(trials)))
            tail = ', gxb::Checks::Chained' if module.chained else ''
            body.append('constexpr gxb::Entry e_%s = {"%s", "%s", "%s", gxb::Form::%s, %s, %d, '
                        'gx::LuaArgCountText::%s, k_%s, %d%s};'
                        % (tag, cls.lua, entry.text_name, entry.display,
                           {'method': 'Method', 'static': 'Static', 'new': 'Constructor'}[entry.form],
                           'true' if entry.overloaded else 'false', entry.expected, entry.count_text, tag,
                           len(trials), tail))
            body.append('')
    if arg_arrays:
        out.append('')
    out += body + ['} // namespace', '']
    for section in sections:
        for entry in section.entries:
            out.append('int %s(lua_State* L) { return gxb::run(L, e_%s_%s); }'
                       % (entry.wrapper, section.cls.short, c_name(entry.key)))
    for section in sections:
        if section is section.cls.sections[0]:
            out += [''] + registration_text(section.cls)
    return '\n'.join(out) + '\n'


def function_trial_body(function):
    names = {}
    for n, p in enumerate(function.params):
        names[p.name] = ARG_KINDS[p.kind_word][1].format(n=n)
    if function.call:
        call = substitute(function.call.strip(), names)
    else:
        call = '%s(%s)' % (function.error, ', '.join(names[p.name] for p in function.params))
    if function.result == 'none':
        return '%s; return 0;' % call
    push = {'number': 'pushNumber', 'bool': 'pushBool', 'string': 'pushString'}[function.result]
    return 'return c.%s(%s);' % (push, call)


def function_unit_text(module, path, includes, functions):
    out = ['// Generated by tools/bindgen/bindgen.py from %s; edit the description, not this file.' % path,
           '#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"']
    out += ['#include "%s"' % h for h in includes]
    out += ['', 'namespace {', '', 'using gxb::Kind;', '']
    arg_arrays, body = {}, []
    for function in functions:
        if function.manual:
            continue
        tag = c_name(function.name)
        kinds = [ARG_KINDS[p.kind_word][0] for p in function.params]
        args_name = 'nullptr'
        if kinds:
            signature = tuple(kinds)
            if signature not in arg_arrays:
                arg_arrays[signature] = 'a_' + '__'.join(kinds)
                out.append('constexpr gxb::Arg %s[] = {%s};'
                           % (arg_arrays[signature], ', '.join('{Kind::%s}' % k for k in kinds)))
            args_name = arg_arrays[signature]
        trial = function_trial_body(function)
        body.append('int t_%s(gxb::Call&%s) { %s }' % (tag, ' c' if re.search(r'\bc\.', trial) else '', trial))
        body.append('constexpr gxb::Trial k_%s[] = {{%d, %s, t_%s}};' % (tag, len(kinds), args_name, tag))
        body.append('constexpr gxb::Entry e_%s = {"%s", "%s", "%s", gxb::Form::Function, false, %d, '
                    'gx::LuaArgCountText::Bare, k_%s, 1};'
                    % (tag, module.name, function.error, function.display, len(kinds), tag))
        body.append('')
    if arg_arrays:
        out.append('')
    out += body + ['} // namespace', '']
    for function in functions:
        if not function.manual:
            out.append('int %s(lua_State* L) { return gxb::run(L, e_%s); }'
                       % (function.c_function, c_name(function.name)))
    return '\n'.join(out) + '\n'


def guards_of(entry, overload, argc):
    guards = []
    names = [p.name for p in overload.params[:argc]]
    for param, predicates, _ in entry.guards:
        if param == 'self':
            slot = 'gxb::kSelf'
        elif param == 'call':
            slot = 'gxb::kCall'
        elif param in names:
            slot = str(names.index(param))
        else:
            continue
        guards += ['{&gxb::guards::%s, %s, "%s"}' % (p, slot, p) for p in predicates]
    return guards


def registration_text(cls):
    module = cls.module
    own = {id(e) for e in cls.sections[0].entries}
    entries = cls.registered()
    out = ['int %s(lua_State* L);' % e.wrapper for e in entries if id(e) not in own]
    collector = ', &gx::luaCollectorKeep' if cls.collector == 'keep' else ''
    out += ['int %s(lua_State* L)' % registration_name(cls), '{',
            '    gx::registerLuaClass<%s>(L, "%s", "%s", "%s"%s);' % (cls.cpp, cls.lua, cls.short, cls.base, collector)]
    if entries:
        out.append('    static constexpr gxb::Function kFunctions[] = {')
        out += ['        {"%s", %s},' % (e.key, e.wrapper) for e in entries]
        out += ['    };', '    return gxb::addFunctions(L, "%s", kFunctions);' % cls.short]
    else:
        out.append('    return 1;')
    out += ['}', '',
            'extern const gxb::ClassInfo %s = {"%s", "%s", "%s", %s, gxb::typeNameOf<%s>, '
            'gxb::refOffsetOf<%s>, %d};' % (class_info_name(cls), cls.lua, cls.short, cls.base,
                                            registration_name(cls), cls.cpp, cls.cpp, len(entries))]
    return out


def registration_name(cls):
    return cls.registration or cls.module.registration + cls.short


def class_info_name(cls):
    return '%s%s_class' % (cls.module.prefix, cls.short)


def ordered_classes(module):
    return [module.classes[lua] for lua in module.order if lua in module.classes]


def header_text(module, include_dir):
    if module.functions_only:
        out = ['#pragma once',
               '// Generated by tools/bindgen/bindgen.py: the registration of the Lua table %s.' % module.name, '',
               'struct lua_State;', '', 'namespace gxb {', 'struct ModuleInfo;', '} // namespace gxb', '',
               '/** Puts the %d functions into the global table %s (kept when it exists), in their fixed order; '
               'the stack is left as it was. 1. */' % (len(module.functions), module.name),
               'int %s(lua_State* L);' % module.register, '',
               '/** The functions in registration order, as tests and tools read them. */',
               'extern const gxb::ModuleInfo %s;' % module.info]
        return '\n'.join(out) + '\n'
    classes = ordered_classes(module)
    out = ['#pragma once',
           '// Generated by tools/bindgen/bindgen.py: the registrations of Lua module %s.' % module.name, '',
           'struct lua_State;', '', 'namespace gxb {', 'struct ClassInfo;', 'struct ModuleInfo;',
           '} // namespace gxb', '',
           '/** Registers the classes of module %s in their fixed order; the stack is left as it was. 1. */'
           % module.name,
           'int %s(lua_State* L);' % module.register, '']
    out += ['int %s(lua_State* L);' % registration_name(c) for c in classes]
    out += ['', '/** The classes in registration order, as tests and tools read them. */',
            'extern const gxb::ModuleInfo %s;' % module.info]
    out += ['extern const gxb::ClassInfo %s;' % class_info_name(c) for c in classes]
    return '\n'.join(out) + '\n'


def entries_header_text(module):
    out = ['#pragma once',
           '// Generated by tools/bindgen/bindgen.py: every entry of Lua module %s, for code that calls one by name.'
           % module.name, '', 'struct lua_State;', '']
    if module.functions_only:
        out += ['int %s(lua_State* L);%s' % (f.c_function, ' // hand-written' if f.manual else '')
                for f in module.functions]
    for cls in ordered_classes(module):
        out += ['int %s(lua_State* L);' % e.wrapper for e in cls.registered()]
    return '\n'.join(out) + '\n'


def module_text(module, include_dir):
    if module.functions_only:
        out = ['// Generated by tools/bindgen/bindgen.py: the registration of the Lua table %s.' % module.name,
               '#include "%s/lua_%s_auto.h"' % (include_dir, module.name),
               '#include "%s/lua_%s_auto_entries.h"' % (include_dir, module.name),
               '', '#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"', '', 'namespace {', '',
               'constexpr gxb::Function kFunctions[] = {']
        out += ['    {"%s", %s},' % (f.name, f.c_function) for f in module.functions]
        out += ['};', '', '} // namespace', '',
                'extern const gxb::ModuleInfo %s = {"%s", nullptr, 0, kFunctions, %d};'
                % (module.info, module.table, len(module.functions)),
                '', 'int %s(lua_State* L)' % module.register, '{',
                '    return gxb::registerModule(L, %s);' % module.info, '}']
        return '\n'.join(out) + '\n'
    classes = ordered_classes(module)
    out = ['// Generated by tools/bindgen/bindgen.py: the registration of Lua module %s.' % module.name,
           '#include "%s/lua_%s_auto.h"' % (include_dir, module.name),
           '', '#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"', '', 'namespace {', '']
    if classes:
        out.append('constexpr const gxb::ClassInfo* kClasses[] = {')
        out += ['    &%s,' % class_info_name(c) for c in classes]
        out += ['};', '', '} // namespace', '',
                'extern const gxb::ModuleInfo %s = {"%s", kClasses, %d%s};'
                % (module.info, module.table, len(classes), ', nullptr, 0, true' if module.global_table else '')]
    else:
        out += ['} // namespace', '', 'extern const gxb::ModuleInfo %s = {"%s", nullptr, 0%s};'
                % (module.info, module.table, ', nullptr, 0, true' if module.global_table else '')]
    out += ['', 'int %s(lua_State* L)' % module.register, '{',
            '    return gxb::registerModule(L, %s);' % module.info, '}']
    return '\n'.join(out) + '\n'


def manifest(module):
    """One line per class and per entry, so that a change reads as a one-line difference."""
    if module.functions_only:
        functions = [{'function': f.name, 'c': f.c_function, 'error': f.error, 'manual': f.manual,
                      'checks': f.checks(), 'optional': f.optional(), 'result': f.result, 'where': f.where}
                     for f in module.functions]
        return ('{"module": %s, "register": %s, "form": "table",\n "functions": [\n%s\n ]}\n'
                % (json.dumps(module.name), json.dumps(module.register),
                   ',\n'.join('  ' + json.dumps(f) for f in functions)))
    classes, entries = [], []
    for cls in ordered_classes(module):
        classes.append({'class': cls.lua, 'base': cls.base, 'cpp': cls.cpp, 'entries': len(cls.registered())})
        for e in cls.registered():
            entries.append({
                'class': cls.lua, 'key': e.key, 'wrapper': e.wrapper, 'quotes': e.text_name, 'display': e.display,
                'form': e.form, 'checks': 'chained' if module.chained else 'counted',
                'shape': 'overloaded' if e.overloaded else 'single', 'expected': e.expected,
                'text': e.count_text, 'format': COUNT_TEXTS[e.count_text],
                'trials': [argc for _, argc in e.trials()], 'where': e.where,
            })

    def rows(items):
        return ',\n'.join('  ' + json.dumps(item) for item in items)

    return ('{"module": %s, "table": %s, "register": %s,\n "classes": [\n%s\n ],\n "entries": [\n%s\n ]}\n'
            % (json.dumps(module.name), json.dumps(module.table), json.dumps(module.register), rows(classes),
               rows(entries)))


def generate(description_dir, out_dir, include_dir, root):
    module = Module()
    files = sorted(f for f in os.listdir(description_dir) if f.endswith('.bind'))
    if 'module.bind' not in files:
        raise DescriptionError('%s: no module.bind' % description_dir)
    files.remove('module.bind')
    for name in ['module.bind'] + files:
        path = os.path.join(description_dir, name)
        parse_file(module, path, os.path.relpath(path, root) if root else path)
    if module.name is None:
        raise DescriptionError('%s: module.bind has no module line' % description_dir)
    if module.name != os.path.basename(os.path.abspath(description_dir)):
        raise DescriptionError('%s: module %s must sit in a folder of that name' % (module.where, module.name))
    link(module)

    os.makedirs(out_dir, exist_ok=True)
    written = []
    for path, stem, includes, sections, functions in module.files:
        if stem == 'module':
            continue
        text = function_unit_text(module, path, includes, functions) if module.functions_only else \
            unit_text(module, path, includes, sections)
        write_if_changed(os.path.join(out_dir, 'lua_%s_%s.cpp' % (module.name, stem)), text, written)
    base = os.path.join(out_dir, 'lua_%s_auto' % module.name)
    write_if_changed(base + '.cpp', module_text(module, include_dir), written)
    write_if_changed(base + '.h', header_text(module, include_dir), written)
    write_if_changed(base + '_entries.h', entries_header_text(module), written)
    write_if_changed(base + '_manifest.json', manifest(module), written)
    return written


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('description_dir', nargs='+',
                        help='one module folder; with several, each is generated on its own into OUT/<position>')
    parser.add_argument('--out', required=True, help='folder of the generated files')
    parser.add_argument('--include-dir', required=True, help='include path of the generated header')
    parser.add_argument('--root', default='', help='source root, for the paths in comments and errors')
    options = parser.parse_args()
    status = 0
    several = len(options.description_dir) > 1
    for position, description_dir in enumerate(options.description_dir):
        out = os.path.join(options.out, str(position)) if several else options.out
        try:
            generate(description_dir, out, options.include_dir, options.root)
        except DescriptionError as error:
            print('bindgen: %s' % error, file=sys.stderr)
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
