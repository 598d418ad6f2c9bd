"""A box of a journal page (a white heading on a dark bar over a light
background, bullet items on it) is text: its heading is translated and drawn
white on the bar, and each item is set as one paragraph over the box's
width. A plot drawn on a filled panel of its own keeps its labels. A
hand-made reportlab page saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars, sent_texts

logging.disable(logging.CRITICAL)

BOX_X0, BOX_X1 = 300, 560
BAR_Y0, BAR_Y1 = 680, 707
PANEL_Y0 = 540
HEADING = "Main messages"
# Each item: lines set flush at both sides, the last a short word.
ITEMS = [
    ["Eradication therapy (plus iron administration) is more",
     "effective than iron administration alone for the treatment",
     "of IDA."],
    ["A strategy of population based screening and treatment",
     "for infection to prevent anaemia is not currently recom-",
     "mended."],
]
# The second item's translation: a line and a third at the item's size,
# which ends on the item's second line, before its short third one.
ITEM_ANSWER = "• " + "根除治疗加铁剂比单用铁剂更有效" * 2 + "治疗"
# The plot's labels: text, x, baseline, font, size.
LABELS = [
    ("Vi", 130, 640, "Helvetica-Oblique", 7),
    ("Intracellular", 110, 600, "Helvetica", 7),
    ("1.0", 64, 660, "Helvetica", 6),
    ("0", 78, 548, "Helvetica", 6),
    ("50", 160, 548, "Helvetica", 6),
]
PARAGRAPH = ["The induced electric field was estimated from the spatial gradient",
             "of the extracellular potential recorded at seven sites around the",
             "cell body, assuming a homogeneous and isotropic medium, and its",
             "strength fell with distance from the stimulation electrode as the",
             "model predicts for a point source in such a medium."]


def box_page(path):
    """The box at the top right, the plot on its panel at the top left, body
    text under both."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(594, 783))
    # The box: bar, background, a white rule between them.
    c.setFillGray(0.45)
    c.rect(BOX_X0, BAR_Y0, BOX_X1 - BOX_X0, BAR_Y1 - BAR_Y0, stroke=0, fill=1)
    c.setFillGray(0.9)
    c.rect(BOX_X0, PANEL_Y0, BOX_X1 - BOX_X0, BAR_Y0 - PANEL_Y0, stroke=0, fill=1)
    c.setStrokeGray(1)
    c.setLineWidth(2)
    c.line(BOX_X0, BAR_Y0 - 1, BOX_X1, BAR_Y0 - 1)
    c.setFillGray(1)
    c.setFont("Helvetica-Bold", 10)
    c.drawString(BOX_X0 + 6, BAR_Y0 + 9, HEADING)
    c.setFillGray(0)
    y = BAR_Y0 - 16
    for item in ITEMS:
        c.setFont("Helvetica", 9.5)
        c.drawString(BOX_X0 + 6, y, "\u2022")
        c.setFont("Helvetica", 9.5)
        for line in item:
            c.drawString(BOX_X0 + 18, y, line)
            y -= 11
    # The plot: its panel, frame, axes and a curve, labels inside and at
    # its edges.
    c.setFillGray(0.95)
    c.rect(60, PANEL_Y0 + 16, 200, 130, stroke=0, fill=1)
    c.setStrokeGray(0)
    c.setLineWidth(0.5)
    c.line(76, 560, 256, 560)
    c.line(76, 560, 76, 680)
    curve = c.beginPath()
    curve.moveTo(76, 570)
    for i in range(1, 41):
        curve.lineTo(76 + 4 * i, 610 + 40 * ((i % 10) / 10.0 - 0.5))
    c.drawPath(curve, stroke=1, fill=0)
    c.setFillGray(0)
    for text, x, y0, font, size in LABELS:
        c.setFont(font, size)
        c.drawString(x, y0, text)
    c.setFont("Times-Roman", 10)
    y = 500
    for line in PARAGRAPH * 3:
        c.drawString(52, y, line)
        y -= 12
    c.drawString(290, 40, "218")
    c.showPage()
    c.save()


def test_box_heading_and_items_are_text_and_plot_labels_stay(tmp_path, llm_env):
    source = tmp_path / "box.pdf"
    box_page(source)
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"answers": {ITEMS[1][0]: ITEM_ANSWER}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = sent_texts(llm_env)
    assert HEADING in sent, sent
    assert any("Eradication therapy" in text for text in sent), sent
    words = set(" ".join(sent).split())
    for text, *_ in LABELS:
        assert text not in words, (text, sent)

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    cjk = [ch for ch in chars if "ZVKCJK" in ch.fontname]
    # The heading's translation: on the bar, inside it, in white.
    on_bar = [ch for ch in cjk if ch.y0 < BAR_Y1 and ch.y1 > BAR_Y0]
    assert on_bar, "the heading was not translated"
    for ch in on_bar:
        assert BOX_X0 <= ch.x0 and ch.x1 <= BOX_X1 and BAR_Y0 <= ch.y0 and ch.y1 <= BAR_Y1, (ch.x0, ch.y0)
        colour = ch.graphicstate.ncolor
        colour = colour if isinstance(colour, (tuple, list)) else (colour,)
        assert all(component >= 0.99 for component in colour), colour
    # The items: each set as one paragraph over the box's width, none ending
    # in a line of one or two characters under a line the text did not fill.
    rows = {}
    for ch in cjk:
        if BOX_X0 <= ch.x0 <= BOX_X1 and PANEL_Y0 <= ch.y0 < BAR_Y0:
            rows.setdefault(round(ch.y0), []).append(ch)
    assert len(rows) >= 3, "the items were not translated"
    ys = sorted(rows, reverse=True)
    widest = max(max(ch.x1 for ch in row) for row in rows.values())
    for upper, lower in zip(ys, ys[1:]):
        em = rows[upper][0].size
        if upper - lower < 1.6 * em and len(rows[lower]) <= 2:
            text = "".join(ch.get_text() for ch in rows[upper])
            assert max(ch.x1 for ch in rows[upper]) >= widest - 2 * em, (text, rows[lower][0].get_text())
    assert any("".join(ch.get_text() for ch in row).startswith("根除治疗") for row in rows.values())
    # The plot's labels where the source drew them, in their font.
    drawn = {(round(ch.x0, 1), round(ch.y0, 1), ch.get_text()) for ch in chars if "Helvetica" in ch.fontname}
    labels = [ch for ch in pdf_chars(source) if "Helvetica" in ch.fontname and ch.size < 8]
    assert len(labels) == sum(len(text) for text, *_ in LABELS)
    for ch in labels:
        assert (round(ch.x0, 1), round(ch.y0, 1), ch.get_text()) in drawn, (ch.get_text(), ch.x0, ch.y0)
