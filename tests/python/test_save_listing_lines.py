"""A listing stays exactly as it was, whatever it holds and whatever the text
around it does: the comment lines that head it (an assembler's ';' lines,
which read like sentences), a line whose keyword is set in a bold text face,
a line ending in a number that looks like a contents entry ("6 goto 2") are
all lines of the listing. None of it goes to the translator, and every one
of its glyphs is drawn where the source drew it, though the paragraph above
it is translated shorter than its source and the paragraph under it closes
up. The page is hand-made with reportlab's built-in Times and Courier."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars, sent_texts

ROMAN = "Times-Roman"
BOLD = "Times-Bold"
CODE = "Courier"

PROSE_ABOVE = [
    "The routine below takes the lock for a client of the service. It first",
    "creates a node under the lock, then reads the children of the lock and",
    "holds it when its own node is the lowest one among all of the children.",
]
# Each listing line: pieces of (text, font).
LISTING = [
    [("; This routine takes the lock for the client that calls it,", CODE)],
    [("; and it waits for the node just before its own one to go", CODE)],
    [("; away when another client holds the lock at that moment.", CODE)],
    [("1 n = create(l + \"/lock-\", EPHEMERAL)", CODE)],
    [("2 C = getChildren(l, false)", CODE)],
    [("3 ", CODE), ("if", BOLD), (" n is lowest znode in C, exit", CODE)],
    [("4 p = znode in C ordered just before n", CODE)],
    [("5 ", CODE), ("if", BOLD), (" exists(p, true) wait for watch event", CODE)],
    [("6 goto 2", CODE)],
]
PROSE_BELOW = [
    "A client that finds its node the lowest one holds the lock and goes on",
    "with its work; the others wait for the node before their own to go away.",
]
LEADING = 12.0
TOP = 700.0
LISTING_TOP = TOP - LEADING * (len(PROSE_ABOVE) + 1)
BELOW_TOP = LISTING_TOP - LEADING * (len(LISTING) + 1)
# Words of the listing that no request may hold.
LISTING_WORDS = ("routine takes the lock for the client", "getChildren", "lowest znode", "exists(p", "goto")


def listing_page(path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont(ROMAN, 10)
    for i, line in enumerate(PROSE_ABOVE):
        c.drawString(72, TOP - LEADING * i, line)
    for i, pieces in enumerate(LISTING):
        x = 72.0
        for text, font in pieces:
            c.setFont(font, 9)
            c.drawString(x, LISTING_TOP - LEADING * i, text)
            x += pdfmetrics.stringWidth(text, font, 9)
    c.setFont(ROMAN, 10)
    for i, line in enumerate(PROSE_BELOW):
        c.drawString(72, BELOW_TOP - LEADING * i, line)
    c.showPage()
    c.save()
    return path


def listing_glyphs(path):
    """(text, x, y) of every glyph drawn in the listing's faces (Courier, and
    Times-Bold for its keywords), in reading order."""
    glyphs = [(c.get_text(), round(c.x0, 2), round(c.y0, 2)) for c in pdf_chars(path)
              if (CODE in c.fontname or BOLD in c.fontname) and c.get_text().strip()]
    return sorted(glyphs, key=lambda g: (-g[2], g[1]))


def test_a_listing_stays_exactly_as_drawn(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answer_words": 1.6})
    source = listing_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None

    sent = " ".join(sent_texts(llm_env))
    assert "lowest one among all" in sent, sent
    for words in LISTING_WORDS:
        assert words not in sent, (words, sent)

    before = listing_glyphs(source)
    assert len(before) > 150, before
    assert listing_glyphs(output) == before

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    # The prose around it is translated, and none of it drawn over the listing.
    assert cjk_chars(output), "the prose was not placed"
    top = LISTING_TOP + 9
    bottom = LISTING_TOP - LEADING * (len(LISTING) - 1) - 3
    over = [c.get_text() for c in cjk_chars(output) if bottom < c.y0 < top]
    assert not over, over
