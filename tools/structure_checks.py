"""Measures an output of `save` against the structure of its input: placed
lines (our CJK characters grouped by baseline) that touch one another, touch
characters left in place, touch drawn rules, or stand across a rule or a
section heading from the input text they replace; lines of the input's own
characters drawn across a rule of the input from where the input has them;
and headings of the input whose translation is drawn away from their place.
Read by pdfminer.six, an independent reader; save_overlaps.py describes the
counts."""

import re
from collections import Counter, defaultdict

from pdfminer.layout import LTChar, LTContainer, LTCurve, LTImage, LTRect

from saved_papers import is_ours, layout_pages

THIN = 2.5          # a rectangle at most this thick is a rule
SHORTEST = 3.0      # rules shorter than this are dots, not rules
BOLD = re.compile(r"bold|black|heavy|semibold|demi|medi|cmbx|-b$|\.b$|,b$", re.I)


def walk(item, chars, paths):
    if isinstance(item, LTChar):
        chars.append(item)
    elif isinstance(item, (LTCurve, LTImage)):  # LTLine and LTRect are curves too
        paths.append(item)
    elif isinstance(item, LTContainer):
        for child in item:
            walk(child, chars, paths)


def read_pages(path):
    """[(chars, paths) ...] per page."""
    pages = []
    for layout in layout_pages(path):
        chars, paths = [], []
        walk(layout, chars, paths)
        pages.append(([c for c in chars if c.get_text().strip()], paths))
    return pages


def is_white(colour):
    """Whether a pdfminer colour (a grey, an RGB or a CMYK value) is white:
    an invisible frame around a figure is no rule."""
    if colour is None:
        return False
    values = list(colour) if isinstance(colour, (list, tuple)) else [colour]
    if not all(isinstance(v, (int, float)) for v in values):
        return False
    if len(values) == 4:
        return all(v <= 0.05 for v in values)
    return all(v >= 0.95 for v in values)


def rules_of(paths):
    """The drawn rules of a page as boxes (x0, y0, x1, y1): stroked straight
    lines, thin rectangles (filled or stroked), the edges of stroked boxes and
    images as thin as a rule (some TeX drivers draw rules as one pixel scaled
    to a bar)."""
    rules = []
    for p in paths:
        if isinstance(p, LTImage):
            w, h = p.x1 - p.x0, p.y1 - p.y0
            if max(w, h) >= SHORTEST and min(w, h) <= THIN:
                rules.append((p.x0, p.y0, p.x1, p.y1))
            continue
        # pdfminer's line width is in the units of the path, not of the page
        # (TeX's drivers draw at a scale of 0.12), so strokes count as 0.4 pt
        half = 0.2 if p.stroke else 0.0
        w, h = p.x1 - p.x0, p.y1 - p.y0
        if max(w, h) < SHORTEST:
            continue
        if (not p.stroke or is_white(p.stroking_color)) and (not p.fill or is_white(p.non_stroking_color)):
            continue
        if min(w, h) <= THIN:
            rules.append((p.x0 - half, p.y0 - half, p.x1 + half, p.y1 + half))
        elif isinstance(p, LTRect) and p.stroke and not is_white(p.stroking_color):
            rules += [(p.x0 - half, p.y0 - half, p.x1 + half, p.y0 + half),
                      (p.x0 - half, p.y1 - half, p.x1 + half, p.y1 + half),
                      (p.x0 - half, p.y0 - half, p.x0 + half, p.y1 + half),
                      (p.x1 - half, p.y0 - half, p.x1 + half, p.y1 + half)]
    return rules


def group_lines(chars):
    """Characters grouped into lines: same baseline (within 0.3 pt) and
    size, no gap wider than 1.5 em. Each line is a dict with its box, text
    and size; its box for placed lines is the band an ideograph inks."""
    lines = []
    ordered = sorted(chars, key=lambda c: (-round(c.matrix[5], 1), c.x0))
    for c in ordered:
        size = c.size
        last = lines[-1] if lines else None
        if last and abs(last["baseline"] - c.matrix[5]) <= 0.3 and abs(last["size"] - size) <= 0.3 \
                and c.x0 - last["x1"] <= 1.5 * size:
            last["chars"].append(c)
            last["x1"] = max(last["x1"], c.x1)
        else:
            lines.append({"baseline": c.matrix[5], "size": size, "x0": c.x0, "x1": c.x1, "chars": [c]})
    for line in lines:
        line["text"] = "".join(c.get_text() for c in line["chars"])
        line["y0"] = min(c.y0 for c in line["chars"])
        line["y1"] = max(c.y1 for c in line["chars"])
    return lines


