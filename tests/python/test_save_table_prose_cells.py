"""A kept table's cells of sentences are translated inside their cells: a
hand-made reportlab page with a paragraph of English, a captioned table
ruled on every side whose middle column holds notes in sentences wrapped
over two lines, beside a column of names and a column of figures, and under
it a captioned table of names and figures only; its rows spaced apart and
ruled, or set at the pitch of the notes' lines with no rule between them
(where a note's shorter translation must not pull the rows under it up,
away from their names and figures). Saved against the stand-in
service and read back with pdfminer.six: the notes are gone from the page
and their Chinese stands within each note's cell (between the column's
rules and the row's rules); the names and figures of both tables are drawn
where they were, in their source font; the second table is drawn as it
was, with no Chinese in it."""

import pytest

from pdf_fixtures import pdf_chars, saved_page_chars

SIZE = 8.0
PITCH = 10.0
PROSE = [
    "The projects below were followed through the quarter, and each of them",
    "was reported by its owner in the filings named in the note under the",
    "table, as the projects of the earlier reports were reported as well.",
]
# Column rules of the first table: names, notes, figures.
RULES_X = [60.0, 150.0, 420.0, 500.0]
# Its rows, top to bottom: a name, a note over two lines, a figure.
NOTES = [
    ("Jimblebar", ("The project was almost complete at the end", "of the second quarter of the year."), "3,400"),
    ("Samarco", ("The assembly of the equipment is in progress", "and the plant is on schedule and budget."), "3,500"),
    ("Orebody", ("Work on the overall project was at the mark", "set for it by the owners at the start."), "822"),
    ("Caraja", ("Construction of the rail loop is finished and", "the first cargo left the port in August."), "1,910"),
]
TABLE_TOP = 640.0
# Row height and rules between rows: rows spaced apart and ruled, or rows
# at the pitch of the notes' lines.
LAYOUTS = {"spaced rows": (26.0, True), "rows at the lines' pitch": (2 * PITCH, False)}
# The second table: names and figures only.
SCORES = [("Baseline model", "0.91"), ("With the new loss", "0.94"), ("After fine tuning", "0.97")]
SCORES_TOP = 470.0


def row_top(k, row_height):
    return TABLE_TOP - 26.0 - row_height * k


def tables_page(path, row_height, row_rules):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    y = 720.0
    for line in PROSE:
        c.drawString(60, y, line)
        y -= 12.0
    c.drawString(60, 660, "Table 1: Progress of the projects in the quarter")
    c.setFont("Helvetica", SIZE)
    c.drawString(RULES_X[0] + 4, TABLE_TOP - 17, "Project")
    c.drawString(RULES_X[1] + 4, TABLE_TOP - 17, "Progress and updates")
    c.drawRightString(RULES_X[3] - 4, TABLE_TOP - 17, "Capex")
    for k, (name, note, figure) in enumerate(NOTES):
        top = row_top(k, row_height)
        c.drawString(RULES_X[0] + 4, top - 9, name)
        for n, line in enumerate(note):
            c.drawString(RULES_X[1] + 4, top - 9 - PITCH * n, line)
        c.drawRightString(RULES_X[3] - 4, top - 9, figure)
    bottom = row_top(len(NOTES) - 1, row_height) - row_height
    c.line(RULES_X[0], TABLE_TOP, RULES_X[-1], TABLE_TOP)
    c.line(RULES_X[0], row_top(0, row_height), RULES_X[-1], row_top(0, row_height))
    c.line(RULES_X[0], bottom, RULES_X[-1], bottom)
    if row_rules:
        for k in range(1, len(NOTES)):
            c.line(RULES_X[0], row_top(k, row_height), RULES_X[-1], row_top(k, row_height))
    for x in RULES_X:
        c.line(x, TABLE_TOP, x, bottom)
    c.setFont("Times-Roman", 10)
    c.drawString(60, SCORES_TOP + 20, "Table 2: Scores of the models on the held-out set")
    c.setFont("Helvetica", SIZE)
    for k, (label, score) in enumerate(SCORES):
        y = SCORES_TOP - k * 11
        c.drawString(64, y, label)
        c.drawRightString(300, y, score)
    c.setFont("Times-Roman", 10)
    c.drawString(60, 400, "The scores were measured on the same machine for every model we trained.")
    c.showPage()
    c.save()


