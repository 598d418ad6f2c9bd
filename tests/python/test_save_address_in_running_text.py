"""A web address or a name set apart at the end of a paragraph's line by a
justified gap is a piece of its own, and it comes back as it stands: it keeps
its source glyphs, in their own font. The parts of the paragraph before and
after it are still translated, and none of them is drawn over it: the
translation above it is shorter than its source, yet the part after the piece
does not go up onto the line the piece still holds (drawn there, it went for
overlapping the piece, leaving the whole part in English). A hand-made
reportlab page, saved against the stand-in service."""

import logging
import warnings

import pytest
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


def page(path, piece, after):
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
    # An address closes the sentence's line, the piece set flush right
    # after a gap of a word space stretched to about 1.6 sizes.
    c.drawString(LEFT, y, "http://news.yahoo.com/,")
    c.drawString(RIGHT - c.stringWidth(piece, "Times-Roman", SIZE), y, piece)
    y -= LEAD
    for i, text in enumerate(after):
        if i == len(after) - 1:
            c.drawString(LEFT, y, text)
        else:
            justified(c, y, text)
        y -= LEAD
    c.showPage()
    c.save()


def overlaps(a, b):
    return a.x0 < b.x1 and b.x0 < a.x1 and a.y0 < b.y1 and b.y0 < a.y1


# The piece, the opening word of the part after it, and what the stand-in
# answers besides Chinese about as long as a translator's.
CASES = {
    # An address is given back whole; the sentence goes on after it.
    "address, sentence goes on": ("http://news.google.com", "and", {}),
    # The part after it opens a new sentence.
    "address, new sentence": ("http://news.google.com", "And", {}),
    # Names the translator gives back unchanged.
    "names": ("Franz Josef Och", "And", {"keep_english": "Franz Josef Och"}),
}


@pytest.mark.parametrize("piece, opening, command", CASES.values(), ids=CASES.keys())
def test_a_piece_kept_on_a_paragraph_line_keeps_its_room_and_font_and_the_paragraph_is_translated(
    tmp_path, llm_env, piece, opening, command
):
    source, output = tmp_path / "in.pdf", tmp_path / "out.pdf"
    after = [opening + AFTER[0][3:]] + AFTER[1:]
    page(source, piece, after)
    llm_env.command({"answer_words": 1.6})
    if command:
        llm_env.command(command)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    said = [str(w.message) for w in caught]
    assert not any("overlap" in s for s in said), said
    chars = pdf_chars(output)
    cjk = [ch for ch in chars if "ZVKCJK" in ch.fontname]
    # The piece stands as the source drew it, in its own font, on the line
    # it held; nothing translated is drawn over it.
    kept = [ch for ch in chars if "Times" in ch.fontname and abs(ch.matrix[5] - (600.0 - 3 * LEAD)) < 0.5]
    drawn = "".join(ch.get_text() for ch in kept)
    assert piece.replace(" ", "") in drawn.replace(" ", ""), drawn
    assert not [(k.get_text(), c.get_text()) for k in kept for c in cjk if overlaps(k, c)]
    # No line after the piece stays English.
    left = "".join(ch.get_text() for ch in chars if "ZVKCJK" not in ch.fontname)
    for text in after[1:]:
        assert text.replace(" ", "")[:20] not in left, (text, left)
