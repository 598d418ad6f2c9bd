"""A title or heading of two or more lines set solid (its lines as far apart
as its size) takes no readable line pitch at a size near its own: the
translation would shrink far below its source size to keep the source's
pitch. Where the page has room under the block, before the text below it,
the block runs on into that room at a larger size instead, and stays clear
of that text. Hand-made reportlab pages saved against the stand-in service,
which answers with about one ideograph per two characters of the source: the
title's translation takes two lines at any size near its own."""

import logging

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars

logging.disable(logging.CRITICAL)

TITLE_SIZE = 24.0
BODY_SIZE = 9.0
LEFT = 72.0
TITLE = [
    "How Readers Notice Short Visual Alerts",
    "on Small Phone Screens While Walking",
]
AUTHOR_LINES = ["Maria Example, Department of Applied Studies, Some University"]
BODY = [
    "We asked forty readers to walk a fixed route while short alerts appeared on",
    "the screen of a phone held in one hand, and we measured how quickly they",
    "noticed each alert, how often they missed one, and what they remembered of",
    "it afterwards. Alerts that moved were noticed sooner than alerts that only",
    "changed colour, and readers who walked faster missed more of both kinds.",
]


def draw_page(path, title_font, gap_below):
    """The title at TITLE_SIZE on a pitch of its size, `gap_below` from its
    last baseline to the author line, then a body paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    c.setFont(title_font, TITLE_SIZE)
    for line in TITLE:
        c.drawString(LEFT, y, line)
        y -= TITLE_SIZE
    y += TITLE_SIZE - gap_below
    c.setFont("Helvetica", BODY_SIZE)
    for line in AUTHOR_LINES:
        c.drawString(LEFT, y, line)
        y -= 24
    for line in BODY:
        c.drawString(LEFT, y, line)
        y -= 11
    c.showPage()
    c.save()


@pytest.mark.parametrize(
    "title_font,gap_below",
    [
        ("Helvetica-Bold", 60.0),
        ("Times-Bold", 60.0),
        ("Helvetica-Bold", 90.0),
    ],
)
def test_a_solid_title_with_room_below_keeps_near_its_size(tmp_path, llm_env, title_font, gap_below):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "title.pdf"
    draw_page(source, title_font, gap_below)
    llm_env.command({"answer_scale": 2})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    ours = [c for c in chars if "ZVKCJK" in c.fontname and c.get_text().strip()]
    # The title's translation is whatever is set larger than the body.
    title = [c for c in ours if c.size > 1.5 * BODY_SIZE]
    rest = [c for c in ours if c.size <= 1.5 * BODY_SIZE]
    assert title and rest, "the page was not translated"
    assert not [c for c in chars if "ZVKCJK" not in c.fontname and c.size > 1.5 * BODY_SIZE
                and c.get_text().isalpha()], "the title kept its English"
    sizes = sorted({round(c.size, 2) for c in title})
    assert min(sizes) >= 0.8 * TITLE_SIZE - 0.05, sizes
    # The title stays over the text under it: its lowest glyph ends above
    # the top of the highest glyph of the author line.
    assert min(c.y0 for c in title) >= max(c.y1 for c in rest), (min(c.y0 for c in title),
                                                                 max(c.y1 for c in rest))
