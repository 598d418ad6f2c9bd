"""A grid of numbers set in columns is a table whatever words stand in its
first column: a hand-made reportlab page with a paragraph of English over a
table of place names and ten numbers a row, aligned in columns with no rules
and no caption. Saved against the stand-in service and read back with
pdfminer.six, the paragraph is translated while every glyph of the table is
drawn as the source drew it, at the same place: a place name is no sentence
to translate, and a row read as prose loses its numbers or joins the row
below."""

import pytest

from pdf_fixtures import pdf_chars, saved_page_chars

SIZE = 8.0
PROSE = [
    "The stations below were sampled twice a year over the whole period of the",
    "survey, and the values of each station are the means of both campaigns with",
    "their standard errors, as the field notes of every season recorded them.",
]
# Right edges of the ten number columns.
COLUMNS = [190.0, 222.0, 254.0, 286.0, 318.0, 350.0, 382.0, 414.0, 446.0, 478.0]
ROWS = [
    ("Cathedral Peak 2", ["0.90", "8.64", "12", "na", "3.1", "0.07", "ns", "41", "2.5", "0.33"]),
    ("Mount Barker", ["1.15", "7.02", "9", "0.4", "2.8", "0.11", "ns", "38", "1.9", "0.41"]),
    ("Lake Eyre North", ["0.62", "10.31", "15", "na", "4.0", "0.02", "0.5", "55", "3.3", "0.28"]),
    ("Broken Hill", ["2.04", "6.77", "7", "1.2", "1.6", "0.19", "ns", "29", "0.8", "0.52"]),
    ("Alice Springs", ["0.38", "12.40", "21", "na", "5.7", "0.05", "1.1", "63", "4.1", "0.17"]),
    ("Port Augusta West", ["1.76", "9.95", "11", "0.9", "2.2", "0.14", "ns", "47", "2.0", "0.36"]),
]


def table_page(path, rows=ROWS, first=520.0):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    y = 640.0
    for line in PROSE:
        c.drawString(72, y, line)
        y -= 12.0
    c.setFont("Helvetica", SIZE)
    y = first
    for label, values in rows:
        c.drawString(72, y, label)
        for right, value in zip(COLUMNS, values):
            c.drawRightString(right, y, value)
        y -= 11.0
    c.showPage()
    c.save()


def placed(chars, top, bottom):
    """(text, x, y) of the drawn characters between two baselines, rounded to
    a tenth of a point."""
    return sorted(
        (ch.get_text(), round(ch.matrix[4], 1), round(ch.matrix[5], 1))
        for ch in chars
        if bottom - 1.0 <= ch.matrix[5] <= top + 1.0 and ch.get_text().strip()
    )


@pytest.mark.parametrize(
    "rows",
    [ROWS, [(label, values[:8]) for label, values in ROWS]],
    ids=["ten-numbers", "eight-numbers"],
)
def test_a_grid_of_numbers_under_a_paragraph_keeps_every_glyph(tmp_path, llm_env, rows):
    source = tmp_path / "source.pdf"
    table_page(source, rows)
    out = saved_page_chars(tmp_path, llm_env, lambda path: table_page(path, rows))
    text = "".join(ch.get_text() for ch in out)
    # The paragraph is translated: not one of its words is left.
    assert "stations" not in text and "campaigns" not in text, text
    top, bottom = 520.0, 520.0 - 11.0 * (len(rows) - 1)
    assert placed(out, top, bottom) == placed(pdf_chars(source), top, bottom)