def ink_box(line):
    return (line["x0"], line["baseline"] - 0.1 * line["size"], line["x1"], line["baseline"] + 0.8 * line["size"])


def text_box(line):
    return (line["x0"], line["y0"], line["x1"], line["y1"])


def meet(a, b, slack=0.0):
    """Width and height of the overlap of two boxes (negative: apart)."""
    return (min(a[2], b[2]) - max(a[0], b[0]) + slack, min(a[3], b[3]) - max(a[1], b[1]) + slack)


def touches(a, b):
    w, h = meet(a, b)
    return w > 0.2 and h > 0.2


def touches_line(a, b):
    """Whether two placed lines of like size touch. A raised or lowered
    smaller piece (an index, a note marker) belongs to the line it sits on,
    and a line goes on after a piece set on its baseline (a list mark) only
    where the two do not share ink."""
    if min(a["size"], b["size"]) < 0.9 * max(a["size"], b["size"]):
        return False
    w, h = meet(ink_box(a), ink_box(b))
    if abs(a["baseline"] - b["baseline"]) < 0.2 * a["size"]:
        return w > 1.0
    return w > 0.2 and h > 0.2


def touching_lines(lines):
    """The indices of the lines that touch another (touches_line), by a
    sweep over their ink boxes from the bottom up: lines whose boxes share
    no height never touch, and a page of many short lines (a table) would
    make every pair too slow."""
    boxes = [ink_box(line) for line in lines]
    order = sorted(range(len(lines)), key=lambda i: boxes[i][1])
    found = set()
    for k, i in enumerate(order):
        for j in order[k + 1:]:
            if boxes[j][1] > boxes[i][3]:
                break
            if touches_line(lines[i], lines[j]):
                found.add(i)
            if touches_line(lines[j], lines[i]):
                found.add(j)
    return found


def spans_half(rule, box):
    """Whether a level rule runs under at least half of the box's width."""
    across = min(rule[2], box[2]) - max(rule[0], box[0])
    return rule[2] - rule[0] >= rule[3] - rule[1] and across >= 0.5 * (box[2] - box[0])


def x_shared(a, b):
    """The share of the narrower box's width the two boxes have in common."""
    narrow = min(a[2] - a[0], b[2] - b[0])
    return (min(a[2], b[2]) - max(a[0], b[0])) / narrow if narrow > 0 else 0.0


def char_key(c):
    return (c.get_text(), c.fontname, round(c.matrix[4] * 2), round(c.matrix[5] * 2))


def at_source_position(chars, source_chars):
    """The characters of `chars` drawn where the input has the same text in
    the same font, within 0.5 pt."""
    cells = defaultdict(list)  # by text, font and half-point cell
    for s in source_chars:
        cells[char_key(s)].append((s.matrix[4], s.matrix[5]))

    def placed_at_source(c):
        text, font, cx, cy = char_key(c)
        return any(abs(x - c.matrix[4]) <= 0.5 and abs(y - c.matrix[5]) <= 0.5
                   for dx in (-1, 0, 1) for dy in (-1, 0, 1)
                   for x, y in cells.get((text, font, cx + dx, cy + dy), ()))
    return [c for c in chars if placed_at_source(c)]


def headings_of(lines, body_size):
    found = []
    for line in lines:
        # pdfminer's characters hold no spaces: a heading is short instead
        text = line["text"].strip()
        if not text or len(text) > 80 or not (text[0].isupper() or text[0].isdigit()):
            continue
        letters = [c for c in line["chars"] if c.get_text().isalpha()]
        if len(letters) < 3:
            continue
        bold = all(BOLD.search(c.fontname.split("+")[-1]) for c in letters)
        if bold or line["size"] >= 1.15 * body_size:
            found.append(line)
    return found