def is_cjk(ch):
    return any("\u3400" <= c <= "\u9fff" for c in ch.get_text())


def in_note_cell(ch, k, row_height):
    """The character stands within the notes cell of row k, between its rules."""
    x, y = ch.matrix[4], ch.matrix[5]
    return RULES_X[1] <= x and ch.x1 <= RULES_X[2] and row_top(k, row_height) - row_height <= y <= row_top(k, row_height)


def kept_cells(chars):
    """The names and figures of both tables as drawn: text, font, place."""
    names = {name for name, _, _ in NOTES} | {figure for _, _, figure in NOTES}
    names |= {label for label, _ in SCORES} | {score for _, score in SCORES}
    lines = {}
    for ch in chars:
        if is_cjk(ch) or not (SCORES_TOP - 30 <= ch.matrix[5] <= TABLE_TOP):
            continue
        key = round(ch.matrix[5], 1)
        lines.setdefault(key, []).append(ch)
    found = []
    for y, line in lines.items():
        line.sort(key=lambda ch: ch.matrix[4])
        # Pieces of a line split where the gap is wider than a word space.
        piece = [line[0]]
        for ch in line[1:] + [None]:
            if ch is not None and ch.matrix[4] - piece[-1].x1 < 0.6 * SIZE:
                piece.append(ch)
                continue
            text = "".join(c.get_text() for c in piece).strip()
            if text in names:
                found.append((text, piece[0].fontname, round(piece[0].matrix[4], 2), y))
            piece = [ch]
    return sorted(found)


@pytest.mark.parametrize("layout", list(LAYOUTS))
def test_note_cells_are_translated_in_their_cells(tmp_path, llm_env, layout):
    row_height, row_rules = LAYOUTS[layout]
    source = tmp_path / "source.pdf"
    tables_page(source, row_height, row_rules)
    out = saved_page_chars(tmp_path, llm_env, lambda path: tables_page(path, row_height, row_rules))
    text = "".join(ch.get_text() for ch in out)
    # The paragraph over the tables and the notes are translated.
    assert "quarter, and each" not in text, text
    for _, note, _ in NOTES:
        for line in note:
            assert line.replace(" ", "") not in text.replace(" ", ""), line
    # Each note's Chinese stands in its own cell.
    for k in range(len(NOTES)):
        assert any(is_cjk(ch) and in_note_cell(ch, k, row_height) for ch in out), k
    in_notes_column = [ch for ch in out if is_cjk(ch) and row_top(len(NOTES) - 1, row_height) - row_height
                       <= ch.matrix[5] <= row_top(0, row_height) and RULES_X[1] - 20 <= ch.matrix[4] <= RULES_X[3]]
    astray = [(ch.get_text(), round(ch.matrix[4], 1), round(ch.matrix[5], 1)) for ch in in_notes_column
              if not any(in_note_cell(ch, k, row_height) for k in range(len(NOTES)))]
    assert not astray, astray
    # Names and figures of both tables are drawn where they were, as they were.
    before = kept_cells(pdf_chars(source))
    assert len(before) == 2 * len(NOTES) + 2 * len(SCORES)
    assert kept_cells(out) == before
    # The table of names and figures holds no Chinese.
    assert not [ch for ch in out if is_cjk(ch) and SCORES_TOP - 30 <= ch.matrix[5] <= SCORES_TOP + 8]


