"""A piece set apart at the end of a paragraph's line by a justified gap.
A name there (its own word spaces of the usual width beside the one wide
gap) is a piece of its own, and it comes back as it stands: it keeps its
source glyphs, in their own font. A web address there, after another
address, is no piece: the gap is the line's one word space, stretched since
neither address can break, and the address goes with its paragraph into the
translation, written as it stands. Either way the parts of the paragraph are
translated and nothing placed is drawn over what stays: the translation above
a kept piece is shorter than its source, yet the part after the piece does
not go up onto the line the piece still holds (drawn there, it went for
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


# The piece, the opening word of the part after it, what the stand-in
# answers besides Chinese about as long as a translator's, and whether the
# piece goes with its paragraph.
CASES = {
    # An address goes on with its sentence after it.
    "address, sentence goes on": ("http://news.google.com", "and", {}, True),
    # The part after it opens a new sentence.
    "address, new sentence": ("http://news.google.com", "And", {}, True),
    # Names the translator gives back unchanged, set apart.
    "names": ("Franz Josef Och", "And", {"keep_english": "Franz Josef Och"}, False),
}


def placed_lines(chars):
    """The characters' texts by baseline, each line left to right, with
    whether it holds one of our CJK characters."""
    lines = {}
    for ch in chars:
        lines.setdefault(round(ch.matrix[5], 1), []).append(ch)
    return [("".join(c.get_text() for c in sorted(line, key=lambda c: c.x0)),
             any("ZVKCJK" in c.fontname for c in line)) for line in lines.values()]


@pytest.mark.parametrize("piece, opening, command, with_paragraph", CASES.values(), ids=CASES.keys())
def test_a_piece_set_apart_on_a_paragraph_line_and_the_paragraph_is_translated(
    tmp_path, llm_env, piece, opening, command, with_paragraph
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
    if with_paragraph:
        # Written as it stands on a line of the translated paragraph, and
        # nothing placed is drawn over what else is there.
        from reportlab.pdfbase.pdfmetrics import stringWidth

        lines = placed_lines(chars)
        assert any(piece in text.replace(" ", "") and has_cjk for text, has_cjk in lines), lines
        # Not left where the source set it apart.
        x0 = RIGHT - stringWidth(piece, "Times-Roman", SIZE)
        stayed = [ch for ch in chars if "ZVKCJK" not in ch.fontname and ch.matrix[4] >= x0 - 0.5
                  and abs(ch.matrix[5] - (600.0 - 3 * LEAD)) < 0.5]
        assert piece not in "".join(ch.get_text() for ch in sorted(stayed, key=lambda c: c.x0)), stayed
        others = [ch for ch in chars if "ZVKCJK" not in ch.fontname and ch.get_text().strip()]
        assert not [(k.get_text(), c.get_text()) for k in others for c in cjk if overlaps(k, c)]
    else:
        # The piece stands as the source drew it, in its own font, on the
        # line it held; nothing translated is drawn over it.
        kept = [ch for ch in chars if "Times" in ch.fontname and abs(ch.matrix[5] - (600.0 - 3 * LEAD)) < 0.5]
        drawn = "".join(ch.get_text() for ch in kept)
        assert piece.replace(" ", "") in drawn.replace(" ", ""), drawn
        assert not [(k.get_text(), c.get_text()) for k in kept for c in cjk if overlaps(k, c)]
    # No line after the piece stays English.
    left = "".join(ch.get_text() for ch in chars if "ZVKCJK" not in ch.fontname)
    for text in after[1:]:
        assert text.replace(" ", "")[:20] not in left, (text, left)
