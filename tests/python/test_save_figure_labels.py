"""The labels drawn in a chart (tick values, axis symbols, a word inside the
drawing, a panel letter at its corner) stay English and where they stand
after save, while the chart's caption and the paragraph beside it are
translated. A hand-made reportlab page saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars, sent_texts

logging.disable(logging.CRITICAL)

# Each label: text, x, baseline, font, size.
LABELS = [
    ("c", 52, 664, "Helvetica-Bold", 12),              # panel letter at the frame's top left corner
    ("Vi", 150, 620, "Helvetica-Oblique", 6),          # axis symbol inside
    ("Intracellular", 140, 610, "Helvetica", 6),       # a word inside
    ("1.0", 62, 642, "Helvetica", 6),                  # tick values left of the axis
    ("0.5", 62, 572, "Helvetica", 6),
    ("0", 70, 492, "Helvetica", 6),                    # tick values below the axis
    ("50", 168, 492, "Helvetica", 6),
    ("100", 264, 492, "Helvetica", 6),
]
CAPTION = ["Figure 1 Membrane potential of the patched neuron while the field",
           "oscillates; the traces show the mean over ten trials."]
PARAGRAPH = ["The induced electric field was estimated from the spatial gradient",
             "of the extracellular potential recorded at seven sites around the",
             "cell body, assuming a homogeneous and isotropic medium, and its",
             "strength fell with distance from the stimulation electrode as the",
             "model predicts for a point source in such a medium."]


def finish_with_body_text(c, top, copies):
    """Sets `copies` copies of the paragraph in 10 pt Times from baseline
    `top` down, under what the page holds, and ends the page."""
    c.setFont("Times-Roman", 10)
    y = top
    for line in PARAGRAPH * copies:
        c.drawString(52, y, line)
        y -= 12
    c.showPage()
    c.save()


def cjk_spans(output):
    """The saved page's spans in the CJK font, each as (baseline from the
    bottom of the page, x0, x1, text, bold)."""
    import pymupdf

    spans = []
    for block in pymupdf.open(str(output))[0].get_text("rawdict")["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                text = "".join(ch["c"] for ch in span["chars"]).strip()
                if text and "ZVKCJK" in span["font"]:
                    spans.append((round(783 - span["origin"][1]), span["bbox"][0], span["bbox"][2], text,
                                  bool(span["flags"] & 16)))
    return spans


def chart_page(path):
    """A chart at the top left (frame lines, a curve), its labels, a caption
    below it, and a paragraph of body text in the column beside it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(594, 783))
    c.setFont("Times-Roman", 9)
    c.drawString(52, 748, "Journal of Field Studies")
    c.setLineWidth(0.5)
    c.line(72, 500, 272, 500)  # x axis
    c.line(72, 500, 72, 660)   # y axis
    curve = c.beginPath()
    curve.moveTo(72, 520)
    for i in range(1, 41):
        curve.lineTo(72 + 5 * i, 580 + 50 * ((i % 10) / 10.0 - 0.5))
    c.drawPath(curve, stroke=1, fill=0)
    for text, x, y, font, size in LABELS:
        c.setFont(font, size)
        c.drawString(x, y, text)
    c.setFont("Times-Roman", 9)
    y = 470
    for line in CAPTION:
        c.drawString(52, y, line)
        y -= 11
    c.setFont("Times-Roman", 10)
    y = 660
    for line in PARAGRAPH:
        c.drawString(300, y, line)
        y -= 12
    c.drawString(290, 40, "218")
    c.showPage()
    c.save()


def test_chart_labels_stay_while_caption_and_paragraph_are_translated(tmp_path, llm_env):
    source = tmp_path / "chart.pdf"
    chart_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = " ".join(sent_texts(llm_env))
    assert "Membrane potential" in sent and "extracellular potential" in sent, sent
    words = set(sent.split())
    for text, *_ in LABELS:
        assert text not in words, (text, sent)

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    assert cjk_chars(output), "nothing translated"
    drawn = {}
    for ch in pdf_chars(output):
        drawn.setdefault((round(ch.y0), ch.fontname.split("+")[-1]), []).append((ch.x0, ch.get_text()))
    # Every glyph of the labels (the only Helvetica on the page) where the
    # source drew it, in its font.
    label_chars = [s for s in pdf_chars(source) if "Helvetica" in s.fontname]
    assert len(label_chars) == sum(len(text) for text, *_ in LABELS)
    for ch in label_chars:
        font = ch.fontname.split("+")[-1]
        row = drawn.get((round(ch.y0), font), [])
        assert any(abs(ox - ch.x0) < 0.5 and t == ch.get_text() for ox, t in row), (ch.get_text(), ch.x0, ch.y0)


