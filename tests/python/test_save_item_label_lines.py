"""Bullet items "Label: phrase → phrase" whose text after the bold label
ends its first line, and whose second line, opening with the arrow, is short
and ends left of where that first line's text starts. The item reads down:
its translation goes on from beside the label into the second line, which
starts where the source's did (the arrow's place given back to the text
once the answer moves the arrow's placeholder elsewhere), and no line of it
is squeezed in between. Hand-made reportlab page, saved against the
stand-in service (filler, then the placeholders at the end)."""

import collections
import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

SIZE = 10
ARROW = "\u2192"
BULLET_X, LABEL_X, BODY_X = 320.0, 330.0, 337.0
# Each item: its bold label, the first line's words after it, and the
# second line's words after the arrow, a line that ends left of where the
# first line's words start.
ITEMS = [
    ("Phrasal replacements:", "Bush administration", "White House"),
    ("Intra-phrasal reorderings:", "margin of error", "error margin"),
    ("Lexical substitutions:", "sharp rise", "steep increase"),
]
TOP, PITCH, GAP = 700.0, 12.0, 14.0


def fonts():
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont

    base = "/usr/share/fonts/truetype/dejavu/"
    for name, file in (("ItemSerif", "DejaVuSerif.ttf"), ("ItemSerifBold", "DejaVuSerif-Bold.ttf"),
                       ("ItemSerifItalic", "DejaVuSerif-Italic.ttf")):
        pdfmetrics.registerFont(TTFont(name, base + file))


def items_page(path):
    """The items one under the other in a right-hand column; returns each
    item's two baselines."""
    from reportlab.pdfgen import canvas

    fonts()
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    # A left column of prose, so the items stand in a column of their own.
    c.setFont("ItemSerif", SIZE)
    for i in range(20):
        c.drawString(72, TOP - PITCH * i, "The model learns its pairs from text.")
    baselines = []
    y = TOP
    for label, first, second in ITEMS:
        c.setFont("ItemSerif", SIZE)
        c.drawString(BULLET_X, y, "\u2022")
        c.setFont("ItemSerifBold", SIZE)
        c.drawString(LABEL_X, y, label)
        body_x = LABEL_X + c.stringWidth(label + " ", "ItemSerifBold", SIZE)
        c.setFont("ItemSerifItalic", SIZE)
        c.drawString(body_x, y, first)
        c.setFont("ItemSerif", SIZE)
        c.drawString(BODY_X, y - PITCH, ARROW)
        c.setFont("ItemSerifItalic", SIZE)
        c.drawString(BODY_X + c.stringWidth(ARROW + " ", "ItemSerif", SIZE), y - PITCH, second)
        baselines.append((y, y - PITCH))
        y -= PITCH + GAP
    c.showPage()
    c.save()
    return baselines


def test_item_second_line_starts_where_the_source_did(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    llm_env.command({"answer_scale": 2})
    source = tmp_path / "items.pdf"
    baselines = items_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    rows = collections.defaultdict(list)
    for ch in cjk_chars(output):
        if ch.x0 > 300:
            rows[round(ch.matrix[5], 1)].append(ch.matrix[4])
    assert rows, "nothing was placed in the items' column"
    for (first, second), (label, _, _) in zip(baselines, ITEMS):
        starts = {y: min(xs) for y, xs in rows.items() if second - 0.5 <= y <= first + 0.5}
        on_second = [x for y, x in starts.items() if abs(y - second) <= 0.5]
        # The second line holds the text, from where the source's started.
        assert on_second, (label, sorted(starts.items()))
        assert on_second[0] <= BODY_X + 1.0, (label, sorted(starts.items()))
        # Nothing of the item stands between its two lines.
        between = [y for y in starts if second + 0.5 < y < first - 0.5]
        assert not between, (label, sorted(starts.items()))
