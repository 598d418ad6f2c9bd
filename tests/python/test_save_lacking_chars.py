"""A character the output CJK face lacks does not keep its paragraph English:
the translation is set all the same and the character is drawn from the
system's other CJK face, where it stands in the text. Hand-made pages (a
serif TrueType face that draws the fraction slash and the s with comma)
saved against the stand-in service and read back with pdfminer.six."""

import os
import subprocess

import pytest


from pdf_fixtures import pdf_chars, save_warnings

SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
# The output face that lacks them, and the face that draws what the Noto CJK faces lack (the fraction slash, the s with comma).
OUTPUT_FACE = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
FALLBACK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

LINES = [
    "Each worker takes 1\u20444 of the queue and hands the rest to the next one in",
    "line; the server in Timi\u0219oara tells every worker which part of the queue it",
    "owns, so that no two workers ever take the same cell of the array twice.",
]
PROSE = "Each worker takes"

HEAD = "\u6bcf\u4e2a\u5de5\u4f5c\u8005\u53d6\u961f\u5217\u7684 \u27e60\u27e7\u2044\u27e61\u27e7\uff0c"
TAIL = (
    "\u544a\u8bc9\u6bcf\u4e2a\u5de5\u4f5c\u8005\u5b83\u62e5\u6709\u961f\u5217\u7684"
    "\u54ea\u4e00\u90e8\u5206\uff0c\u6240\u4ee5\u4e24\u4e2a\u5de5\u4f5c\u8005\u4ece"
    "\u4e0d\u53d6\u540c\u4e00\u4e2a\u5355\u5143\u3002"
)

# (the translation, the characters in it the output face lacks): the
# fraction slash the translation keeps between the digits, and a letter of
# a place name it keeps as spelt.
CASES = [
    pytest.param(HEAD + "Timi\u0219oara \u7684\u670d\u52a1\u5668" + TAIL, "\u2044\u0219",
                 id="fraction slash and s with comma below"),
    pytest.param(HEAD + "\u8fd9\u53f0\u670d\u52a1\u5668" + TAIL, "\u2044", id="fraction slash alone"),
]


def page(path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("FixtureSerif", SERIF))
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 700.0
    for line in LINES:
        c.setFont("FixtureSerif", 10)
        c.drawString(72, y, line)
        y -= 12.5
    c.showPage()
    c.save()


@pytest.mark.parametrize("answer, lacking", CASES)
def test_a_lacking_character_is_drawn_from_the_other_face(tmp_path, llm_env, answer, lacking):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    if not all(os.path.exists(p) for p in (SERIF, OUTPUT_FACE, FALLBACK)):
        pytest.skip("the fixture's faces are not on this machine")
    source = tmp_path / "page.pdf"
    page(source)
    llm_env.command({"answers": {PROSE: answer}})
    output = tmp_path / "out.pdf"
    said = " ".join(save_warnings(source, output))
    assert "missing-glyph" not in said
    chars = pdf_chars(output)
    drawn = "".join(ch.get_text() for ch in chars)
    # The paragraph is translated: its ideographs are drawn, its English is gone.
    assert "\u6bcf\u4e2a\u5de5\u4f5c\u8005" in drawn
    assert "worker" not in drawn
    for c in lacking:
        found = [ch for ch in chars if ch.get_text() == c]
        assert len(found) == 1, (c, drawn)
        # Drawn with ink of its own, not as an empty box.
        assert found[0].x1 - found[0].x0 > 0.3
    # The output face cannot map what it lacks: a second face draws it.
    listed = subprocess.run(["pdffonts", str(output)], capture_output=True, text=True).stdout
    assert len([line for line in listed.splitlines() if line.startswith("ZVK")]) == 2, listed
    one = next(ch for ch in chars if ch.get_text() == "\u2044")
    before = [ch for ch in chars if ch.get_text() == "1" and abs(ch.matrix[5] - one.matrix[5]) < 0.5]
    after = [ch for ch in chars if ch.get_text() == "4" and abs(ch.matrix[5] - one.matrix[5]) < 0.5]
    assert before and after
    # In its place between the digits, over neither.
    assert before[0].x1 <= one.x0 + 0.5 and one.x1 <= after[0].x0 + 0.5