def between(upper, lower, box):
    """Whether `box` lies wholly below box `upper` and above box `lower`."""
    return box[3] <= upper[1] + 0.5 and box[1] >= lower[3] - 0.5


HEADING_REACH = 2.0  # a heading's translation within this many sizes of its baseline (at least 12 pt) is in place


def crossing_rule(rules, x0, x1, y_a, y_b):
    """The first level rule reaching into [x0, x1] that lies wholly between
    the baselines y_a and y_b (at least a point from each), or None."""
    low, high = min(y_a, y_b), max(y_a, y_b)
    for r in rules:
        if r[2] - r[0] < r[3] - r[1] or min(r[2], x1) - max(r[0], x0) <= 0:
            continue
        if r[1] > low + 1.0 and r[3] < high - 1.0:
            return r
    return None


def in_placed_line(line, ours):
    """Whether a line of kept characters stands in a placed line: on its
    baseline (within half a size) inside its width, or in a gap of it (a
    formula moved into its slot in the translation)."""
    for o in ours:
        if abs(o["baseline"] - line["baseline"]) <= 0.5 * o["size"] \
                and line["x0"] < o["x1"] + o["size"] and line["x1"] > o["x0"] - o["size"]:
            return True
    return False


def moved_across_rules(kept, in_place, src_chars, src_rules, ours):
    """[(text, from y, to y)] per line of characters of the input's fonts drawn
    away from where the input has them, with a rule of the input between the
    two places. A line counts when the input has a line of the same text (4
    characters or more) in the same font: a kept note or listing line moved
    whole; its place is the nearest such line. A formula set into its slot
    in a placed line is no such line."""
    placed = {id(c) for c in in_place}
    by_text = defaultdict(list)
    for line in group_lines(src_chars):
        by_text[(line["text"], line["chars"][0].fontname)].append(line)
    found = []
    for line in group_lines([c for c in kept if id(c) not in placed]):
        if len(line["text"]) < 4 or in_placed_line(line, ours):
            continue
        first = min(line["chars"], key=lambda c: c.x0)
        candidates = by_text.get((line["text"], first.fontname), [])
        if not candidates:
            continue
        home = min(candidates, key=lambda s: (s["x0"] - line["x0"]) ** 2 + (s["baseline"] - line["baseline"]) ** 2)
        if crossing_rule(src_rules, line["x0"], line["x1"], home["baseline"], line["baseline"]):
            found.append((line["text"], home["baseline"], line["baseline"]))
    return found


def rows_of(lines):
    """Lines on one baseline (within 0.3 pt) with no gap wider than 1.5
    sizes joined whatever their sizes: a heading with small capitals in it
    ("LaTeX") is one row, of the size of its longest piece."""
    rows = []
    for line in sorted(lines, key=lambda l: (-round(l["baseline"], 1), l["x0"])):
        last = rows[-1] if rows else None
        if last and abs(last["baseline"] - line["baseline"]) <= 0.3 \
                and line["x0"] - last["x1"] <= 1.5 * max(last["size"], line["size"]):
            # the row takes the size of its longest piece: a large math
            # glyph before body text makes no heading of it
            if len(line["chars"]) > last["longest"]:
                last["size"], last["longest"] = line["size"], len(line["chars"])
            last["chars"] = last["chars"] + line["chars"]
            last["x1"] = max(last["x1"], line["x1"])
            last["text"] += line["text"]
            last["y0"], last["y1"] = min(last["y0"], line["y0"]), max(last["y1"], line["y1"])
        else:
            rows.append(dict(line, longest=len(line["chars"])))
    return rows


def headings_moved(headings, left, ours):
    """[(heading, nearest placed baseline or None)] for the headings of the
    input that are gone from the output and have no placed line over their
    width from half a size under their baseline (a line lower is the first
    of the section's text) up to HEADING_REACH sizes (12 pt at least) over
    it."""
    found = []
    for h in headings:
        if all(char_key(c) in left for c in h["chars"]):
            continue
        reach = max(12.0, HEADING_REACH * h["size"])
        over = [line for line in ours if x_shared(ink_box(line), text_box(h)) > 0.3]
        if any(-0.5 * h["size"] <= line["baseline"] - h["baseline"] <= reach for line in over):
            continue
        nearest = min((line["baseline"] for line in over), key=lambda y: abs(y - h["baseline"]), default=None)
        found.append((h, nearest))
    return found


