"""A web address set apart on a paragraph's line by a justified gap is a
segment of its own, and the translation gives it back as it stands. The rest
of the paragraph around it is still translated: the address keeps its room,
so the next part of the paragraph is not set over it and lost with it. A
hand-made reportlab page, saved against the stand-in service."""

import logging
import warnings

import zentavolurmix as z

from pdf_fixtures import pdf_chars

logging.disable(logging.CRITICAL)

SIZE = 10.4
LEFT, RIGHT = 80.0, 293.2
LEAD = 11.9
BEFORE = [
    "We began by identifying sets of pre-clustered",
    "URLs that point to news articles on the Web, gath-",
    "ered from publicly available sites such as",
]
AFTER = [
    "and http://uk.newsbot.msn.com. Their clustering",
    "algorithms appear to consider the full text of each",
    "news article, in addition to temporal cues, to pro-",
    "duce sets of topically/temporally related articles.",
    "Story content is captured by downloading the",
    "HTML and isolating the textual content. A super-",
    "vised model was trained to distinguish story con-",
    "tent from surrounding advertisements and images.",
]


def justified(c, y, text):
    """One line set from LEFT to RIGHT, its word spaces stretched alike."""
    words = text.split()
    widths = sum(c.stringWidth(w, "Times-Roman", SIZE) for w in words)
    gap = (RIGHT - LEFT - widths) / max(len(words) - 1, 1)
    x = LEFT
    for w in words:
        c.drawString(x, y, w)
        x += c.stringWidth(w, "Times-Roman", SIZE) + gap


def page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", SIZE)
    y = 600.0
    for i, text in enumerate(BEFORE):
        if i == 0:
            c.drawString(LEFT + 10, y, text)
        else:
            justified(c, y, text)
        y -= LEAD
    # Two addresses on one line, the second set flush right after a gap of
    # a word space stretched to about 1.6 sizes.
    c.drawString(LEFT, y, "http://news.yahoo.com/,")
    c.drawString(RIGHT - c.stringWidth("http://news.google.com", "Times-Roman", SIZE), y, "http://news.google.com")
    y -= LEAD
    for i, text in enumerate(AFTER):
        if i == len(AFTER) - 1:
            c.drawString(LEFT, y, text)
        else:
            justified(c, y, text)
        y -= LEAD
    c.showPage()
    c.save()


def test_an_address_set_apart_on_a_line_keeps_its_room_and_the_paragraph_is_translated(tmp_path, llm_env):
    source, output = tmp_path / "in.pdf", tmp_path / "out.pdf"
    page(source)
    # Chinese about as long as a translator's: the address comes back whole.
    llm_env.command({"answer_words": 1.6})
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    said = [str(w.message) for w in caught]
    assert not any("overlap" in s for s in said), said
    left = "".join(ch.get_text() for ch in pdf_chars(output) if "ZVKCJK" not in ch.fontname)
    # No line after the addresses stays English.
    for text in AFTER[1:]:
        assert text.replace(" ", "")[:20] not in left, (text, left)
