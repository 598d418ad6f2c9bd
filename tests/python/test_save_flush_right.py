"""Text set flush right with ragged left edges stays flush right after
translation: a one-line heading ends at the edge the source ends at, and the
lines of a paragraph are one paragraph, reflowed, every line of its answer
ending at that edge (not each at its source line's left edge and wherever
its text ran out). Read back with pdfminer.six."""

from pdf_fixtures import saved_page_chars

SIZE = 10.5
STEP = 12.9
RIGHT = 555.0
HEADING_Y = 720.0
TOP = 690.0
HEADING = "by Edmund Dulac"
PARAGRAPH = [
    "In my old Granny's days, long, long ago, the land was just a",
    "collection of bogs. Pools of black water lay in the hollows, and little",
    "green rivulets scurried away here and there like long lizards",
    "trying to escape from their tails, while every tuft that you trod",
    "upon would squirt up at you like anything. Oh! it was a nice place",
    "to be in on a dark night, I give you my word.",
]


def draw_flush_right(path, lines, heading=None):
    """A page of `lines` ending at RIGHT from TOP down, under `heading` (also
    ending there) when given."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", SIZE)
    if heading is not None:
        c.drawRightString(RIGHT, HEADING_Y, heading)
    for i, text in enumerate(lines):
        c.drawRightString(RIGHT, TOP - STEP * i, text)
    c.showPage()
    c.save()


def flush_right_page(path):
    draw_flush_right(path, PARAGRAPH, HEADING)


def rows(chars):
    """The characters' right ends, one entry per baseline (rounded)."""
    out = {}
    for ch in chars:
        y = round(ch.matrix[5])
        out[y] = max(out.get(y, 0.0), ch.x1)
    return out


def test_flush_right_heading_and_paragraph_stay_flush_right(tmp_path, llm_env):
    chars = [ch for ch in saved_page_chars(tmp_path, llm_env, flush_right_page) if "ZVKCJK" in ch.fontname]
    heading = rows(ch for ch in chars if abs(ch.matrix[5] - HEADING_Y) < 3)
    assert len(heading) == 1, heading
    assert abs(next(iter(heading.values())) - RIGHT) <= 2, heading
    body = rows(ch for ch in chars if TOP + 3 > ch.matrix[5] > TOP - STEP * len(PARAGRAPH) - 3)
    assert len(body) >= 2, body
    ends = {y: round(x1, 1) for y, x1 in body.items() if abs(x1 - RIGHT) > 2}
    assert not ends, (ends, body)


# A story set flush right, commas on almost every line: its lines start at
# left edges a few sizes apart, so their centres lie close together too, as
# an author list's centred lines do. Every line still ends at the one edge.
COMMA_PARAGRAPH = [
    "The public alarm was great, and the keeper advised them not to waste their",
    "efforts in a desultory manner, but to call a council of all the tribes",
    "that could be gathered together, from the East to the West, and, at the",
    "same time, he appointed a meeting to take place on an eminence on the",
    "banks of the lake. There, accordingly, the chief men assembled, while",
    "the occasion brought together a multitude of men, women, and children.",
]


def flush_right_comma_page(path):
    draw_flush_right(path, COMMA_PARAGRAPH)


def test_flush_right_paragraph_of_comma_lines_is_not_centred(tmp_path, llm_env):
    chars = [ch for ch in saved_page_chars(tmp_path, llm_env, flush_right_comma_page) if "ZVKCJK" in ch.fontname]
    body = rows(ch for ch in chars if TOP + 3 > ch.matrix[5] > TOP - STEP * len(COMMA_PARAGRAPH) - 3)
    assert len(body) >= 2, body
    ends = {y: round(x1, 1) for y, x1 in body.items() if abs(x1 - RIGHT) > 2}
    assert not ends, (ends, body)


# One-line paragraphs of a flush-right story, each after a paragraph gap:
# a line that ends a sentence with a full stop, an ellipsis or the dots of an
# abbreviation is no contents entry with a dot leader, and keeps the edge.
SINGLE_LINES = [
    "'Burn her with corpse-lights!' yelled the witch.",
    "'Ha, ha! He, he!' came the chorus of evil creatures...",
    "'Sting her!' said the King, i.e. the Scorpion.",
]


def flush_right_single_lines_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", SIZE)
    for i, text in enumerate(PARAGRAPH):
        c.drawRightString(RIGHT, TOP - STEP * i, text)
    for k, text in enumerate(SINGLE_LINES):
        c.drawRightString(RIGHT, single_line_y(k), text)
    c.showPage()
    c.save()


def single_line_y(k):
    return TOP - STEP * (len(PARAGRAPH) + 1 + 2 * k)


def test_one_line_paragraphs_ending_in_dots_stay_flush_right(tmp_path, llm_env):
    chars = [ch for ch in saved_page_chars(tmp_path, llm_env, flush_right_single_lines_page) if "ZVKCJK" in ch.fontname]
    # The shorter paragraph above lets the lines under it move up: the one
    # lines are the lowest rows, in their order.
    body = rows(chars)
    assert len(body) >= len(SINGLE_LINES) + 2, body
    lowest = sorted(body)[: len(SINGLE_LINES)]
    ends = {text: round(body[y], 1) for text, y in zip(SINGLE_LINES, reversed(lowest))}
    wrong = {text: x1 for text, x1 in ends.items() if abs(x1 - RIGHT) > 2}
    assert not wrong, (wrong, body)


# A one-line paragraph of short words under a flush-right paragraph: its
# longer translation runs on over two lines in the free room under it, and
# each of them ends at the edge, as a flush-right paragraph's lines do.
WRAPPING_LINE = "1 is to 2 as 3 is to 4, so 5 is to 6 as 7 is to 8, or 9 to 10."


def flush_right_wrapping_line_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", SIZE)
    for i, text in enumerate(PARAGRAPH):
        c.drawRightString(RIGHT, TOP - STEP * i, text)
    c.drawRightString(RIGHT, single_line_y(0), WRAPPING_LINE)
    c.showPage()
    c.save()


def test_one_line_paragraph_wrapped_in_two_stays_flush_right(tmp_path, llm_env):
    chars = [ch for ch in saved_page_chars(tmp_path, llm_env, flush_right_wrapping_line_page) if "ZVKCJK" in ch.fontname]
    body = rows(chars)
    # The paragraph holds no digit: the line's rows run from the first row
    # with one down (the shorter paragraph lets them move up).
    with_digits = [round(ch.matrix[5]) for ch in chars if ch.get_text().isdigit()]
    assert with_digits, body
    own = [y for y in body if y <= max(with_digits)]
    assert len(own) >= 2, body
    wrong = {y: round(body[y], 1) for y in own if abs(body[y] - RIGHT) > 2}
    assert not wrong, (wrong, body)