# Three chart panels side by side, each with the same row of tick values
# under its axis, so that the row reads "0 0.2 0.4 0.6   0 0.2 ..." across the
# page, and a caption beside them whose bold label runs into its title at a
# plain word space ("Figure 4 Ephaptic coupling ...").
PANEL_XS = [320, 406, 492]
TICKS = ["0", "0.2", "0.4", "0.6"]
CAPTION_LEAD = "Figure 4"
PANEL_CAPTION = ["Ephaptic coupling leads to coordinated spiking activity among",
                 "nearby neurons. (a) Four neurons with somata located within a",
                 "small patch of tissue were patched with intracellular electrodes.",
                 "(b) Intracellular and extracellular activity during injection."]
CAPTION_X, CAPTION_Y, CAPTION_SIZE = 52, 700, 8


def panels_page(path):
    """The caption at the top left, the three panels to its right, and body
    text under both."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(594, 783))
    c.setLineWidth(0.5)
    for x in PANEL_XS:
        c.line(x, 600, x + 80, 600)  # x axis
        c.line(x, 600, x, 700)       # y axis
        c.line(x, 620, x + 80, 680)  # the data
        c.setFont("Helvetica", 6)
        for i, tick in enumerate(TICKS):
            c.drawString(x + 24 * i, 592, tick)
    c.setFont("Helvetica-Bold", CAPTION_SIZE)
    c.drawString(CAPTION_X, CAPTION_Y, CAPTION_LEAD)
    title_x = CAPTION_X + c.stringWidth(CAPTION_LEAD + " ", "Helvetica-Bold", CAPTION_SIZE)
    c.setFont("Helvetica", CAPTION_SIZE)
    y = CAPTION_Y
    for i, line in enumerate(PANEL_CAPTION):
        c.drawString(title_x if i == 0 else CAPTION_X, y, line)
        y -= 10
    finish_with_body_text(c, 540, 3)


def test_tick_rows_stay_figure_text(tmp_path, llm_env):
    source = tmp_path / "panels.pdf"
    panels_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    # No tick value went out for translation, not even the pieces of the row
    # between two panels.
    sent = sent_texts(llm_env)
    assert any("Ephaptic coupling" in text for text in sent), sent
    for text in sent:
        assert "0.6" not in text and "0.4" not in text, (text, sent)

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    # Every tick value where the source drew it, in its font.
    drawn = {(round(ch.x0, 1), round(ch.y0, 1), ch.get_text()) for ch in pdf_chars(output)
             if "Helvetica" in ch.fontname}
    ticks = [ch for ch in pdf_chars(source) if ch.fontname.endswith("Helvetica") and ch.size < 7]
    assert len(ticks) == len(PANEL_XS) * sum(len(t) for t in TICKS)
    for ch in ticks:
        assert (round(ch.x0, 1), round(ch.y0, 1), ch.get_text()) in drawn, (ch.get_text(), ch.x0, ch.y0)


# A caption whose bold label runs into its title at a plain word space, the
# title holding I with a small lowered 0 (I₀) on its first line.
LABEL_LEAD = "Figure 2"
LABEL_CAPTION = [("Spatial profile of I", "0", " over the stimulated region of the slice as the"),
                 ("field strength grows, each trace the mean over ten trials of the", "", ""),
                 ("recording at the marked electrode sites near the soma.", "", "")]
LABEL_X, LABEL_Y, LABEL_SIZE = 52, 700, 9
TITLE_ANSWER = ("切片受刺激区域上 I0 的空间分布随场强"
                "增加而变化，每条曲线为胞体附近标记"
                "电极处十次记录的平均值。")


def caption_label_page(path):
    """The caption at the top of the page and body text under it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(594, 783))
    c.setFont("Helvetica-Bold", LABEL_SIZE)
    c.drawString(LABEL_X, LABEL_Y, LABEL_LEAD)
    x = LABEL_X + c.stringWidth(LABEL_LEAD + " ", "Helvetica-Bold", LABEL_SIZE)
    y = LABEL_Y
    for before, lowered, after in LABEL_CAPTION:
        c.setFont("Helvetica", LABEL_SIZE)
        c.drawString(x, y, before)
        x += c.stringWidth(before, "Helvetica", LABEL_SIZE)
        if lowered:
            c.setFont("Helvetica", 0.65 * LABEL_SIZE)
            c.drawString(x, y - 0.25 * LABEL_SIZE, lowered)
            x += c.stringWidth(lowered, "Helvetica", 0.65 * LABEL_SIZE)
            c.setFont("Helvetica", LABEL_SIZE)
            c.drawString(x, y, after)
        x, y = LABEL_X, y - 11
    finish_with_body_text(c, 620, 2)


