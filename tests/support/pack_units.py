#!/usr/bin/env python3
"""Packs a test program's sources (or the benchmarks' of bench_link_check) into unity units.

A unit includes up to eight sources one after the other. Each source's code
sits in a namespace of its own, so the names a source keeps to itself (in an
unnamed namespace, static, or plain helpers) never meet another source's,
and a using-directive reaches no further than its source. The unit includes
every header its sources include first, at file scope, so that a source's
own inclusion of one, inside its namespace, finds it included already.

What a namespace does not fence in is a macro: a source never shares a unit
with one whose macros name a word of its code. A source that includes X11's
headers (itself or through a header of the tree it packs), whose macros
(None, Bool, Status) break most other code, shares units only with others
that do.

usage: pack_units.py [--x11-alone] TESTS_DIR OUT_DIR MANIFEST
With --x11-alone, a source that includes X11's headers has a unit of its own:
where no precompiled header has read gtest's first, one source's header that
reads X11's may come before another's that reads gtest's, whose names X11's
macros break.
Each line of MANIFEST is a program's name and its sources, paths relative to
TESTS_DIR. Writes OUT_DIR/<program>_<n>.cpp for each unit (a file only when
its text changes, so nothing recompiles for nothing), removes a program's
units left from an earlier packing, and prints "<program> <unit path>" a line.
"""
import os
import re
import sys

UNIT_SIZE = 8

X11_INCLUDE = re.compile(r'#include [<"](X11/|support/(XServer|XKeys|WrittenGameOnX)\.h)')
COMMENT_OR_LITERAL = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)
DEFINE = re.compile(r'^\s*#\s*define\s+(\w+)', re.M)
IDENTIFIER = re.compile(r'[A-Za-z_]\w*')
CONDITIONAL = re.compile(r'^\s*#\s*(if|ifdef|ifndef)\b')
END_CONDITIONAL = re.compile(r'^\s*#\s*endif\b')
INCLUDE = re.compile(r'^\s*#\s*include\b')


def without_comments_and_literals(text):
    return COMMENT_OR_LITERAL.sub(lambda m: ' ' if m.group(0)[0] == '/' else '""', text)


NAMED_NAMESPACE = re.compile(r'^namespace\s+(\w+)\s*\{', re.M)
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def unconditional_includes(tests_dir, path, text):
    """The source's #include lines outside any #if, in order; a header found
    beside the source is named from TESTS_DIR, as the unit sees it."""
    includes, depth = [], 0
    beside = os.path.dirname(path)
    for line in text.splitlines():
        if CONDITIONAL.match(line):
            depth += 1
        elif END_CONDITIONAL.match(line):
            depth -= 1
        elif depth == 0 and INCLUDE.match(line):
            quoted = QUOTED_INCLUDE.match(line)
            if quoted and os.path.isfile(os.path.join(tests_dir, beside, quoted.group(1))):
                line = f'#include "{os.path.join(beside, quoted.group(1))}"'
            includes.append(line.strip())
    return includes


def reads_x11(tests_dir, path, text, seen):
    """Whether the text includes X11's headers, itself or through a header
    of TESTS_DIR (found beside it or from TESTS_DIR)."""
    if X11_INCLUDE.search(text):
        return True
    for line in text.splitlines():
        quoted = QUOTED_INCLUDE.match(line)
        places = [os.path.join(os.path.dirname(path), quoted.group(1)), quoted.group(1)] if quoted else []
        header = next((os.path.normpath(p) for p in places if os.path.isfile(os.path.join(tests_dir, p))), None)
        if header and header not in seen:
            seen.add(header)
            with open(os.path.join(tests_dir, header), encoding='utf-8') as f:
                if reads_x11(tests_dir, header, f.read(), seen):
                    return True
    return False


class Source:
    def __init__(self, tests_dir, path):
        with open(os.path.join(tests_dir, path), encoding='utf-8') as f:
            text = f.read()
        code = without_comments_and_literals(text)
        self.path = path
        self.x11 = reads_x11(tests_dir, path, text, set())
        self.macros = set(DEFINE.findall(code))
        self.words = set(IDENTIFIER.findall(code))
        self.includes = unconditional_includes(tests_dir, path, text)
        self.namespace = 'unit_source_' + re.sub(r'\W', '_', os.path.splitext(path)[0])
        self.opened = sorted(set(NAMED_NAMESPACE.findall(code)))


class Unit:
    def __init__(self, x11, x11_alone=False):
        self.x11 = x11
        self.size = 1 if x11 and x11_alone else UNIT_SIZE
        self.sources = []

    def takes(self, source):
        if self.x11 != source.x11 or len(self.sources) >= self.size:
            return False
        return not any(source.macros & other.words or other.macros & source.words for other in self.sources)

    def text(self, target):
        lines = [f'// The test sources of one unit of {target}, each in a namespace of its own.\n']
        hoisted = []
        for source in self.sources:
            hoisted += [line for line in source.includes if line not in hoisted]
        lines += [line + '\n' for line in hoisted]
        for source in self.sources:
            # A namespace the source opens that its headers also declare (its
            # fixtures') stays in reach from the source's own copy of it.
            lines += [f'namespace {name} {{}}\n' for name in source.opened]
            lines.append(f'namespace {source.namespace} {{\n')
            lines += [f'using namespace ::{name};\n' for name in source.opened]
            lines.append(f'#include "{source.path}"\n}}  // namespace {source.namespace}\n')
        return ''.join(lines)


def pack(tests_dir, paths, x11_alone=False):
    units = []
    for path in paths:
        source = Source(tests_dir, path)
        unit = next((u for u in units if u.takes(source)), None)
        if unit is None:
            unit = Unit(source.x11, x11_alone)
            units.append(unit)
        unit.sources.append(source)
    return units


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def write_units(out_dir, target, texts):
    """Writes OUT_DIR/<target>_<n>.cpp for each text, removes the target's
    units left from an earlier packing and returns the paths."""
    written = []
    for n, text in enumerate(texts, 1):
        path = os.path.join(out_dir, f'{target}_{n}.cpp')
        write_if_changed(path, text)
        written.append(path)
    stale = re.compile(re.escape(target) + r'_\d+\.cpp$')
    for name in os.listdir(out_dir):
        path = os.path.join(out_dir, name)
        if stale.match(name) and path not in written:
            os.remove(path)
    return written


def pack_program(tests_dir, out_dir, target, paths, x11_alone=False):
    """Writes the program's units and returns their paths."""
    return write_units(out_dir, target, [unit.text(target) for unit in pack(tests_dir, paths, x11_alone)])


def main(argv):
    x11_alone = argv[1:2] == ['--x11-alone']
    argv = argv[:1] + argv[1 + x11_alone:]
    if len(argv) != 4:
        sys.exit(__doc__)
    tests_dir, out_dir, manifest = argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    with open(manifest, encoding='utf-8') as f:
        for line in f.read().splitlines():
            target, *paths = line.split()
            for path in pack_program(tests_dir, out_dir, target, paths, x11_alone):
                print(target, path)


if __name__ == '__main__':
    main(sys.argv)
