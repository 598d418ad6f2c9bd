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


# A table with long italic labels, the kind a statistical report sets: each
# label longer than a short stub, a "†" (not applicable) or "#" (rounds to
# zero) where a figure is missing, and group headings spanning the columns
# between the groups of rows. No rules, no caption.
LABEL_COLUMNS = [268.0, 368.0, 468.0, 568.0]
LABEL_HEADS = ["2014", "2015", "2016", "2017"]
LABEL_GROUPS = [
    (
        "Projected enrollment, in thousands",
        [
            ("Estimates published with the survey of 2013", ["49,644", "49,825", "50,067", "50,353"]),
            ("Estimates published with the survey of 2014", ["49,470", "49,623", "49,788", "50,034"]),
            ("Estimates published with the survey of 2015", ["\u2020", "49,265", "49,312", "49,386"]),
            ("Estimates published with the survey of 2016", ["\u2020", "\u2020", "49,282", "49,306"]),
        ],
    ),
    (
        "Percentage difference between actual and projected values",
        [
            ("Estimates published with the survey of 2013", ["0.7", "1.1", "1.4", "1.8"]),
            ("Estimates published with the survey of 2014", ["0.4", "0.7", "0.8", "1.1"]),
            ("Estimates published with the survey of 2015", ["\u2020", "#", "-0.1", "-0.2"]),
            ("Estimates published with the survey of 2016", ["\u2020", "\u2020", "-0.2", "-0.4"]),
        ],
    ),
]
LABEL_PROSE = [
    "The projections of each edition are held against the enrollment counted",
    "later, and the differences between them show how far ahead the methods",
    "can be trusted, edition by edition and year by year over the whole period.",
]


def labelled_table_page(path):
    """Draws the paragraph and the table; returns the rows' baselines."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 9)
    y = 700.0
    for line in LABEL_PROSE:
        c.drawString(36, y, line)
        y -= 11.0
    y = 640.0
    c.setFont("Helvetica", 9)
    for right, head in zip(LABEL_COLUMNS, LABEL_HEADS):
        c.drawRightString(right, y, head)
    baselines = []
    for heading, rows in LABEL_GROUPS:
        y -= 22.0
        c.setFont("Helvetica", 9)
        c.drawCentredString(418.0, y, heading)
        for label, values in rows:
            y -= 11.0
            c.setFont("Helvetica-Oblique", 9)
            c.drawString(36, y, label)
            c.setFont("Helvetica", 9)
            for right, value in zip(LABEL_COLUMNS, values):
                c.drawRightString(right, y, value)
            baselines.append(y)
    c.setFont("Helvetica", 8)
    c.drawString(36, y - 16.0, "\u2020 Not applicable.")
    c.drawString(36, y - 25.0, "# Rounds to zero.")
    c.showPage()
    c.save()
    return baselines


def test_long_row_labels_stay_on_their_rows(tmp_path, llm_env):
    source = tmp_path / "source.pdf"
    baselines = labelled_table_page(source)
    out = saved_page_chars(tmp_path, llm_env, labelled_table_page)
    text = "".join(ch.get_text() for ch in out)
    # The paragraph above the table is translated.
    assert "projections" not in text and "trusted" not in text, text
    # The label column (left of the first figure) holds text on every row's
    # baseline and nowhere between the rows: a label joined to the labels
    # under it and drawn as a paragraph leaves rows without one and puts
    # the figures under another row's label.
    label_end = 225.0
    top, bottom = baselines[0], baselines[-1]
    in_column = [ch for ch in out if ch.matrix[4] < label_end and ch.get_text().strip()]
    for y in baselines:
        on_row = [ch for ch in in_column if abs(ch.matrix[5] - y) <= 1.0]
        assert on_row, f"no label on the row at {y}: {text}"
    off_rows = [
        ch.get_text()
        for ch in in_column
        if bottom - 1.0 <= ch.matrix[5] <= top + 1.0 and min(abs(ch.matrix[5] - y) for y in baselines) > 1.0
    ]
    assert not off_rows, off_rows
    # The figures and the signs standing for missing ones stay where they
    # were, on their rows and in their columns.
    figures = lambda chars: [c for c in placed(chars, top, bottom) if c[1] > label_end]
    assert figures(out) == figures(pdf_chars(source))
