"""A sentence that leads into a display formula kept where it stands, with a
translation shorter than its source: its lines end where its source ended,
right over the display, and the room the shorter translation frees lies
above them, between it and the paragraph before."""

import pytest

from pdf_fixtures import math_font, saved_page_chars

ABOVE = [
    "The models of this section are fitted to the same sample of galaxies and the",
    "same redshift range as the models of the previous section of this paper.",
]
LEAD_IN = [
    "The radial coordinate is chosen as the present day value of the areal distance",
    "and the models are defined by the density distributions given at the present",
    "instant and at last scattering, which are parametrized as follows:",
]
BELOW = [
    "where the constants are fitted to the same sample as the models above it and",
    "the errors of the fit are given in the second table of this paper.",
]
LEAD_TOP = 664.0
LEADING = 12.0
DISPLAY = 614.0


def page(path, tmp_path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    for lines, top in ((ABOVE, 700.0), (LEAD_IN, LEAD_TOP), (BELOW, DISPLAY - 28)):
        for i, line in enumerate(lines):
            c.setFont("Times-Roman", 10)
            c.drawString(72, top - LEADING * i, line)
    x = 200.0
    for text, font in (("a", "TestMathItalic"), (" = ", "Times-Roman"), ("b", "TestMathItalic"),
                       (" + ", "Times-Roman"), ("c", "TestMathItalic")):
        c.setFont(font, 10)
        c.drawString(x, DISPLAY, text)
        x += pdfmetrics.stringWidth(text, font, 10)
    c.setFont("Times-Roman", 10)
    c.drawString(500, DISPLAY, "(1)")
    c.showPage()
    c.save()


def test_a_shorter_lead_in_ends_on_its_display(tmp_path, llm_env):
    chars = saved_page_chars(tmp_path, llm_env, lambda path: page(path, tmp_path))
    ideographs = [ch for ch in chars if "\u4e00" <= ch.get_text() <= "\u9fff"]
    last_source = LEAD_TOP - LEADING * (len(LEAD_IN) - 1)
    lead = sorted({round(ch.matrix[5], 1) for ch in ideographs
                   if last_source - 3 <= ch.matrix[5] <= LEAD_TOP + 3}, reverse=True)
    # Shorter: fewer lines than the source's three, the last on the source's last.
    assert 1 <= len(lead) < len(LEAD_IN), lead
    assert lead[-1] == pytest.approx(last_source, abs=1.0), lead
    # The display stays where it stands, under the lead-in's last line.
    display = [ch for ch in chars if "TestMathItalic" in ch.fontname and ch.get_text() in "abc"]
    assert display and all(abs(ch.matrix[5] - DISPLAY) < 0.5 for ch in display), display
