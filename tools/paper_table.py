#!/usr/bin/env python3
"""What a save leaves in English and how it sets the rest, one row a paper:
each paper is saved in replace mode against the tests' stand-in service, as
save_overlaps saves them (saved_papers.Saver), and the output is read back
with pdfminer.six and pypdf, independent readers.

  kept      letters of the input that stay English in the output: glyphs
            holding an ASCII letter (a glyph counts once, as the module's
            coverage counts them)
  reasons   the kept letters by the reason the module gives, most first
  <0.8      the share of characters drawn in our CJK fonts (ZVKCJK) whose
            size is below 0.8 of their page's body size: the most common
            size of the input's characters on that page (to 0.1 pt), or of
            the whole input on a page without text. The stand-in answers
            with about one ideograph per two characters of the source,
            longer than a translator's Chinese, so more text shrinks than
            with real answers; the share compares builds, it does not
            forecast a translator's pages
  links     Link annotations of the input / of the output / input links
            that have an output link on the same page with the same target
            (the same web address or destination; a link follows its text,
            so where it lies is not compared)
  english   what /work/shared/tools/body-english.py gives the pair: the share
            of the input body's English words that the output's body still
            shows
  shrunk    translated paragraphs set below 0.8 of their own source size
            (the median size of their source characters) that had room
            under them to be set at 0.8 or more, and the characters of ours
            they draw: room is the empty stretch of their column under each
            of their placed parts (a paragraph that runs on in the next
            column or page has a part there) down to the next character,
            rule or drawn path, and at most to the lowest text of the input
            in that column. A paragraph's placed lines are the lines of ours that
            stand on its source lines (one size of them) and those of that
            size that follow straight under them; it had room when its
            parts' rooms hold, in whole lines at its pitch, the lines its
            text would take more at 0.8 (one at least), each placed line
            keeping its width

The reasons come from what the module says. translate, with the same
options and the same answers, names the reason of each glyph it keeps before
placing (code, formula, table, references, ...); the coverage warning of
save counts, by reason, the glyphs that leave prose in English, whichever
step kept them (placing's overflow, tight, no room between the lines, ...,
and "kept": a glyph of a written paragraph left as it was). A glyph sent for
translation whose drawing still stands at its place in the output (a
character of a source font within 0.5 pt of its origin) but that the warning
does not name was kept in placing for a reason that is not prose (a formula
block, a page number, a web address, a name, a translation equal to its
source): those show as "unnamed" (below zero when the warning names more
glyphs than the output still draws in place). Glyphs that save leaves
unresolved are printed under their paper.

With --build DIR the reasons are the ones the glyphs end with after the whole
save: the build's place_corpus tool runs the same save against the same
service and counts the kept glyphs that hold a letter by their final keep
reason, so a name, an address or a translation equal to its source is
counted under its own reason ("name", "url", "unchanged"), not as "unnamed".

    python3 tools/paper_table.py [FILE.pdf ...]   (default: every paper)
    python3 tools/paper_table.py --keep DIR --json rows.json --where 5
    python3 tools/paper_table.py --build build/tests [FILE.pdf ...]
    python3 tools/paper_table.py --markdown BEFORE.json AFTER.json

--keep DIR keeps the outputs; --json FILE writes the rows for --markdown,
which prints two runs side by side without saving anything; --where N lists
under each paper the N pages with the most characters below 0.8, the
first N shrunk paragraphs with room (page, sizes, room and need), the first
N pages whose links differ from the input's (lost, or more to one target:
a link over words that wrap in the translation takes one piece a line) and
the pages where glyphs that translate kept are not drawn at their place.
The module used is the one `python3` imports (put a build first on
PYTHONPATH). A by-hand check, not a test."""

import json
import math
import re
import statistics
import subprocess
import sys
import tempfile
import warnings
from collections import Counter, defaultdict
from pathlib import Path

from pypdf import PdfReader

from saved_papers import CORPUS, OPTIONS, Saver, chars_by_page, is_ours
from structure_checks import group_lines, read_pages, rules_of, x_shared

