"""A form that draws each cell of a row as a box of its own: the text of one
cell may run up to the side it shares with the next, a point or two from
the next cell's text on the same baseline. Read as one line across the side,
the two cells went out as one text and the translation was drawn over both
cells. Hand-made reportlab pages saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, sent_texts

logging.disable(logging.CRITICAL)

SIDES = [36.0, 216.0, 396.0, 576.0]  # the boxes' upright sides, left to right
BOTTOM, TOP = 560.0, 650.0
PAD = 1.4  # from a box's side to its text, and from its text to the next side
# Each cell's lines, top first; the first line of each runs up to the cell's
# right side.
CELLS = [
    ["Review Board for the Army and its records", "Second floor of the north building",
     "Open on working days only"],
    ["Suite three hundred nine at the Navy Yard", "Letters reach the board within a week",
     "Forms sent by mail are answered"],
    ["Visit the portal of the board online", "Upload the scanned pages of the claim",
     "Keep a copy of everything you send"],
]


def form_page(path):
    from reportlab.pdfbase.pdfmetrics import stringWidth
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica-Bold", 10)
    c.drawCentredString(306, 670, "SUBMIT THE COMPLETED APPLICATION TO THE ADDRESS BELOW")
    c.setLineWidth(0.5)
    for (left, right), lines in zip(zip(SIDES, SIDES[1:]), CELLS):
        c.rect(left, BOTTOM, right - left, TOP - BOTTOM, stroke=1, fill=0)
        # The size that sets the first line from one padding after the left
        # side to one padding before the right side.
        size = 8 * (right - left - 2 * PAD) / stringWidth(lines[0], "Helvetica", 8)
        c.setFont("Helvetica", size)
        for i, text in enumerate(lines):
            c.drawString(left + PAD, TOP - 12 - 11 * i, text)
    c.showPage()
    c.save()


def test_the_cells_of_a_row_of_boxes_are_translated_each_in_its_box(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    source = tmp_path / "form.pdf"
    form_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = sent_texts(llm_env)
    # Every cell's first line went out, and with no other cell's.
    for k, lines in enumerate(CELLS):
        holding = [text for text in sent if lines[0][:20] in text]
        assert holding, (lines[0], sent)
        others = [other[0] for j, other in enumerate(CELLS) if j != k and other[0][:20] in holding[0]]
        assert not others, (lines[0], holding[0])

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = [ch for ch in cjk_chars(output) if BOTTOM < ch.matrix[5] < TOP]
    assert chars, "nothing translated"
    # Each cell's translation stands inside its box: no ideograph crosses a
    # side two boxes share.
    crossing = [(ch.get_text(), round(ch.x0, 1), round(ch.x1, 1)) for ch in chars
                if any(ch.x0 < side < ch.x1 for side in SIDES[1:-1])]
    assert not crossing, crossing