# A table of regulations, as a report sets one: no rule between its columns,
# each row's note a bullet whose lines after the first hang at its text's
# indent, over two or three lines. A row's topic may run to a few points of
# its note's bullet ("Reduction of export duty  \u2022 The ministry ..."), so
# that the row is read as one line across the two cells.
BULLET_X = 210.0
BULLET_TEXT_X = 216.0
TOPIC_X = 115.0
REGULATIONS = [
    ("China", ["Spot exchange opened"],
     ["The state opened an exchange for iron ore in the port city of",
      "Rizhao to help the trading of iron ore with the coastal mills."]),
    ("India", ["Mining ban lifted in", "Karnataka"],
     ["The Supreme Court has allowed the mines of the state to open",
      "again after they put in place the plans for reclaiming the",
      "land they mined, as the court had asked them to do."]),
    ("India", ["Permits of iron ore", "mining companies", "cancelled in Karnataka"],
     ["The department of mines has issued a notice for cancelling",
      "the leases of the companies that mined past their lines."]),
    ("India", ["Reduction of export duty", "on iron ore ruled out"],
     ["The ministry ruled out a cut of the duty on iron ore from the",
      "rate of thirty percent to twenty percent this year."]),
]
REG_TOP = 600.0
REG_PITCH = 10.0


def regulation_rows():
    """Each row's top baseline, top to bottom."""
    tops, y = [], REG_TOP - 26.0
    for _, topic, note in REGULATIONS:
        tops.append(y)
        y -= REG_PITCH * max(len(topic), len(note)) + 8.0
    return tops


def regulations_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", 10)
    y = 700.0
    for line in PROSE:
        c.drawString(60, y, line)
        y -= 12.0
    c.drawString(60, REG_TOP + 12, "Table 2: Recent regulations in the iron ore industry")
    c.setFont("Helvetica", SIZE)
    c.drawString(64, REG_TOP - 12, "Country")
    c.drawString(TOPIC_X, REG_TOP - 12, "Regulation/Topic")
    c.drawString(BULLET_X, REG_TOP - 12, "Description")
    c.line(60, REG_TOP, 560, REG_TOP)
    c.line(60, REG_TOP - 16, 560, REG_TOP - 16)
    for top, (country, topic, note) in zip(regulation_rows(), REGULATIONS):
        c.drawString(64, top, country)
        for n, line in enumerate(topic):
            c.drawString(TOPIC_X, top - REG_PITCH * n, line)
        c.drawString(BULLET_X, top, "\u2022")
        for n, line in enumerate(note):
            c.drawString(BULLET_TEXT_X, top - REG_PITCH * n, line)
    bottom = regulation_rows()[-1] - REG_PITCH * 2 - 4
    c.line(60, bottom, 560, bottom)
    c.showPage()
    c.save()


def test_bullet_notes_are_translated_whole_also_where_a_topic_runs_close(tmp_path, llm_env):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    # The fixture holds the case: the last topic ends about a size before
    # the bullet, the others further from it.
    assert BULLET_X - (TOPIC_X + stringWidth(REGULATIONS[-1][1][0], "Helvetica", SIZE)) < 1.5 * SIZE
    out = saved_page_chars(tmp_path, llm_env, regulations_page)
    text = "".join(ch.get_text() for ch in out).replace(" ", "")
    # Every line of every note is translated, the third lines of a bullet
    # and the note beside the close topic too.
    left = [line for _, _, note in REGULATIONS for line in note if line.replace(" ", "") in text]
    assert not left, left
    # ...each within its own row of the notes' column.
    tops = regulation_rows()
    for k, (top, (_, topic, note)) in enumerate(zip(tops, REGULATIONS)):
        low = top - REG_PITCH * max(len(topic), len(note))
        assert any(is_cjk(ch) and BULLET_X <= ch.matrix[4] and low <= ch.matrix[5] <= top + SIZE for ch in out), k
    # The countries and topics stay as they were.
    for _, topic, _ in REGULATIONS:
        for line in topic:
            assert line.replace(" ", "") in text, line
    assert not [ch for ch in out if is_cjk(ch) and ch.matrix[4] < BULLET_X - 2 and ch.matrix[5] < REG_TOP - 16]