BODY_ENGLISH = CORPUS.parent / "tools" / "body-english.py"
SMALL = 0.8          # of the page's body size
NEAR = 0.5           # pt: a glyph's origin against pdfminer's
SHOWN_REASONS = 4    # in a row of the table; the rest count as "more"

# Glyph states of translate that were sent for translation and not yet
# placed: their drawing is gone unless placing kept them.
UNPLACED = {"translated_pending_rewrite", "pending"}


def has_letter(text):
    return any("A" <= c <= "Z" or "a" <= c <= "z" for c in text)


def page_view(page):
    """The map from the module's coordinates of a page (user space) to
    pdfminer's, which turns the page by its Rotate and puts the media box's
    corner at the origin."""
    x0, y0, x1, y1 = page["media_box"]
    turn = page["rotate"] % 360
    if turn == 90:
        return lambda x, y: (y - y0, x1 - x)
    if turn == 180:
        return lambda x, y: (x1 - x, y1 - y)
    if turn == 270:
        return lambda x, y: (y1 - y, x - x0)
    return lambda x, y: (x - x0, y - y0)


def letter_glyphs(document):
    """The glyphs of the translate JSON that hold a letter, as (page, x, y,
    state, reason), their origins where pdfminer puts them."""
    views = {page["index"]: page_view(page) for page in document["pages"]}
    found = []
    for g in document["glyphs"]:
        if has_letter(g["unicode"]):
            d = g["disposition"]
            x, y = views[g["page_index"]](g["matrix"][4], g["matrix"][5])
            found.append((g["page_index"], x, y, d["state"], d.get("reason")))
    return found


WARNED_REASONS = re.compile(r'"([^"]*)" (\d+)')
UNRESOLVED = re.compile(r"coverage incomplete: (\d+) glyphs unresolved, (\d+) left in an English body paragraph")


def warned_reasons(messages):
    """The coverage warning's glyphs by reason, and the glyphs it counts as
    unresolved beyond those left in English."""
    reasons, unresolved = Counter(), 0
    for message in messages:
        counts = UNRESOLVED.search(message)
        if not counts:
            continue
        unresolved += int(counts.group(1)) - int(counts.group(2))
        listed = re.search(r"\(by keep reason: (.*?)\);", message)
        for reason, count in WARNED_REASONS.findall(listed.group(1) if listed else ""):
            reasons[reason] += int(count)
    return reasons, unresolved


def drawn_at(output_pages):
    """A test of whether a source font draws a character at (page, x, y)."""
    cells = defaultdict(list)
    for page, (_, chars) in enumerate(output_pages):
        for c in chars:
            if not is_ours(c):
                cells[(page, round(c.matrix[4]), round(c.matrix[5]))].append((c.matrix[4], c.matrix[5]))

    def test(page, x, y):
        return any(abs(cx - x) <= NEAR and abs(cy - y) <= NEAR
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                   for cx, cy in cells.get((page, round(x) + dx, round(y) + dy), ()))
    return test


def kept_letters(glyphs, warned, output_pages):
    """{reason: letters} of the letters that stay English, and the pages of
    glyphs translate kept that the output no longer draws at their place."""
    drawn = drawn_at(output_pages)
    before_placing, unplaced_kept, moved = Counter(), 0, Counter()
    for page, x, y, state, reason in glyphs:
        if state == "kept_original":
            before_placing[reason] += 1
            if not drawn(page, x, y):
                moved[page + 1] += 1
        elif state in UNPLACED and drawn(page, x, y):
            unplaced_kept += 1
    reasons = Counter({r: n for r, n in before_placing.items() if r not in warned})
    reasons.update(warned)
    # The warning counts the glyphs translate kept for its reasons too.
    placed_named = sum(n - before_placing.get(r, 0) for r, n in warned.items())
    if unplaced_kept - placed_named:
        reasons["unnamed"] = unplaced_kept - placed_named
    return reasons, moved


def char_size(char):
    """The character's size as the page shows it. pdfminer's size is the
    height of its box, which for a line set sideways (a running head up the
    edge of a turned page) is the character's advance instead."""
    _, _, c, d = char.matrix[:4]
    return char.width if abs(c) > abs(d) else char.height


