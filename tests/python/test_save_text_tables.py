"""A table of words keeps its rows: a hand-made reportlab page with a
paragraph of English over a table whose first column holds labels, the
second short sentences and the third figures, with and without rules, no
caption. Saved against the stand-in service and read back with pdfminer.six,
every character drawn in the table stands in one cell of its source: on the
baseline of its row and within its column. Read as prose, a column's cells
ran together into one paragraph whose translation was set over the first
rows, leaving the last rows without their cells beside their figures."""

import pytest

from pdf_fixtures import pdf_chars, saved_page_chars

SIZE = 9.0
PITCH = 11.0
TOP = 600.0
PROSE = [
    "The assumptions below were held for every year of the forecast, and each",
    "of them was drawn from the sources named in the note under the table, as",
    "the projections of the earlier editions were drawn from theirs as well.",
]
# Each column's left and right edge: labels and sentences set flush left,
# figures flush right.
COLUMNS = [(72.0, 190.0), (205.0, 460.0), (480.0, 540.0)]
ROWS = [
    ("Population", "Projections are consistent with the census estimates", "0.1%"),
    ("Household income", "Annual changes stay between the two bounds", "1.4%"),
    ("Inflation rate", "Prices rise faster in the first years", "2.0%"),
    ("School enrollment", "Counts follow the births of earlier years", "0.6%"),
    ("Teacher salaries", "Salaries keep pace with the general price level", "1.3%"),
]


def text_table_page(path, ruled):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    y = 700.0
    for line in PROSE:
        c.drawString(72, y, line)
        y -= 12.0
    c.setFont("Helvetica", SIZE)
    for k, (label, sentence, figure) in enumerate(ROWS):
        y = TOP - k * PITCH
        c.drawString(COLUMNS[0][0], y, label)
        c.drawString(COLUMNS[1][0], y, sentence)
        c.drawRightString(COLUMNS[2][1], y, figure)
        if ruled:
            c.line(66, y - 4.0, 546, y - 4.0)
    if ruled:
        bottom = TOP - (len(ROWS) - 1) * PITCH - 4.0
        for x in (66.0, 198.0, 470.0, 546.0):
            c.line(x, TOP + PITCH - 4.0, x, bottom)
    c.showPage()
    c.save()


def cell_of(ch):
    """(row, column) of the cell a drawn character stands in, or None."""
    x, y = ch.matrix[4], ch.matrix[5]
    rows = [k for k in range(len(ROWS)) if abs(y - (TOP - k * PITCH)) <= 0.3 * PITCH]
    columns = [n for n, (x0, x1) in enumerate(COLUMNS) if x0 - 1.0 <= x <= x1 + 1.0]
    return (rows[0], columns[0]) if rows and columns else None


def in_table(ch):
    return TOP - (len(ROWS) - 0.5) * PITCH <= ch.matrix[5] <= TOP + 0.5 * PITCH and ch.get_text().strip()


@pytest.mark.parametrize("ruled", [False, True], ids=["unruled", "ruled"])
def test_each_cell_stays_in_its_row_and_column(tmp_path, llm_env, ruled):
    source = tmp_path / "source.pdf"
    text_table_page(source, ruled)
    out = saved_page_chars(tmp_path, llm_env, lambda path: text_table_page(path, ruled))
    text = "".join(ch.get_text() for ch in out)
    # The paragraph over the table is translated.
    assert "assumptions" not in text and "editions" not in text, text
    drawn = [ch for ch in out if in_table(ch)]
    outside = [(ch.get_text(), round(ch.matrix[4], 1), round(ch.matrix[5], 1)) for ch in drawn if cell_of(ch) is None]
    assert not outside, outside
    # Every cell of every row holds text: a cell joined to the ones under it
    # leaves the last rows with empty cells beside their figures.
    filled = {cell_of(ch) for ch in drawn}
    empty = [(k, n) for k in range(len(ROWS)) for n in range(len(COLUMNS)) if (k, n) not in filled]
    assert not empty, (empty, text)
    # The figures stay where they were.
    figures = lambda chars: sorted(
        (ch.get_text(), round(ch.matrix[4], 1), round(ch.matrix[5], 1))
        for ch in chars
        if in_table(ch) and ch.matrix[4] >= COLUMNS[2][0] - 1.0
    )
    assert figures(out) == figures(pdf_chars(source))
