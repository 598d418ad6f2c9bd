"""A two-column report whose left column opens with a bold lead-in ending in
a stop, level with the right column's first line: a paragraph carried over
from the column before. The right column's text is no paragraph the lead-in
runs into; set again with it, it would span both columns over the text under
each, and the overlap would keep all three in English. After save every part
is translated. A hand-made reportlab page, saved against the stand-in
service."""

import logging

import pytest

from pdf_fixtures import cjk_fonts_present, pdf_chars, save_warnings

logging.disable(logging.CRITICAL)

SIZE = 9
PITCH = 12
LEFT, RIGHT = 54, 320
# The middle of the gutter: the left column's longest line ends at 310.
GUTTER = 315
LEAD_IN = "2013 was a good year."
# The left column under the lead-in, and the right column from its top: the
# end of a paragraph the column before began, then a paragraph of its own.
LEFT_LINES = [
    "The capital markets view of resource companies would disagree",
    "but for iron ore exporters the year was a good one. The world's",
    "largest exporter will likely see its exports rise by a sixth in",
    "volume and by a little in price, an extra sum of revenue for the",
    "producers, and little wonder that some paid off their debt early.",
]
RIGHT_LINES = [
    "into the next year. Longer-term, although most analysts predict",
    "a lower price point, it is difficult to gauge the effects of this",
    "price on the high cost producers who pump ore into the market",
    "at a cost around the price that the market has paid this year.",
    None,
    "For the moment, iron ore producers have their confidence back,",
    "with several of them announcing renewed expansion plans for their",
    "operations. It may take longer for the capital markets to regain",
    "their interest, but the next year is looking to improve on this.",
]


def report_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    top = 700
    c.setFont("Helvetica-Bold", SIZE)
    c.drawString(LEFT, top, LEAD_IN)
    c.setFont("Helvetica", SIZE)
    for k, line in enumerate(LEFT_LINES):
        c.drawString(LEFT, top - PITCH * (k + 1), line)
    for k, line in enumerate(RIGHT_LINES):
        if line:
            c.drawString(RIGHT, top - PITCH * k, line)
    c.showPage()
    c.save()


def test_lead_in_and_the_next_columns_text_are_each_translated(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")

    source = tmp_path / "report.pdf"
    report_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    messages = save_warnings(source, output)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert [m for m in messages if "coverage incomplete" in m] == []
    # No English word of any part is left on the page, in either column.
    left_in_english = "".join(ch.get_text() for ch in pdf_chars(output) if ch.get_text().isascii())
    for word in ["good", "capital", "Longer", "moment", "expansion"]:
        assert word not in left_in_english, (word, left_in_english)
    # Each translation stays in its column: none is drawn across the gutter.
    across = [(ch.get_text(), round(ch.x0), round(ch.y0)) for ch in pdf_chars(output)
              if "ZVKCJK" in ch.fontname and ch.x0 < GUTTER < ch.x1]
    assert across == []
