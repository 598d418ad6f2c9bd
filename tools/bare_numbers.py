#!/usr/bin/env python3
"""Lists the numeric literals of C++ sources that stand outside a named
constant: every number other than 0, 1, 2 and 0.5 (with any suffix) that is
not part of a `constexpr` declaration (one line, or a record's initialiser
spanning several). Hexadecimal literals (character codes, bit masks),
indices alone between brackets (`bbox[3]`, `matrix[5]`) and the text of
comments and strings are not counted.

    python3 tools/bare_numbers.py [--list] PATH...

PATH is a .cpp file or a folder (its .cpp files, recursively). Prints each
file's count, most first, and the total; with --list, each literal with its
line. The heuristic folders (src/segment, src/geometry,
src/rewrite/placement) keep their thresholds in named records, so a new
rule's numbers show up here until they are named."""

import argparse
import pathlib
import re
import sys

NUMBER = re.compile(r"(?<![\w.])(?:\d+\.\d*|\.\d+|\d+)(?:[eE][+-]?\d+)?[fFuUlL]*(?![\w.'])")
ALLOWED = {0.0, 1.0, 2.0, 0.5}


def without_comments_and_strings(src):
    """The source with comments and literal texts blanked, lines kept."""
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * src.count("\n", i, j))
            i = j
            continue
        if src.startswith('R"', i) and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            k = src.find("(", i)
            end = ")" + src[i + 2:k] + '"'
            j = src.find(end, k)
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * src.count("\n", i, j))
            i = j
            continue
        c = src[i]
        # A quote between digits is a digit separator (1'000), not a character.
        separator = c == "'" and 0 < i < n - 1 and src[i - 1].isdigit() and src[i + 1].isdigit()
        if c in "\"'" and not separator:
            j = i + 1
            while j < n and src[j] != c and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def subscript(text, match):
    """Whether the literal is an index alone between brackets (bbox[3],
    matrix[5]): a position in a record, not a threshold."""
    before = text[:match.start()].rstrip()
    after = text[match.end():].lstrip()
    return before.endswith("[") and after.startswith("]") and not before[:-1].rstrip().endswith(("=", "(", ","))


def bare_numbers(path):
    """[(line, literal)] of one file's literals outside named constants."""
    text = without_comments_and_strings(path.read_text(encoding="utf-8"))
    found = []
    depth = 0
    const_depth = None  # the nesting depth at which a constexpr statement began
    last = ""            # the last significant character or word
    line = 1
    for m in re.finditer(r"[A-Za-z_]\w*|" + NUMBER.pattern + r"|\n|\S", text):
        tok = m.group(0)
        if tok == "\n":
            line += 1
            continue
        if tok == "constexpr" and last != "if" and const_depth is None:
            const_depth = depth
        elif tok in "({[":
            if tok == "{" and const_depth == depth and last == ")":
                const_depth = None  # a constexpr function's body: its numbers count
            depth += 1
        elif tok in ")}]":
            depth -= 1
            if const_depth is not None and depth < const_depth:
                const_depth = None
        elif tok == ";" and const_depth == depth:
            const_depth = None
        elif NUMBER.fullmatch(tok) and const_depth is None and not subscript(text, m):
            try:
                value = float(tok.rstrip("fFuUlL"))
            except ValueError:
                value = None
            if value not in ALLOWED:
                found.append((line, tok))
        last = tok
    return found


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args(argv)
    files = []
    for p in map(pathlib.Path, args.paths):
        files += sorted(p.rglob("*.cpp")) if p.is_dir() else [p]
    counts = []
    for f in files:
        found = bare_numbers(f)
        if found:
            counts.append((len(found), f, found))
    for n, f, found in sorted(counts, key=lambda c: (-c[0], str(c[1]))):
        print(f"{n:5d} {f}")
        if args.list:
            for line, tok in found:
                print(f"        {line}: {tok}")
    print(f"{sum(c[0] for c in counts):5d} in all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
