"""The folders of src/ include one way, from the module entry down to the
ground utilities: a file may include its own folder and the folders below
it, never one above. The rule holds at two levels: between the top-level
folders of src/, and between the subfolders of a folder that is split into
layers of its own (rewrite/). Reads the sources only; no build needed."""

import re
from pathlib import Path

import pytest

SRC = Path(__file__).resolve().parents[2] / "src"

# Top to bottom. A new folder takes its place here before anything includes it.
ORDER = ["python", "api", "rewrite", "layout", "translate", "geometry", "translator", "segment", "content", "font",
         "pdf", "base"]
# Folders made of layers of their own, each subfolder ranked top to bottom.
# A file lying directly in such a folder has no place.
SUBORDER = {"rewrite": ["driver", "output", "placement", "structure"]}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".inc"}


def folder_key(parts):
    """(top-level folder, subfolder or None) of a path given by its components
    relative to src. Only a split folder has subfolders; a file lying directly
    in one keys with the subfolder "" (no place in its order)."""
    top = parts[0]
    if top not in SUBORDER:
        return (top, None)
    return (top, parts[1] if len(parts) > 2 else "")


def includes_by_folder(src):
    """(folder key, file, included folder key) for every quoted include under src."""
    edges = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        folder = folder_key(path.relative_to(src).parts)
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            included = folder_key(target.split("/")) if "/" in target else folder
            edges.append((folder, path.relative_to(src).as_posix(), included))
    return edges


def source_folders(src):
    """Every folder key of src that holds sources."""
    return {folder_key(path.relative_to(src).parts) for path in src.rglob("*")
            if path.suffix in SOURCE_SUFFIXES and path.is_file()}


def has_place(key):
    top, sub = key
    if top not in ORDER:
        return False
    return sub is None or sub in SUBORDER[top]


def is_upward(folder, included):
    """True when `folder` includes a folder above it, at either level."""
    if not (has_place(folder) and has_place(included)):
        return False
    (top, sub), (inc_top, inc_sub) = folder, included
    if top != inc_top:
        return ORDER.index(inc_top) < ORDER.index(top)
    if sub is None:
        return False
    return SUBORDER[top].index(inc_sub) < SUBORDER[top].index(sub)


def upward_includes(edges):
    def name(key):
        return key[0] if key[1] is None else f"{key[0]}/{key[1]}"
    return [f"{file} includes {name(included)}/ (above {name(folder)}/)"
            for folder, file, included in edges if is_upward(folder, included)]


def test_every_folder_has_a_place_in_the_order():
    tops = {p.name for p in SRC.iterdir() if p.is_dir()}
    assert tops, f"no sources under {SRC}"
    assert sorted(tops - set(ORDER)) == []
    subs = {(top, p.name) for top in SUBORDER for p in (SRC / top).iterdir() if p.is_dir()}
    assert sorted(key for key in subs | source_folders(SRC) if not has_place(key)) == []
    included = {inc for _, _, inc in includes_by_folder(SRC)}
    assert sorted(key for key in included if not has_place(key)) == []


def test_no_folder_includes_a_higher_one():
    edges = includes_by_folder(SRC)
    assert len(edges) > 100  # the scan found the includes
    assert upward_includes(edges) == []


@pytest.mark.parametrize("folder, content, upward", [
    ("pdf", '#include "pdf/object.h"\n#include "base/utf8.h"\n', False),
    ("font", '#include "content/records.h"\n', True),
    ("base", '  #  include "api/options.h"\n', True),
    ("content", '#include "interpreter.h"\n', False),  # its own folder
    # Top level: geometry lies below translate, and rewrite above both.
    ("translate", '#include "geometry/rewrite_lines.h"\n', False),
    ("geometry", '#include "translate/proper_names.h"\n', True),
    ("geometry", '#include "rewrite/structure/blocks.h"\n', True),
    ("layout", '#include "rewrite/placement/fitting.h"\n', True),
    ("geometry", '#include "rewrite_lines.h"\n', False),  # its own folder
    # Second level: the layers of rewrite/ among themselves.
    ("rewrite/structure", '#include "translate/proper_names.h"\n', False),
    ("rewrite/structure", '#include "geometry/rewrite_lines.h"\n', False),
    ("rewrite/output", '#include "rewrite/structure/blocks.h"\n', False),
    ("rewrite/placement", '#include "rewrite/output/driver.h"\n', True),
    ("rewrite/structure", '#include "rewrite/placement/fitting.h"\n', True),
    ("rewrite/placement", '#include "text_run.h"\n', False),  # its own subfolder
])
def test_the_check_sees_an_upward_include(tmp_path, folder, content, upward):
    (tmp_path / folder).mkdir(parents=True)
    (tmp_path / folder / "unit.cpp").write_text(content)
    assert bool(upward_includes(includes_by_folder(tmp_path))) == upward


@pytest.mark.parametrize("path, key, placed", [
    ("segment/glyph_order.h", ("segment", None), True),
    ("geometry/rewrite_lines.h", ("geometry", None), True),
    ("rewrite/output/deep/unit.cpp", ("rewrite", "output"), True),
    ("rewrite/stray.h", ("rewrite", ""), False),  # directly in a split folder
    ("rewrite/other/unit.h", ("rewrite", "other"), False),  # a layer not in the order
    ("newfolder/unit.h", ("newfolder", None), False),
])
def test_folder_keys_and_places(path, key, placed):
    assert folder_key(path.split("/")) == key
    assert has_place(key) == placed
