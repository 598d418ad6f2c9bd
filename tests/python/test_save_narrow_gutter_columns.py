"""Two justified columns of 11-point text a 10-point gutter apart, each
column's lines on baselines of its own a few points off the other's, so
that the walk by baseline takes a line of each into one glyph line. The
gutter is narrower than a size, and one row's left line, the first of a
paragraph with few long words, is stretched so loosely that its word spaces
come near the gutter's width. The rows around it show the gutter all the
same: each paragraph is sent as a unit of its own, whole. A hand-made
reportlab page, saved against the stand-in service."""

import logging

import zentavolurmix as z

from pdf_fixtures import sent_texts

logging.disable(logging.CRITICAL)

SIZE = 11
LEAD = 15
TOP = 600
LEFT_X = 72
COLUMN = 211
GUTTER = 10
# The left column's baselines stand this far above the right column's.
OFFSET = 3.4

# The left column's paragraph starts under a figure, three rows down; its
# first line has few long words.
LEFT = [
    "Notice that, regardless of how it went,",
    "the experiment would succeed far more quickly",
    "and with a much clearer margin over all of the",
    "attempts, which had failed for several years in",
    "a row before the method finally came together.",
]
LEFT_ROW = 3
RIGHT = [
    "Meanwhile the second column tells another tale",
    "about the harbour, where ships waited for the",
    "tide while the pilots argued about the depth",
    "of the channel, respectively. Then they waited",
    "until the engineers brought new charts that",
    "made the whole question disappear within a",
    "week, and the pilots finally found other things",
    "to do with their long mornings on the quiet",
    "harbour.",
]
# The left paragraph's first line is indented, as the page's paragraphs are.
INDENT = 11


def page(path):
    """Both columns justified word by word (no space glyphs, as TeX sets
    them); a paragraph's last line at its natural width."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    space = c.stringWidth(" ", "Times-Roman", SIZE)

    def line(x, y, text, width, last):
        words = text.split()
        widths = [c.stringWidth(w, "Times-Roman", SIZE) for w in words]
        gap = space if last else (width - sum(widths)) / (len(words) - 1)
        for w, wd in zip(words, widths):
            c.setFont("Times-Roman", SIZE)
            c.drawString(x, y, w)
            x += wd + gap

    c.rect(LEFT_X + 40, TOP - LEAD * (LEFT_ROW - 1), COLUMN - 80, 60)
    for i, text in enumerate(LEFT):
        indent = INDENT if i == 0 else 0
        y = TOP - LEAD * (LEFT_ROW + i) + OFFSET
        line(LEFT_X + indent, y, text, COLUMN - indent, i == len(LEFT) - 1)
    for i, text in enumerate(RIGHT):
        line(LEFT_X + COLUMN + GUTTER, TOP - LEAD * i, text, COLUMN, i == len(RIGHT) - 1)
    c.showPage()
    c.save()


def test_a_loose_line_beside_a_narrow_gutter_stays_in_its_column(tmp_path, llm_env):
    source = tmp_path / "columns.pdf"
    page(source)
    out = tmp_path / "out.pdf"
    llm_env.command({"answer_words": 1.6})
    z.save(str(source), str(out))
    sent = sent_texts(llm_env)
    left = [t for t in sent if "experiment" in t]
    right = [t for t in sent if "harbour" in t]
    assert len(left) == 1 and len(right) == 1, sent
    # The loose line opens the left paragraph, and the right column's line
    # on its row goes on with the right column's paragraph.
    assert left[0].startswith("Notice that, regardless of how it went, the experiment"), left[0]
    assert "channel" not in left[0] and "respectively" not in left[0], left[0]
    assert "depth of the channel, respectively." in right[0], right[0]
    assert "Notice" not in right[0] and "regardless" not in right[0], right[0]
