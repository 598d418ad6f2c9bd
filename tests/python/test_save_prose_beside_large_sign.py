"""A paragraph of 8-point prose that names a symbol drawn larger than its
words (a math font's eta at 9.7 points, as some journals set them) is prose:
save translates it like its neighbours instead of keeping it English as a
piece of a display formula. A hand-made reportlab page saved against the
stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, math_font, pdf_chars

logging.disable(logging.CRITICAL)

BODY = "Times-Roman"
SIZE = 8.0
SIGN_SIZE = 9.7
# Each line: pieces of (text, in the math font at the sign's size).
PARAGRAPH = [
    [("The basic idea of the algorithm is that eventually only one process", False)],
    [("broadcasts new alive messages every ", False), ("\u03b7", True), (" time units, and that copies of", False)],
    [("these messages reach the rest of the active processes, either directly", False)],
    [("or indirectly by broadcasting them again to every neighbour it knows.", False)],
]
NEIGHBOUR = [
    "In order to satisfy the second property, we include a wait instruction",
    "at the beginning of the first task, after which the process writes the",
    "value of its leader in stable storage, where every process can read it.",
]


def sign_page(path, tmp_path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(594, 783))
    y = 700.0
    for line in PARAGRAPH:
        x = 72.0
        for text, sign in line:
            font, size = ("TestMathItalic", SIGN_SIZE) if sign else (BODY, SIZE)
            c.setFont(font, size)
            c.drawString(x, y, text)
            x += pdfmetrics.stringWidth(text, font, size)
        y -= 10
    y -= 10
    c.setFont(BODY, SIZE)
    for line in NEIGHBOUR:
        c.drawString(72, y, line)
        y -= 10
    c.showPage()
    c.save()


def test_prose_beside_a_larger_math_sign_is_translated(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "sign.pdf"
    sign_page(source, tmp_path)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")

    # No word of either paragraph is left drawn in the body face, and both
    # paragraphs' places hold Chinese.
    left = "".join(ch.get_text() for ch in pdf_chars(output) if ch.fontname.endswith(BODY))
    assert "broadcasts" not in left and "algorithm" not in left, left
    assert "stable" not in left, left
    tops = {round(ch.y0) for ch in cjk_chars(output)}
    assert any(660 <= t <= 705 for t in tops), sorted(tops)
    assert any(620 <= t <= 655 for t in tops), sorted(tops)
