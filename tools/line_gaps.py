"""Finds gaps wider than 1.5 em inside the placed lines of an output of
`save`: between two items of a line (our CJK characters grouped by baseline,
and the input's characters drawn on that line, such as a formula in its slot)
a gap the input did not have. A gap is the input's own when its place is
blank in the input from two lines above the placed line to two lines under
it, a channel at least 0.8 em wide: a column gutter, a column of a table or
the space beside a formula or number kept in place. So is a tab stop: a
blank of at least 2.5 em on the input's own line that ends where the gap
does (within half an em), the text after it left at its place (a running
foot's page number). A stretched word space of one justified line, or a
label's shortened translation before text left at its source x, leaves
neither. Read by pdfminer.six;
save_overlaps.py prints the count."""

from saved_papers import is_ours

WIDE = 1.5       # ems: a gap wider than this inside a placed line is looked at
CHANNEL = 0.8    # ems: a blank channel at least this wide in the input explains it
ABOVE, BELOW = 3.0, 2.2  # sizes over and under the baseline the channel spans
TAB = 2.5        # ems: a blank this wide on the input's line before text left in place is a tab stop


def placed_rows(chars):
    """Our characters grouped by baseline (within 0.3 pt), whatever their
    size: a bold label and its text share one row."""
    rows = []
    for c in sorted(chars, key=lambda c: (-round(c.matrix[5], 1), c.x0)):
        row = rows[-1] if rows else None
        if row and abs(row["baseline"] - c.matrix[5]) <= 0.3:
            row["chars"].append(c)
            row["size"] = max(row["size"], c.size)
        else:
            rows.append({"baseline": c.matrix[5], "size": c.size, "chars": [c]})
    return rows


def has_channel(source_chars, x0, x1, low, high, width):
    """Whether [x0, x1] holds an interval at least `width` wide that no
    character of the input between heights low and high covers."""
    spans = sorted((max(c.x0, x0), min(c.x1, x1)) for c in source_chars
                   if c.y1 > low and c.y0 < high and c.x1 > x0 and c.x0 < x1)
    edge = x0
    for a, b in spans:
        if a - edge >= width:
            return True
        edge = max(edge, b)
    return x1 - edge >= width


def has_tab_stop(source_chars, x1, low, high, size):
    """Whether the input's line between heights low and high has a blank of
    TAB ems or more that ends at x1 (within half an em)."""
    line = sorted((c for c in source_chars if low <= (c.y0 + c.y1) / 2 <= high), key=lambda c: c.x0)
    right = None
    for c in line:
        if right is not None and c.x0 - right >= TAB * size and abs(c.x0 - x1) <= 0.5 * size:
            return True
        right = c.x1 if right is None else max(right, c.x1)
    return False


def line_gaps(out_chars, source_chars):
    """[(baseline, x0, x1, ems, text before, text after)] for each placed
    row's first gap that the input does not explain."""
    found = []
    for row in placed_rows([c for c in out_chars if is_ours(c)]):
        b, s = row["baseline"], row["size"]
        low, high = b - 0.3 * s, b + 0.9 * s
        on_line = [c for c in out_chars if not is_ours(c) and low <= (c.y0 + c.y1) / 2 <= high]
        items = sorted(row["chars"] + on_line, key=lambda c: c.x0)
        right = items[0].x1
        for i, c in enumerate(items[1:], start=1):
            gap = c.x0 - right
            if gap > WIDE * s and not has_channel(source_chars, right, c.x0, b - BELOW * s, b + ABOVE * s,
                                                   CHANNEL * s) and not has_tab_stop(source_chars, c.x0, low, high, s):
                before = "".join(d.get_text() for d in items[:i])[-8:]
                after = "".join(d.get_text() for d in items[i:])[:8]
                found.append((b, right, c.x0, gap / s, before, after))
                break
            right = max(right, c.x1)
    return found
