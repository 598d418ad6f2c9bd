"""A short block whose translation is longer than its source is not set
smaller while its line has free room: a line alone takes the width up to its
column's right edge, a centred block the same room on both sides of its
axis, as long as no other text, drawing or rule stands there. Read back with
pdfminer.six."""

import pytest

from pdf_fixtures import saved_page_chars

SIZE = 10.0
LEFT = 72.0
BODY = [
    "The cells in the dish were stained with the dye and then imaged under the scope for an",
    "hour at room temperature, after which the medium was changed and the dish was put back",
    "into the incubator for the night, so that the same cells could be found again the next",
]
SHORT_Y = 640.0
# Short words: the stand-in's Chinese for them is wider than the English.
SHORT = "So it is, if we go by it as we do it."


def short_line_page(beside=None):
    """Body text, the short line under it, body text again; `beside`
    ("mark", a sign without text that stays as drawn, "rule" or "box")
    stands right of the short line on its band."""

    def draw(path):
        from reportlab.pdfgen import canvas

        c = canvas.Canvas(str(path), pagesize=(612, 792))
        c.setFont("Helvetica", SIZE)
        for i, text in enumerate(BODY):
            c.drawString(LEFT, 700 - 12 * i, text)
        c.drawString(LEFT, SHORT_Y, SHORT)
        for i, text in enumerate(BODY):
            c.drawString(LEFT, 610 - 12 * i, text)
        if beside == "mark":
            c.setFont("ZapfDingbats", SIZE)
            c.drawString(330, SHORT_Y, "4")
        elif beside == "rule":
            c.setLineWidth(0.8)
            c.line(330, SHORT_Y - 4, 330, SHORT_Y + 10)
        elif beside == "box":
            c.rect(330, SHORT_Y - 3, 40, 12, fill=1)
        c.showPage()
        c.save()

    return draw


def short_row(chars):
    return [ch for ch in chars if "ZVKCJK" in ch.fontname and abs(ch.matrix[5] - SHORT_Y) < 3]


# The sign stays English (no text to translate), which save reports.
@pytest.mark.filterwarnings("ignore:coverage incomplete")
@pytest.mark.parametrize(
    "beside, stop",
    [
        (None, None),      # free to the column's edge: set at its size
        ("mark", 330.0),   # a kept sign on the line: ends before it
        ("rule", 330.0),   # a rule on the line: ends before it
        ("box", 330.0),    # a drawing on the line: ends before it
    ],
)
def test_line_alone_takes_free_room_before_shrinking(tmp_path, llm_env, beside, stop):
    from pdf_fixtures import pdf_chars

    source = tmp_path / "source"
    source.mkdir()
    short_line_page(beside)(source / "page.pdf")
    source_width = max(ch.x1 for ch in pdf_chars(source / "page.pdf") if abs(ch.matrix[5] - SHORT_Y) < 1 and ch.x0 < 320)
    row = short_row(saved_page_chars(tmp_path, llm_env, short_line_page(beside)))
    assert row, "the short line was not translated"
    sizes = {round(ch.size, 2) for ch in row}
    right = max(ch.x1 for ch in row)
    if stop is None:
        assert right > source_width + SIZE, (right, source_width)
        assert min(sizes) >= 0.9 * SIZE - 0.01, sizes
    else:
        assert right <= stop - 0.5 * SIZE, (right, sizes)


# Two centred lines set solid under two columns of text (a conference
# footer): set over both columns' width, around the lines' own axis, the
# translation needs no size below 0.9 of the source's.
FOOT = ["Proceedings of the 5th Meeting of the Society for the Study of Cells, pages 1-10,",
        "Oxford, UK, June 2 to 4 2014. Society for the Study of Cells"]
FOOT_SIZE = 9.0
FOOT_Y = 70.0
AXIS = 306.0