def structure_check(source, output):
    """{"pp" | "pk" | "rule" | "side" | "heading" | "cross" | "hmove": [(page, description) ...]}"""
    found = defaultdict(list)
    source_pages = read_pages(source)
    # Headings for hmove are measured against the document's body size: a
    # page of small print (a reference list) makes its body text no heading.
    document_sizes = Counter(round(c.size) for chars, _ in source_pages for c in chars)
    document_body = document_sizes.most_common(1)[0][0] if document_sizes else 10
    for page, ((out_chars, out_paths), (src_chars, src_paths)) in enumerate(
            zip(read_pages(output), source_pages), start=1):
        ours = group_lines([c for c in out_chars if is_ours(c)])
        kept = [c for c in out_chars if not is_ours(c)]
        # A formula glyph moved into its slot in a placed line belongs to
        # that line: only characters still where the input has them count
        # as kept for pk.
        in_place = at_source_position(kept, src_chars)
        rules = rules_of(out_paths)
        left = {char_key(c) for c in kept}
        source_lines = group_lines(src_chars)
        sizes = Counter(round(line["size"]) for line in source_lines for _ in line["chars"])
        body_size = sizes.most_common(1)[0][0] if sizes else 10
        headings = headings_of(source_lines, body_size)
        gone = [line for line in group_lines([c for c in src_chars if char_key(c) not in left])]
        for text, was, now in moved_across_rules(kept, in_place, src_chars, rules_of(src_paths), ours):
            found["cross"].append((page, f"{text[:24]!r} drawn at {now:.1f} across a rule from {was:.1f}"))
        for h, nearest in headings_moved(headings_of(rows_of(source_lines), document_body), left, ours):
            where = f"nearest placed line at {nearest:.1f}" if nearest is not None else "no placed line over it"
            found["hmove"].append((page, f"heading {h['text'][:24]!r} at {h['baseline']:.1f}: {where}"))
        touching = touching_lines(ours)
        gone_boxes = [text_box(g) for g in gone]
        for i, line in enumerate(ours):
            box = ink_box(line)
            label = f"{line['text'][:24]!r} at ({line['x0']:.1f}, {line['baseline']:.1f})"
            if i in touching:
                found["pp"].append((page, label))
            for c in in_place:
                w, h = meet(box, (c.x0, c.y0, c.x1, c.y1))
                if w > 0 and h > 0 and w * h > (c.x1 - c.x0) * (c.y1 - c.y0) / 3:
                    found["pk"].append((page, f"{label} on {c.get_text()!r} ({c.fontname})"))
                    break
            # a rule just under the baseline is the line's own underline
            crossing = [r for r in rules if touches((box[0], line["baseline"], box[2], box[3]), r)]
            if crossing:
                r = crossing[0]
                found["rule"].append((page, f"{label} on rule ({r[0]:.1f}, {r[1]:.1f}, {r[2]:.1f}, {r[3]:.1f})"))
            column = [g for g, g_box in zip(gone, gone_boxes) if x_shared(box, g_box) > 0.3]
            if not column or any(touches(box, text_box(g)) for g in column):
                continue
            home = min(column, key=lambda g: min(abs(g["y0"] - box[3]), abs(box[1] - g["y1"])))
            home_box = text_box(home)
            upper, lower = (box, home_box) if box[1] >= home_box[3] else (home_box, box)
            for r in rules:
                if spans_half(r, box) and between(upper, lower, r):
                    found["side"].append((page, f"{label} across rule at {r[1]:.1f} from {home['text'][:24]!r}"))
                    break
            for h in headings:
                if h is not home and x_shared(box, text_box(h)) > 0.3 and between(upper, lower, text_box(h)):
                    found["heading"].append((page, f"{label} across heading {h['text'][:24]!r} "
                                                   f"from {home['text'][:24]!r}"))
                    break
    return found