def test_caption_keeps_its_bold_label_and_its_lowered_digit(tmp_path, llm_env):
    source = tmp_path / "caption.pdf"
    caption_label_page(source)
    # The title given back with I0 as a translator writes it.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"answers": {"Spatial profile": TITLE_ANSWER}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    assert any("Spatial profile" in text for text in sent_texts(llm_env))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")

    # The caption's first line opens with its label in bold, the translated
    # title after it in the regular weight.
    spans = cjk_spans(output)
    first = sorted(s for s in spans if s[0] == LABEL_Y)
    assert first and first[0][4] and abs(first[0][1] - LABEL_X) < 1 and "2" in first[0][3], first
    assert any(not s[4] for s in first[1:]), first

    # The 0 is drawn small and lowered right after its I, and no other 0 is
    # drawn in the caption.
    caption = [ch for ch in pdf_chars(output) if ch.matrix[5] > 640]
    zeros = [ch for ch in caption if ch.get_text() == "0"]
    assert len(zeros) == 1, [(ch.get_text(), ch.x0, ch.matrix[5]) for ch in caption if not ch.get_text().isspace()]
    zero = zeros[0]
    letters = [ch for ch in caption if ch.get_text() == "I"]
    assert letters, "the I is gone"
    letter = min(letters, key=lambda ch: abs(ch.x1 - zero.x0) + abs(ch.matrix[5] - zero.matrix[5]))
    assert zero.size < 0.75 * letter.size, (zero.size, letter.size)
    assert 0.1 * letter.size < letter.matrix[5] - zero.matrix[5] < 0.45 * letter.size, (letter.matrix, zero.matrix)
    assert -0.5 < zero.x0 - letter.x1 < 0.25 * letter.size, (letter.x1, zero.x0)


# A table caption whose bold label runs into its title, the word space
# between them drawn in the title's plain font (" Overview ..."), so the
# title's text starts flush with the label; the table's first column shares
# the caption's left edge.
TABLE_LEAD = "Table 1"
TABLE_CAPTION = [" Overview of the test procedure used in each of the",
                 "seven blocks, with the number of trials entered by the",
                 "participant and the feedback given after each of them."]
TABLE_ROWS = [("Block", "Feedback", "Trials"), ("1", "visual", "80"), ("2", "auditory", "80"), ("3", "haptic", "80")]
TABLE_X, TABLE_SIZE = 52, 8