def size_mode(chars):
    """The most common size, found in bins of 0.1 pt and given as the median
    of that bin's own sizes: a body set at 9.96 pt is 9.96, not 10.0, or text
    set at exactly 0.8 of it would count as smaller."""
    exact = [char_size(c) for c in chars if c.get_text().strip()]
    sizes = Counter(round(s, 1) for s in exact)
    if not sizes:
        return None
    mode = sizes.most_common(1)[0][0]
    inside = sorted(s for s in exact if round(s, 1) == mode)
    return inside[len(inside) // 2]


def small_sizes(source_pages, output_pages):
    """[(page, ours below 0.8 of the body size, ours, body size, smallest)]"""
    whole = size_mode([c for _, chars in source_pages for c in chars]) or 10.0
    pages = []
    for page, ((_, src), (_, out)) in enumerate(zip(source_pages, output_pages), start=1):
        body = size_mode(src) or whole
        ours = [char_size(c) for c in out if is_ours(c) and c.get_text().strip()]
        small = sum(1 for s in ours if s < SMALL * body - 1e-3)
        pages.append((page, small, len(ours), body, min(ours, default=None)))
    return pages


def is_ideograph(c):
    return "\u3400" <= c <= "\u9fff" or "\uf900" <= c <= "\ufaff"


def source_chars_of(document, source_pages):
    """{glyph id: pdfminer's character of the input at that glyph's origin}"""
    views = {page["index"]: page_view(page) for page in document["pages"]}
    cells = defaultdict(list)
    for page, (_, chars) in enumerate(source_pages):
        for c in chars:
            if c.get_text().strip():
                cells[(page, round(c.matrix[4]), round(c.matrix[5]))].append(c)
    found = {}
    for g in document["glyphs"]:
        x, y = views[g["page_index"]](g["matrix"][4], g["matrix"][5])
        page = g["page_index"]
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                for c in cells.get((page, round(x) + dx, round(y) + dy), ()):
                    if abs(c.matrix[4] - x) <= NEAR and abs(c.matrix[5] - y) <= NEAR and c.get_text() == g["unicode"]:
                        found[g["id"]] = c
    return found


def source_parts(chars):
    """A paragraph's source characters as [(page, x0, y0, x1, y1)] parts: its
    lines on one page whose widths overlap (a paragraph that runs on in the
    next column or page has a part there)."""
    parts = []
    by_page = defaultdict(list)
    for page, c in chars:
        by_page[page].append(c)
    for page in sorted(by_page):
        boxes = []
        for line in group_lines(by_page[page]):
            box = [line["x0"], line["y0"], line["x1"], line["y1"]]
            for b in boxes:
                if min(b[2], box[2]) > max(b[0], box[0]):
                    b[:] = [min(b[0], box[0]), min(b[1], box[1]), max(b[2], box[2]), max(b[3], box[3])]
                    break
            else:
                boxes.append(box)
        parts += [(page, *b) for b in sorted(boxes, key=lambda b: (b[0], -b[3]))]
    return parts


def placed_part(part, ours):
    """The placed lines of one part: those of one size (the most common among
    them) standing on its source box, and the lines of that size that follow
    straight under them in the same column."""
    _, x0, y0, x1, y1 = part
    box = (x0, y0, x1, y1)
    on = [line for line in ours if x_shared((line["x0"], line["y0"], line["x1"], line["y1"]), box) > 0.3
          and y0 - 0.5 <= line["baseline"] <= y1]
    if not on:
        return []
    sizes = Counter()
    for line in on:
        sizes[round(line["size"], 1)] += len(line["chars"])
    size = sizes.most_common(1)[0][0]
    lines = sorted((line for line in on if round(line["size"], 1) == size), key=lambda l: -l["baseline"])
    below = sorted((line for line in ours if round(line["size"], 1) == size and line["baseline"] < y0 - 0.5),
                   key=lambda l: -l["baseline"])
    for line in below:
        last = lines[-1]
        if last["baseline"] - line["baseline"] > 2.5 * size:
            break
        if x_shared((line["x0"], 0, line["x1"], 1), (last["x0"], 0, last["x1"], 1)) > 0.3:
            lines.append(line)
    return lines


TEXT_LINE = 10  # characters: a shorter line at the foot (a folio) ends no text area


def text_bottoms(source_pages):
    """Per page, the input's lines of text (no folio, no short label) as
    (x0, x1, bottom)."""
    return [[(l["x0"], l["x1"], l["y0"]) for l in group_lines([c for c in chars if c.get_text().strip()])
             if len(l["chars"]) >= TEXT_LINE] for _, chars in source_pages]


def room_under(lines, chars, paths, text_lines):
    """The empty height under placed lines in their column, down to the next
    character, rule or drawn path that reaches into their width, and at most
    to the lowest line of text of the input in that column (of the page where
    the column has none)."""
    x0 = min(l["x0"] for l in lines)
    x1 = max(l["x1"] for l in lines)
    column = [b for a, z, b in text_lines if a < x1 and z > x0] or [b for _, _, b in text_lines]
    text_bottom = min(column, default=lines[-1]["baseline"])
    size = lines[-1]["size"]
    bottom = lines[-1]["baseline"] - 0.2 * size
    own = {id(c) for l in lines for c in l["chars"]}
    limit = None
    for c in chars:
        if id(c) in own or not (c.x0 < x1 and c.x1 > x0) or c.y1 > bottom + 0.5:
            continue
        limit = c.y1 if limit is None else max(limit, c.y1)
    for b in rules_of(paths) + [(p.x0, p.y0, p.x1, p.y1) for p in paths]:
        if not (b[0] < x1 and b[2] > x0):
            continue
        # a drawn area around the lines (a box, a shaded panel) ends at its
        # bottom edge
        edge = b[3] if b[3] <= bottom + 0.5 else b[1] if b[1] < bottom else None
        if edge is not None:
            limit = edge if limit is None else max(limit, edge)
    # Under the column's lowest text lies the margin, whatever is drawn there.
    limit = text_bottom if limit is None else max(limit, text_bottom)
    return max(bottom - limit - 0.2 * size, 0.0)


def needed_lines(parts, source_size):
    """(lines, pitch): the lines the parts' text would need under them at 0.8
    of `source_size`, one at least, and the pitch they are set at (the parts'
    own, as lines run on under a part at its source's). Each placed line
    keeps its width (the last one of a part may fill its part's widest), the
    text's width grows with the size, and what is left over wraps at the last
    part's widest."""
    lines = [l for part in parts for l in part]
    size = statistics.median(l["size"] for l in lines)
    target = SMALL * source_size
    steps = [a["baseline"] - b["baseline"] for part in parts for a, b in zip(part, part[1:])]
    pitch = statistics.median(steps) if steps else 1.2 * target
    widths = [[l["x1"] - l["x0"] for l in part] for part in parts]
    room = sum(sum(w[:-1]) + max(w) for w in widths)
    left = sum(map(sum, widths)) * target / size - room
    return max(1, math.ceil(left / max(widths[-1]) - 1e-6)), pitch


def shrunk_paragraphs(document, source_pages, output_pages):
    """[(page, characters, placed size, source size, room, needed)] of the
    translated paragraphs set below 0.8 of their own source size with room
    under them to be set at 0.8 or more."""
    source = source_chars_of(document, source_pages)
    glyph_pages = {g["id"]: g["page_index"] for g in document["glyphs"]}
    text_lines = text_bottoms(source_pages)
    ours = [group_lines([c for c in chars if is_ours(c)]) for chars, _ in output_pages]
    found = []
    for unit in document["translations"]:
        if unit["translated"] == unit["source"] or not any(is_ideograph(c) for c in unit["translated"]):
            continue
        chars = [(glyph_pages[i], source[i]) for i in unit["glyph_ids"] if i in source]
        if len(chars) < 4:
            continue
        source_size = statistics.median(char_size(c) for _, c in chars)
        parts = []
        for part in source_parts(chars):
            page = part[0]
            if page < len(ours):
                lines = placed_part(part, ours[page])
                if lines:
                    parts.append((page, lines))
        if not parts:
            continue
        placed = [c for _, lines in parts for l in lines for c in l["chars"]]
        size = statistics.median(char_size(c) for c in placed)
        if not size < SMALL * source_size - 1e-3:
            continue
        rooms = [room_under(lines, output_pages[page][0], output_pages[page][1], text_lines[page])
                 for page, lines in parts]
        count, pitch = needed_lines([lines for _, lines in parts], source_size)
        # Lines run on under a part whole: each part's room counts in lines.
        if sum(math.floor(room / pitch + 1e-6) for room in rooms) >= count:
            found.append((parts[0][0] + 1, len(placed), size, source_size, sum(rooms), count * pitch))
    return found


def destination_key(dest, page_numbers):
    dest = dest.get_object() if hasattr(dest, "get_object") else dest
    if isinstance(dest, list) and dest:
        first = dest[0]
        page = page_numbers.get(first.idnum) if hasattr(first, "idnum") else first
        view = tuple(round(float(v), 1) if isinstance(v, (int, float)) else str(v) for v in dest[1:])
        return ("page", page, view)
    return ("named", str(dest))


def link_key(annotation, page_numbers):
    """What a Link annotation leads to."""
    if "/Dest" in annotation:
        return destination_key(annotation["/Dest"], page_numbers)
    action = annotation.get("/A")
    action = action.get_object() if action is not None else None
    if action is None:
        return ("none",)
    kind = str(action.get("/S"))
    if kind == "/URI":
        return ("uri", str(action.get("/URI")))
    if kind == "/GoTo":
        return destination_key(action.get("/D"), page_numbers)
    return (kind, str(action.get("/F")), str(action.get("/D")))


def links_by_page(path):
    """[Counter of link keys] per page."""
    reader = PdfReader(str(path))
    page_numbers = {p.indirect_reference.idnum: n for n, p in enumerate(reader.pages)}
    pages = []
    for page in reader.pages:
        annotations = page.get("/Annots")
        annotations = annotations.get_object() if annotations is not None else []
        keys = Counter()
        for a in annotations:
            a = a.get_object()
            if a.get("/Subtype") == "/Link":
                keys[link_key(a, page_numbers)] += 1
        pages.append(keys)
    return pages


def body_english(source, output):
    """(English words of the output's body, of the input's)"""
    run = subprocess.run([sys.executable, str(BODY_ENGLISH), str(source), str(output)],
                         capture_output=True, text=True, check=True)
    found = re.search(r"English words\s+(\d+) of\s+(\d+)", run.stdout)
    return int(found.group(1)), int(found.group(2))


def final_reasons(build, path):
    """{reason: letters} of the glyphs kept after the whole save, as the
    build's place_corpus tool counts them (saving against the service the
    environment names, with the tools' options)."""
    with tempfile.TemporaryDirectory(prefix="zvk-reasons-") as out:
        run = subprocess.run([str(build / "place_corpus"), out, "--options", OPTIONS, str(path)],
                             capture_output=True, text=True, check=True)
    row = json.loads(run.stdout.splitlines()[-1])
    if "error" in row:
        raise RuntimeError(f"{path.name}: {row['error']}")
    return Counter(row["letters"])


def measure(saver, path, build=None):
    document = saver.translate(path)
    glyphs = letter_glyphs(document)
    output = saver.output(path)
    warned, unresolved = warned_reasons(saver.warnings)
    source_pages, output_pages = chars_by_page(path), chars_by_page(output)
    reasons, moved = kept_letters(glyphs, warned, output_pages)
    if build is not None:
        reasons = final_reasons(build, path)
    sizes = small_sizes(source_pages, output_pages)
    shrunk = shrunk_paragraphs(document, source_pages, read_pages(output))
    links_in, links_out = links_by_page(path), links_by_page(output)
    # (page, input links without an output link, output links beyond the input's to the same target)
    changed = [(n, sum((i - o).values()), sum((o - i).values()))
               for n, (i, o) in enumerate(zip(links_in, links_out), start=1)]
    english = body_english(path, output)
    return {
        "paper": path.name,
        "reasons": dict(reasons.most_common()),
        "kept": sum(reasons.values()),
        "small": sum(p[1] for p in sizes),
        "placed": sum(p[2] for p in sizes),
        "small_pages": [p for p in sizes if p[1]],
        "links_in": sum(sum(c.values()) for c in links_in),
        "links_out": sum(sum(c.values()) for c in links_out),
        "links_kept": sum(sum((i & o).values()) for i, o in zip(links_in, links_out)),
        "links_changed_pages": [p for p in changed if p[1] or p[2]],
        "english": english,
        "unresolved": unresolved,
        "moved": dict(sorted(moved.items())),
        "shrunk": [len(shrunk), sum(p[1] for p in shrunk)],
        "shrunk_list": shrunk,
    }


def share(part, whole):
    return part / whole if whole else 0.0


def reason_text(reasons, shown=SHOWN_REASONS):
    if not reasons:
        return "none"
    ordered = sorted(reasons.items(), key=lambda e: -e[1])
    text = ", ".join(f"{r} {n}" for r, n in ordered[:shown])
    rest = sum(n for _, n in ordered[shown:])
    return text + (f", more {rest}" if rest else "")


HEAD = (f"{'paper':44} {'kept':>6} {'<0.8':>6} {'of placed':>10} {'links in/out/kept':>17} {'english':>7}"
        f" {'shrunk':>10}  reasons")


def row_text(name, kept, small, placed, links, english, shrunk, reasons):
    links_text = "/".join(str(n) for n in links)
    shrunk_text = "/".join(str(n) for n in shrunk)
    return (f"{name[:44]:44} {kept:6} {share(small, placed):6.1%} {placed:10} {links_text:>17} {english:7.3f}"
            f" {shrunk_text:>10}  {reasons}")


def print_row(row):
    print(row_text(row["paper"], row["kept"], row["small"], row["placed"],
                   (row["links_in"], row["links_out"], row["links_kept"]),
                   share(*row["english"]), row["shrunk"], reason_text(row["reasons"])), flush=True)


def print_details(row, where):
    if row["unresolved"]:
        print(f"    unresolved after save: {row['unresolved']} glyphs")
    for page, small, placed, body, smallest in sorted(row["small_pages"], key=lambda p: -p[1])[:where]:
        print(f"    page {page}: {small} of {placed} below {SMALL} of body {body:.2f} (smallest {smallest:.1f})")
    for page, chars, size, source, room, need in row["shrunk_list"][:where]:
        print(f"    page {page}: a paragraph of {chars} characters set at {size:.1f} of its {source:.1f},"
              f" room {room:.1f} under it, {need:.1f} needed at {SMALL}")
    for page, lost, more in row["links_changed_pages"][:where]:
        print(f"    page {page}: links lost {lost}, more than the input's {more}")
    moved = sorted(row["moved"].items(), key=lambda e: -e[1])[:where]
    if moved:
        print("    kept by translate, not drawn at their place: "
              + ", ".join(f"page {p} {n}" for p, n in moved))


def print_summary(rows):
    if not rows:
        return
    reasons = Counter()
    for row in rows:
        reasons.update(row["reasons"])
    words = [sum(r["english"][0] for r in rows), sum(r["english"][1] for r in rows)]
    print(row_text("total", sum(r["kept"] for r in rows), sum(r["small"] for r in rows),
                   sum(r["placed"] for r in rows),
                   tuple(sum(r[k] for r in rows) for k in ("links_in", "links_out", "links_kept")),
                   share(*words), [sum(r["shrunk"][k] for r in rows) for k in (0, 1)], reason_text(reasons, 6)))
    print(f"{'median':44} {statistics.median(r['kept'] for r in rows):6g}"
          f" {statistics.median(share(r['small'], r['placed']) for r in rows):6.1%} {'':10} {'':17}"
          f" {statistics.median(share(*r['english']) for r in rows):7.3f}")


def markdown(before_path, after_path):
    """Two runs' rows side by side, as a Markdown table."""
    before = {r["paper"]: r for r in json.loads(Path(before_path).read_text())}
    after = {r["paper"]: r for r in json.loads(Path(after_path).read_text())}

    def cell(rows, paper, text):
        return text(rows[paper]) if paper in rows else "n/a"

    def line(paper, kept, small, source, links, english, shrunk=("", "")):
        links_text = f"{source} / {links[0]} -> {links[1]}" if links else ""
        print(f"| {paper} | {kept[0]} -> {kept[1]} | {small[0]} -> {small[1]} | {links_text}"
              f" | {english[0]} -> {english[1]} | {shrunk[0]} -> {shrunk[1]} |")

    def shrunk_text(rows):
        # rows of runs made before the column was measured have none
        counted = [r["shrunk"] for r in rows if "shrunk" in r]
        return f"{sum(n for n, _ in counted)}/{sum(c for _, c in counted)}" if counted else "n/a"

    print("| paper | letters kept per reason before -> after | below 0.8 before -> after"
          " | links src / kept before -> after | body-english before -> after"
          " | shrunk with room before -> after |")
    print("| --- | --- | --- | --- | --- | --- |")
    papers = sorted(set(before) | set(after))
    for paper in papers:
        line(paper,
             [cell(rows, paper, lambda r: f"{r['kept']} ({reason_text(r['reasons'])})") for rows in (before, after)],
             [cell(rows, paper, lambda r: f"{share(r['small'], r['placed']):.1%}") for rows in (before, after)],
             (before.get(paper) or after[paper])["links_in"],
             [cell(rows, paper, lambda r: str(r["links_kept"])) for rows in (before, after)],
             [cell(rows, paper, lambda r: f"{share(*r['english']):.3f}") for rows in (before, after)],
             [cell(rows, paper, lambda r: shrunk_text([r])) for rows in (before, after)])
    # Over the papers both runs measured, so that the two sides add up alike.
    both = [p for p in papers if p in before and p in after]
    sides = [[rows[p] for p in both] for rows in (before, after)]

    def total_reasons(rows):
        reasons = Counter()
        for r in rows:
            reasons.update(r["reasons"])
        return f"{sum(r['kept'] for r in rows)} ({reason_text(reasons, 6)})"
    line("total", [total_reasons(rows) for rows in sides],
         [f"{share(sum(r['small'] for r in rows), sum(r['placed'] for r in rows)):.1%}" for rows in sides],
         sum(r["links_in"] for r in sides[0]), [str(sum(r["links_kept"] for r in rows)) for rows in sides],
         [f"{share(sum(r['english'][0] for r in rows), sum(r['english'][1] for r in rows)):.3f}" for rows in sides],
         [shrunk_text(rows) for rows in sides])
    line("median", [f"{statistics.median(r['kept'] for r in rows):g}" for rows in sides],
         [f"{statistics.median(share(r['small'], r['placed']) for r in rows):.1%}" for rows in sides], None,
         None, [f"{statistics.median(share(*r['english']) for r in rows):.3f}" for rows in sides])


def main(argv):
    if "--markdown" in argv:
        at = argv.index("--markdown")
        markdown(argv[at + 1], argv[at + 2])
        return 0
    where = int(argv[argv.index("--where") + 1]) if "--where" in argv else 0
    keep = Path(argv[argv.index("--keep") + 1]) if "--keep" in argv else None
    rows_file = Path(argv[argv.index("--json") + 1]) if "--json" in argv else None
    build = Path(argv[argv.index("--build") + 1]).resolve() if "--build" in argv else None
    files = [Path(a) for a in argv if a.endswith(".pdf")] or sorted((CORPUS / "papers").glob("*.pdf"))
    warnings.simplefilter("ignore")
    rows = []
    with Saver(keep, None) as saver:
        print(f"module {saver.module.__file__}")
        print(HEAD)
        for path in files:
            row = measure(saver, path, build)
            rows.append(row)
            print_row(row)
            print_details(row, where)
    print_summary(rows)
    if rows_file:
        rows_file.write_text(json.dumps(rows, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
