"""A small mark set inside a paragraph's line, raised or lowered off its
baseline, is the paragraph's: the paragraph is translated, not kept English
for being drawn over its own mark, and the mark is drawn again. Hand-made
reportlab pages: a paragraph of four lines of Times at 10 pt, 12 pt apart,
whose second line carries the marks; saved against the stand-in answering
word for word (each English word two ideographs; signs, numbers and
placeholders kept where they stand, as a translator keeps them)."""

import logging

import pytest

from pdf_fixtures import cjk_chars, pdf_chars, save_warnings, sent_texts

logging.disable(logging.CRITICAL)

BEFORE = "The survey asked every household about the care of the young children in it,"
AFTER = ("and the answers were checked against the records that the local health workers keep for each of the "
         "villages.").split(" ")
BODY = "Times-Roman"

# The marked line: pieces (text, font, size, rise, over) one after the other,
# the marks at 7 pt (rise over the baseline); a piece `over` is drawn over the
# last word of the piece before it and takes no room. With each line, its
# mark.
CASES = {
    # A producer that sets the note mark in a show of its own types the word
    # space after it there too.
    "note mark typed with its word space": ([
        ("who had heard of the disease.", BODY, 10, 0, False), ("13 ", BODY, 7, 3.5, False),
        ("Last two weeks were counted", BODY, 10, 0, False)], "13"),
    "note number opening the line, typed with its word space": ([
        ("9 ", BODY, 7, 3.5, False), ("who had heard of the disease and went on to the nearest clinic", BODY, 10, 0, False)],
        "9"),
    "registered sign after a name": ([
        ("a pheromone such as Feliway", BODY, 10, 0, False), ("\u00ae", BODY, 7, 3.5, False),
        (", which can mimic a natural scent of the cat", BODY, 10, 0, False)], "Feliway\u00ae,"),
    # An arrow over a vector's name that the font maps to a punctuation mark.
    "sign drawn over a name": ([
        ("the outputs denoted as lm", BODY, 10, 0, False), ("!", BODY, 7, 4.0, True),
        (" of the forward model at each step", BODY, 10, 0, False)], "!"),
}


def marked_page(path, pieces):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont(BODY, 10)
    c.drawString(72, 700, BEFORE)
    x, last = 72.0, 0.0
    for text, font, size, rise, over in pieces:
        c.setFont(font, size)
        c.drawString(x - last if over else x, 688 + rise, text)
        if not over:
            x += pdfmetrics.stringWidth(text, font, size)
            last = pdfmetrics.stringWidth(text.split(" ")[-1], font, size)
    for k, words in enumerate((AFTER[:len(AFTER) // 2], AFTER[len(AFTER) // 2:])):
        c.setFont(BODY, 10)
        c.drawString(72, 676 - 12 * k, " ".join(words))
    c.showPage()
    c.save()


@pytest.mark.parametrize("name", list(CASES))
def test_a_mark_inside_a_paragraph_line_keeps_it_translated(tmp_path, llm_env, name):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "marked.pdf"
    pieces, mark = CASES[name]
    marked_page(source, pieces)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    warnings = save_warnings(source, output)
    if any("no CJK font was found" in w for w in warnings):
        pytest.skip("no CJK font on this machine")
    assert not [w for w in warnings if "overlap" in w], warnings
    # The paragraph is translated: none of its words is left in English.
    left = "".join(c.get_text() for c in pdf_chars(output) if "ZVKCJK" not in c.fontname)
    for word in ("household", "records", "villages"):
        assert word not in left, (word, left)
    assert [c for c in cjk_chars(output) if "\u4e00" <= c.get_text() <= "\u9fff"]
    # The mark went to the translator with its paragraph: as its text, or as
    # a placeholder (a note number) that comes back and is drawn.
    sent = [t for t in sent_texts(llm_env) if "household" in t]
    assert len(sent) == 1, sent_texts(llm_env)
    if mark not in sent[0]:
        assert "\u27e60\u27e7" in sent[0], sent
        assert mark in "".join(c.get_text() for c in pdf_chars(output)), mark