def table_caption_page(path, caption_below):
    """A small ruled table with its caption under or over it, and body text
    under both."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(594, 783))
    table_top = 700 if caption_below else 640
    c.setLineWidth(0.5)
    c.line(TABLE_X, table_top + 12, TABLE_X + 200, table_top + 12)
    c.line(TABLE_X, table_top - 4, TABLE_X + 200, table_top - 4)
    y = table_top
    for row in TABLE_ROWS:
        c.setFont("Helvetica", TABLE_SIZE)
        for x, cell in zip((TABLE_X, TABLE_X + 60, TABLE_X + 140), row):
            c.drawString(x, y, cell)
        y -= 11
    c.line(TABLE_X, y + 7, TABLE_X + 200, y + 7)
    label_y = y - 14 if caption_below else table_top + 50
    c.setFont("Helvetica-Bold", TABLE_SIZE)
    c.drawString(TABLE_X, label_y, TABLE_LEAD)
    x = TABLE_X + c.stringWidth(TABLE_LEAD, "Helvetica-Bold", TABLE_SIZE)
    c.setFont("Helvetica", TABLE_SIZE)
    y = label_y
    for i, line in enumerate(TABLE_CAPTION):
        c.drawString(x if i == 0 else TABLE_X, y, line)
        y -= 10
    finish_with_body_text(c, 560, 2)
    return label_y


@pytest.mark.parametrize("caption_below", [True, False], ids=["under", "over"])
def test_table_label_and_its_title_stand_one_space_apart(tmp_path, llm_env, caption_below):
    source = tmp_path / "table.pdf"
    label_y = table_caption_page(source, caption_below)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    assert any("Overview of the test" in text for text in sent_texts(llm_env))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")

    # The label in bold where the source's stood, the translated title after
    # it at about a word space, not where the longer English label ended.
    spans = cjk_spans(output)
    first = sorted((s for s in spans if s[0] == label_y), key=lambda s: s[1])
    assert first and first[0][4] and abs(first[0][1] - TABLE_X) < 1 and "1" in first[0][3], first
    title = [s for s in first[1:] if not s[4]]
    assert title, first
    assert 0 <= title[0][1] - first[0][2] < 0.6 * TABLE_SIZE, first


# A title page's author block in three columns, and under its right part a
# picture with no text of its own (a frame and bars), whose top lies 23 pt
# under the right column's last line: within a label's reach of the picture,
# while the like lines of the other columns stand outside its span. One word
# set right over the picture is its label.
AUTHOR_COLUMNS = [
    (140, ["Andrew Head", "head@seas.upenn.edu", "University of Pennsylvania", "Philadelphia, PA, USA"]),
    (305, ["Kyle Lo", "kylel@allenai.org", "Allen Institute for AI", "Seattle, WA, USA"]),
    (470, ["Daniel S. Weld", "danw@allenai.org", "Allen Institute for AI &", "University of Washington",
           "Redmond, WA, USA"]),
]
PICTURE = (342, 452, 534, 528)
PICTURE_LABEL = ("Discover", 420, 532)


def author_block_page(path, label):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 17)
    c.drawCentredString(306, 690, "Augmenting Citations in Scientific Papers")
    for centre, lines in AUTHOR_COLUMNS:
        y = 599
        for i, text in enumerate(lines):
            c.setFont("Times-Roman", 12 if i == 0 else 10)
            c.drawCentredString(centre, y, text)
            y -= 12
    x0, y0, x1, y1 = PICTURE
    c.setLineWidth(1)
    c.rect(x0, y0, x1 - x0, y1 - y0, stroke=1, fill=0)
    c.setFillGray(0.6)
    for i in range(4):
        c.rect(x0 + 12, y0 + 10 + 16 * i, 60 + 25 * i, 8, stroke=0, fill=1)
    c.setFillGray(0)
    if label:
        text, x, y = PICTURE_LABEL
        c.setFont("Helvetica", 9)
        c.drawString(x, y, text)
    c.setFont("Times-Bold", 9)
    c.drawString(342, 436, "Figure 1: Citations to known papers are marked in the text.")
    finish_with_body_text(c, 500, 3)


@pytest.mark.parametrize("label", [False, True])
def test_author_block_over_a_picture_is_translated_alike_in_every_column(tmp_path, llm_env, label):
    source = tmp_path / "authors.pdf"
    author_block_page(source, label)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))

    sent = " ".join(sent_texts(llm_env))
    # The place lines of every column go to the translator alike; the
    # picture's own label does not.
    for place in ("Philadelphia", "Seattle", "Redmond"):
        assert place in sent, (place, sent)
    assert "Citations to known papers" in sent, sent
    assert "Discover" not in sent.split(), sent

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    drawn = "".join(ch.get_text() for ch in pdf_chars(output) if "ZVKCJK" not in ch.fontname)
    assert "Redmond" not in drawn.replace(" ", ""), drawn
    assert ("Discover" in drawn) is label, drawn
