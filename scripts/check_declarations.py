#!/usr/bin/env python3
"""Checks that everything under src/ is declared once.

Fails when a GUID or an error code is defined under two names (the second should be an alias of
the first), when one stands as a bare literal outside its definition, when two interfaces have one
name, or when an interface derives from another without `Extends<>`.

Usage: check_declarations.py [FOLDER]
"""
import re
import sys
from collections import defaultdict
from dataclasses import dataclass
from pathlib import Path

GUID_TAIL = re.compile(r"-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")
NULL_GUID = "00000000-0000-0000-0000-000000000000"
GUID_DEFINITION = re.compile(r'\bGUID\s+(\w+)(?:\[\d*\])?\s*=[^;=()]*\Z')
CODE = re.compile(r"0[xX]800[0-9A-Fa-f]{5}(?![0-9A-Fa-f])")
CODE_DEFINITION = re.compile(r"\bHRESULT\s+(\w+)\s*=\s*AsResult\(\Z")
INTERFACE = re.compile(r"^struct (I[A-Z]\w*)\s*:\s*(?:public\s+)?([^{;]+?)\s*\{", re.MULTILINE)
# A list of codes, most of which nothing here returns and which therefore have no name.
UNNAMED_CODES = "dynamic_texts.h"


@dataclass
class Literal:
    place: str
    name: str | None  # None for a bare literal
    may_be_bare: bool = False


class Source:
    def __init__(self, path, root):
        self.path = path.relative_to(root.parent)
        self.text = path.read_text(encoding="utf-8")

    def place(self, at):
        line = self.text.count("\n", 0, at) + 1
        return f"{self.path}:{line}"

    def in_comment(self, at):
        line = self.text[self.text.rfind("\n", 0, at) + 1 : at]
        return "//" in re.sub(r'"[^"]*"', "", line).partition('"')[0]

    def defined_name(self, definition, at):
        """The name of the constant whose definition runs up to `at`, if there is one."""
        found = definition.search(self.text, max(0, at - 400), at)
        if not found:
            return None
        indented = self.text[self.text.rfind("\n", 0, found.start()) + 1] == " "
        owners = re.findall(r"^(?:struct|class) (\w+)[^;{]*\{", self.text[:at], re.MULTILINE)
        return f"{owners[-1]}::{found[1]}" if indented and owners else found[1]

    def guids(self):
        for tail in GUID_TAIL.finditer(self.text):
            at = tail.start() - 8
            value = self.text[at : tail.end()].upper()
            if value != NULL_GUID and not self.in_comment(at):
                name = self.defined_name(GUID_DEFINITION, at)
                yield f"{{{value}}}", Literal(self.place(at), name)

    def codes(self):
        for code in CODE.finditer(self.text):
            at, value = code.start(), int(code[0], 16)
            if self.in_comment(at):
                continue
            name = self.defined_name(CODE_DEFINITION, at)
            is_code = name or value >> 16 == 0x8004 or self.text.endswith("AsResult(", 0, at)
            may_be_bare = not is_code or self.path.name == UNNAMED_CODES
            yield f"0x{value:08X}", Literal(self.place(at), name, may_be_bare)

    def interfaces(self):
        for found in INTERFACE.finditer(self.text):
            yield found[1], found[2], self.place(found.start())


def literal_faults(value, literals):
    first = next((literal for literal in literals if literal.name), None)
    for literal in literals:
        if literal is first:
            continue
        if literal.name:
            yield (f"{literal.place}: {literal.name} repeats {value}, which is {first.name} "
                   f"({first.place}); use that, or make this an alias of it")
        elif first:
            yield f"{literal.place}: write {first.name} ({first.place}) in place of {value}"
        elif not literal.may_be_bare:
            yield f"{literal.place}: {value} has no name; define it once, as a named constant"


def interface_faults(sources):
    places = {}
    for source in sources:
        for name, base, place in source.interfaces():
            if name in places:
                yield f"{place}: {name} is already declared at {places[name]}; include that header"
            places.setdefault(name, place)
            if base != "IUnknown" and re.match(r"I[A-Z]", base):
                yield f"{place}: {name} must derive from IUnknown or from Extends<{base}>"


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent.parent / "src"
    root = folder.resolve()
    paths = sorted(path for path in root.rglob("*") if path.suffix in (".h", ".cpp", ".inc"))
    # Of two definitions, the one in platform/ or model/ is the one to keep.
    paths.sort(key=lambda path: ("platform" not in path.parts, "model" not in path.parts))
    sources = [Source(path, root) for path in paths]

    literals = defaultdict(list)
    for source in sources:
        for value, literal in (*source.guids(), *source.codes()):
            literals[value].append(literal)

    faults = [fault for value, found in literals.items() for fault in literal_faults(value, found)]
    faults += interface_faults(sources)
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
