"""Notes under a table of figures: each opens with its own mark, set small
and raised, and says a sentence that holds years and page ranges. They are
prose of the page and go to the translator, whether the table's caption
stands over the table, under the notes, or nowhere; the table's figures stay
as they are and its caption is translated. Hand-made reportlab pages, saved
against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import sent_texts

logging.disable(logging.CRITICAL)

BODY = [
    "The measurements below were taken over three seasons at each of the",
    "stations, and every station was visited by the same two observers in",
    "the morning. The table gives the mean of the readings for each site.",
]
ROWS = [
    ("Cathedral Peak", ["0.90", "8.64", "12.1", "41.3"]),
    ("Mirror Lake", ["1.15", "7.02", "9.40", "38.2"]),
    ("Upper Basin", ["0.62", "10.31", "15.7", "55.0"]),
    ("Long Meadow", ["2.04", "6.77", "7.25", "29.6"]),
]
CAPTION = "Table 2: Mean readings per station over the three seasons."
# Each note with words of it that reach the translator (its numbers travel
# as placeholders).
NOTES = [
    ("1", "Readings from 2019 to 2021 were left out, as pages 12\u201315 of the report explain.",
     "were left out, as pages"),
    ("2", "The observers changed in 2020; pages 3\u20134 of the appendix give the details.",
     "of the appendix give the details"),
]
BODY_SIZE = 10.9
TABLE_SIZE = 8.0
MARK_SIZE = 5.9
# A note's mark stands this far over the note's baseline.
MARK_RISE = 2.9


def page(path, caption):
    """A paragraph, then the table with its notes under it; the caption
    "above" the table, "below" its notes, or none."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", BODY_SIZE)
    for i, text in enumerate(BODY):
        c.drawString(72, 720 - 13.5 * i, text)
    y = 670
    if caption == "above":
        c.setFont("Times-Roman", 10)
        c.drawString(72, y, CAPTION)
        y -= 24
    c.setFont("Times-Roman", TABLE_SIZE)
    for label, values in ROWS:
        c.drawString(80, y, label)
        for k, value in enumerate(values):
            c.drawRightString(260 + 70 * k, y, value)
        y -= 13.5
    y -= 4
    for mark, text, _ in NOTES:
        c.setFont("Times-Roman", MARK_SIZE)
        c.drawString(74, y + MARK_RISE, mark)
        c.setFont("Times-Roman", TABLE_SIZE)
        c.drawString(74 + c.stringWidth(mark, "Times-Roman", MARK_SIZE) + 0.5, y, text)
        y -= 10
    if caption == "below":
        c.setFont("Times-Roman", 10)
        c.drawString(72, y - 12, CAPTION)
    c.showPage()
    c.save()


@pytest.mark.parametrize("caption", ["above", "below", "none"])
def test_notes_under_a_table_are_translated_and_its_figures_kept(tmp_path, llm_env, caption):
    source = tmp_path / "notes.pdf"
    page(source, caption)
    z.save(str(source), str(tmp_path / "out.pdf"))
    sent = sent_texts(llm_env)
    joined = "\n".join(sent)
    for _, _, words in NOTES:
        assert words in joined, sent
    # The table's rows are kept as set, labels and figures alike.
    for label, _ in ROWS:
        assert label not in joined, sent
    if caption != "none":
        assert any(t.startswith("Table 2") or "Mean readings per station" in t for t in sent), sent
