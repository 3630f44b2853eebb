#!/usr/bin/env python3
"""Packs a library's sources into unity units.

A unit includes up to UNIT_SIZE sources of one library, one after the other,
by their path under the include root (src/ or tools/), so the unit's text is
the same in every checkout. Unlike a test source, a library source cannot sit
in a namespace of its own: it defines the names other sources call. So two
sources share a unit only when nothing one keeps to itself can reach the
other, judged on whole words of the text without comments and literals:

- A name a source keeps to itself (anything declared in an unnamed
  namespace; a static, const or constexpr variable, a static function, a
  type, enumerator or alias declared at namespace scope) is no word of the
  other source, nor of a tree header the other includes and it does not. A
  name missed here shows up as a redefinition error; a shared word can never
  silently become another overload.
- A macro a source, or a tree header it alone includes, defines (and does
  not #undef) is no word of the other source or the headers it alone
  includes.
- A source with a using-directive or using-declaration at namespace scope,
  a file-wide #pragma GCC, or an include of a system header whose macros
  are plain words (X11's), comes last in its unit, and a unit holds at most
  one such.

usage: pack_library_units.py MANIFEST
Each line of MANIFEST is a library's name, its include root, the folder its
units are written to and its sources, paths relative to the root. Writes
OUT/<library>_<n>.cpp for each unit of two sources or more (a file only
when its text changes), removes a library's units left from an earlier
packing, and prints "<library> <unit or lone source path>" a line, then
"- <path>" for each file it read.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'support'))
from pack_units import DEFINE, IDENTIFIER, without_comments_and_literals, write_units  # noqa: E402

UNIT_SIZE = 8

UNDEF = re.compile(r'^\s*#\s*undef\s+(\w+)', re.M)
DIRECTIVE = re.compile(r'^\s*#(?:[^\n]*\\\n)*[^\n]*', re.M)
FILE_PRAGMA = re.compile(r'^#\s*pragma\s+GCC\s+(?!unroll|ivdep)', re.M)
# System headers whose macros are plain words (X11's None, Bool and Status,
# libjpeg's LOCAL, GLOBAL and FAR): a source that reads one comes last.
MACRO_HEAVY = re.compile(r'^\s*#\s*include\s*<(X11/|SDL_syswm\.h|GL/glx\.h|jpeglib\.h|jerror\.h)', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
TOKEN = re.compile(r"[A-Za-z_]\w*|\.?\d(?:[eEpP][+-]|[\w.'])*|::|\S")
SPECIFIERS = {
    'static', 'const', 'constexpr', 'constinit', 'consteval', 'inline', 'extern', 'thread_local', 'volatile',
    'mutable', 'unsigned', 'signed', 'struct', 'class', 'union', 'enum', 'typename', 'template', 'friend',
    'virtual', 'explicit', 'noexcept', 'override', 'final', 'decltype', 'sizeof', 'alignas', 'static_assert',
    'operator', 'return', 'auto', 'void', 'int', 'char', 'bool', 'float', 'double', 'long', 'short', 'using',
    'namespace', 'typedef', 'true', 'false', 'nullptr', 'this', 'new', 'delete', 'requires', 'concept',
    '__attribute__', 'alignof'}
TYPE_KEYS = {'struct', 'class', 'union', 'enum'}


def without_template_head(tokens):
    """The declaration after its template parameter lists."""
    while tokens[:2] == ['template', '<']:
        depth, i = 0, 1
        for i in range(1, len(tokens)):
            depth += {'<': 1, '>': -1}.get(tokens[i], 0)
            if depth == 0:
                break
        tokens = tokens[i + 1:]
    return tokens


def declared_names(statement):
    """The names a namespace-scope declaration (its tokens, without the
    bodies of braces) declares, and whether it is a using-directive or
    using-declaration; for a function, its name only."""
    tokens = without_template_head(statement)
    if not tokens:
        return set(), False
    if tokens[0] == 'using':
        if '=' in tokens:
            return {tokens[1]}, False
        return {t for t in tokens[-1:] if IDENTIFIER.fullmatch(t)}, True
    if tokens[0] == 'namespace':
        return set(tokens[1:2]), False
    if tokens[0] == 'typedef':
        pointer = {tokens[i + 2] for i in range(len(tokens) - 3) if tokens[i:i + 2] == ['(', '*']}
        return pointer or set([t for t in tokens if IDENTIFIER.fullmatch(t)][-1:]), False
    names, depth = set(), 0
    key = next((i for i, t in enumerate(tokens) if t in TYPE_KEYS | {'(', '='}), None)
    if key is not None and tokens[key] in TYPE_KEYS:
        # A type: its name, and the variables declared after its body.
        rest = [t for t in tokens[key + 1:] if t not in ('class', 'struct')]
        if rest[:1] != ['{'] and rest[1:2] not in (['{'], [':'], [';'], ['final']):
            tokens = rest[1:]  # a variable of an elaborated type
        else:
            if IDENTIFIER.fullmatch(rest[0]):
                names.add(rest[0])
            if '}' not in tokens:
                return names, False
            tokens = tokens[tokens.index('}') + 1:]
    opening = tokens.index('(') if '(' in tokens else len(tokens)
    if 'operator' in tokens[:opening]:
        return {'operator'}, False  # an operator: any use of one may be a call
    # Each declarator's name ends where its initializer, bounds, parameters
    # or the declaration do; a template argument list is no declarator.
    angle, initializer = 0, False
    for i, token in enumerate(tokens):
        before = tokens[i - 1] if i else ''
        name = IDENTIFIER.fullmatch(before) and tokens[i - 2:i - 1] != ['::'] and before not in SPECIFIERS
        if token in ('(', '[', '{'):
            if depth == 0 and angle == 0 and not initializer:
                if token == '(' and tokens[i + 1:i + 2] == ['*'] and len(tokens) > i + 2:
                    names.add(tokens[i + 2])  # a pointer to a function
                elif name:
                    names.add(before)
                    if token == '(':
                        break  # a function: its parameters declare nothing here
            depth += 1
        elif token in (')', ']', '}'):
            depth -= 1
        elif depth:
            continue
        elif initializer:
            initializer = token != ','
        elif token == '<':
            angle += 1
        elif token == '>':
            angle = max(0, angle - 1)
        elif angle == 0 and token in ('=', ',', ';'):
            if name:
                names.add(before)
            initializer = token == '='
    if not initializer and depth == 0 and tokens and IDENTIFIER.fullmatch(tokens[-1]) \
            and tokens[-2:-1] != ['::']:
        names.add(tokens[-1])
    return names - SPECIFIERS, False


def scan(code):
    """(names kept to the source, whether it has a using at namespace scope)."""
    tokens = TOKEN.findall(DIRECTIVE.sub(' ', code))
    kept, using = set(), False
    # 'namespace', 'unnamed', 'function' (a body), 'enum', or 'body' (of a
    # class or initializer, after which the declaration goes on).
    scopes = []
    statement = []

    def finish():
        nonlocal statement, using
        names, is_using = declared_names(statement)
        using = using or is_using
        end = next((i for i, t in enumerate(statement) if t in ('(', '=', '[', '{')), len(statement))
        head = set(statement[:end])
        function = statement[end:end + 1] == ['('] and statement[end + 1:end + 2] != ['*']
        keeps = ('static' in head or head & {'typedef', 'using', 'namespace'}
                 or not function and 'extern' not in head and head & ({'const', 'constexpr'} | TYPE_KEYS))
        if 'unnamed' in scopes or keeps:
            kept.update(names)
        statement = []

    enumerator_next = False
    for token in tokens:
        at_namespace = all(s in ('namespace', 'unnamed') for s in scopes)
        if at_namespace:
            if token == ';':
                statement.append(token)
                finish()
            elif token == '{':
                if statement[:1] == ['namespace'] or statement == ['extern', '"', '"']:
                    scopes.append('unnamed' if statement == ['namespace'] else 'namespace')
                    statement = []
                    continue
                head = without_template_head(statement)
                is_type = bool(TYPE_KEYS & set(head)) and '(' not in head and '=' not in head
                first = {t: head.index(t) for t in ('(', '=') if t in head}
                function = not is_type and first.get('(', len(head)) < first.get('=', len(head))
                # A member's brace initializer in a constructor's list is no body.
                member = function and IDENTIFIER.fullmatch(statement[-1]) and statement[-1] not in SPECIFIERS and any(
                    statement[i:i + 2] == [')', ':'] for i in range(len(statement)))
                if function and not member:
                    finish()
                    scopes.append('function')
                    continue
                statement.append(token)
                scopes.append('enum' if is_type and 'enum' in head else 'body')
                enumerator_next = True
            elif token == '}':
                if scopes:
                    scopes.pop()
                statement = []
            else:
                statement.append(token)
            continue
        if token == '{':
            scopes.append('body')
        elif token == '}':
            if scopes.pop() == 'function':
                continue
            if all(s in ('namespace', 'unnamed') for s in scopes):
                statement.append('}')
        elif scopes[-1] == 'enum' and all(s in ('namespace', 'unnamed') for s in scopes[:-1]):
            # An enumerator lives in the enclosing scope (or its enum's, when
            # scoped): a word to keep apart either way.
            if enumerator_next and IDENTIFIER.fullmatch(token):
                kept.add(token)
            enumerator_next = token == ','
    return kept, using


class File:
    """What packing needs of a source or tree header."""

    def __init__(self, path, text):
        code = without_comments_and_literals(text)
        self.path = path
        self.text, self.code = text, code
        self.words = set(IDENTIFIER.findall(code))
        self.macros = set(DEFINE.findall(code)) - set(UNDEF.findall(code))
        self.includes = INCLUDE.findall(text)
        self.macro_heavy = bool(MACRO_HEAVY.search(text))


class Tree:
    """The files of the include roots, read once, and the tree headers each
    source reaches."""

    def __init__(self, roots):
        self.roots = roots
        self.files = {}
        self.reached = {}

    def file(self, path):
        if path not in self.files:
            with open(path, encoding='utf-8') as f:
                self.files[path] = File(path, f.read())
        return self.files[path]

    def resolve(self, including, quote, name):
        places = ([os.path.dirname(including)] if quote == '"' else []) + self.roots
        for place in places:
            path = os.path.normpath(os.path.join(place, name))
            if os.path.isfile(path):
                return path
        return None

    def headers(self, path):
        """Every tree header the file reaches through its includes."""
        if path in self.reached:
            return self.reached[path]
        self.reached[path] = found = set()
        for quote, name in self.file(path).includes:
            header = self.resolve(path, quote, name)
            if header and header not in found:
                found.add(header)
                found |= self.headers(header)
        return found


class Source:
    def __init__(self, tree, root, path):
        full = os.path.join(root, path)
        self.path = path
        own = tree.file(full)
        text = own.text
        self.kept, using = scan(own.code)
        self.words, self.macros = own.words, own.macros
        self.headers = tree.headers(full)
        self.last = using or bool(FILE_PRAGMA.search(text)) or own.macro_heavy or any(
            tree.files[header].macro_heavy for header in self.headers)
        self.tree = tree

    def reach(self, other):
        """(words, macros) of this source and of the tree headers it reads
        that the other does not."""
        words, macros = set(self.words), set(self.macros)
        for header in self.headers - other.headers:
            words |= self.tree.files[header].words
            macros |= self.tree.files[header].macros
        return words, macros

    def apart_from(self, other):
        mine, theirs = self.reach(other), other.reach(self)
        return (self.kept.isdisjoint(theirs[0]) and other.kept.isdisjoint(mine[0])
                and mine[1].isdisjoint(theirs[0]) and theirs[1].isdisjoint(mine[0]))


class Unit:
    def __init__(self, size):
        self.size = size
        self.sources = []

    def takes(self, source):
        if len(self.sources) >= self.size or (source.last and any(s.last for s in self.sources)):
            return False
        return all(source.apart_from(other) for other in self.sources)

    def text(self, target):
        ordered = sorted(self.sources, key=lambda s: s.last)
        lines = [f'// Sources of {target} compiled as one unit (scripts/pack_library_units.py).\n']
        lines += [f'#include "{source.path}"\n' for source in ordered]
        return ''.join(lines)


def pack(tree, root, paths):
    # Units of even size: 17 sources make units of 6, 6 and 5, not 8, 8 and 1.
    size = -(-len(paths) // -(-len(paths) // UNIT_SIZE))
    units = []
    for path in paths:
        source = Source(tree, root, path)
        unit = next((u for u in units if u.takes(source)), None)
        if unit is None:
            unit = Unit(size)
            units.append(unit)
        unit.sources.append(source)
    return units


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    with open(argv[1], encoding='utf-8') as f:
        lines = [line.split() for line in f.read().splitlines() if line.strip()]
    roots = sorted({line[1] for line in lines})
    tree = Tree(roots)
    for target, root, out_dir, *paths in lines:
        os.makedirs(out_dir, exist_ok=True)
        units = pack(tree, root, paths)
        for unit in units:
            if len(unit.sources) == 1:
                print(target, os.path.join(root, unit.sources[0].path))
        for path in write_units(out_dir, target, [unit.text(target) for unit in units if len(unit.sources) > 1]):
            print(target, path)
    for path in sorted(tree.files):
        print('-', path)


if __name__ == '__main__':
    main(sys.argv)