def footer_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", 10)
    column = ["The cells in the dish were stained with the", "dye and then imaged under the scope for an",
              "hour at room temperature, after which the", "medium was changed and the dish went back."]
    for i, text in enumerate(column * 2):
        c.drawString(72, 200 - 12 * i, text)
        c.drawString(316, 200 - 12 * i, text)
    c.setFont("Helvetica", FOOT_SIZE)
    for i, text in enumerate(FOOT):
        c.drawCentredString(AXIS, FOOT_Y - 8.5 * i, text)
    c.showPage()
    c.save()


def test_centred_footer_takes_room_on_both_sides(tmp_path, llm_env):
    # The answer keeps the footer's numbers ("5th", "1-10", "2014") as a
    # translator does: one that drops them leaves the footer in English.
    llm_env.command({"keep_numbers": True})
    rows = {}
    for ch in saved_page_chars(tmp_path, llm_env, footer_page):
        if "ZVKCJK" in ch.fontname:
            rows.setdefault(round(ch.matrix[5]), []).append(ch)
    # The columns hold no digit; the footer's rows (the blocks above may
    # have moved it) are those from its first digit down.
    with_digits = [y for y, row in rows.items() if any(ch.get_text().isdigit() for ch in row)]
    assert with_digits, rows.keys()
    foot = {y: row for y, row in rows.items() if y <= max(with_digits)}
    sizes = sorted({round(ch.size, 2) for row in foot.values() for ch in row})
    assert sizes[0] >= 0.9 * FOOT_SIZE - 0.01, sizes
    centres = {y: (min(ch.x0 for ch in row) + max(ch.x1 for ch in row)) / 2 for y, row in foot.items()}
    off = {y: round(x - AXIS, 1) for y, x in centres.items() if abs(x - AXIS) > 1.5}
    assert not off, (off, centres)


# A ruled table of narrow columns: short words in a cell (whose Chinese is
# wider than they are) have no wide lines over or under them to measure a
# column by; the cell itself is their room, up to the rule that closes it.
CELL_SIZE = 7.0
CELL_ROWS = [
    ["Child Labor", "So it is", "Yes"],
    ["Forced Labor", "So it is", "None"],
    ["Harassment", "So it is", "Yes"],
]
CELL_TOP = 600.0
CELL_PITCH = 14.0


def cell_table_page(rules):
    """The table, its columns between the upright `rules`."""

    def draw(path):
        from reportlab.pdfgen import canvas

        c = canvas.Canvas(str(path), pagesize=(612, 792))
        c.setLineWidth(0.5)
        bottom = CELL_TOP - CELL_PITCH * len(CELL_ROWS)
        for x in rules:
            c.line(x, bottom, x, CELL_TOP)
        for i in range(len(CELL_ROWS) + 1):
            c.line(rules[0], CELL_TOP - CELL_PITCH * i, rules[-1], CELL_TOP - CELL_PITCH * i)
        c.setFont("Helvetica", CELL_SIZE)
        for i, row in enumerate(CELL_ROWS):
            for text, left in zip(row, rules):
                c.drawString(left + 2, CELL_TOP - CELL_PITCH * i - 10, text)
        c.showPage()
        c.save()

    return draw


def test_words_in_ruled_cell_take_the_cell_before_shrinking(tmp_path, llm_env):
    # The middle words end at 173; their Chinese at the scaled size needs
    # room to about 183.5, which only the cell (up to its rule at 200) gives.
    rules = [60.0, 150.0, 200.0, 250.0]
    chars = saved_page_chars(tmp_path, llm_env, cell_table_page(rules))
    middle = [ch for ch in chars if "ZVKCJK" in ch.fontname and rules[1] < ch.x0 < rules[2]]
    assert len({round(ch.matrix[5]) for ch in middle}) == len(CELL_ROWS), [(ch.get_text(), ch.x0) for ch in middle]
    sizes = {round(ch.size, 2) for ch in middle}
    assert min(sizes) >= 0.9 * CELL_SIZE - 0.01, sizes
