"""Lines that keep their English and lines that do not, on hand-made pages
saved against the stand-in service and read back with pdfminer.six: a
title-case heading over a paragraph is translated though one of its words
never appears in lower case, while a name over a paragraph stays; every word
of a justified reference entry stays English, however far justification
spreads them."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars

SIZE = 10.0
LEFT, RIGHT = 72.0, 297.0

GAME = [
    "Take hold of each other's right or left hand and spread the feet so",
    "as to get a good base. At the word go each one tries to force the hand",
    "of the other down, and the one whose hand goes down loses the game.",
]
LIFE = [
    "When he was a boy his home was so near the camp of the hunters that he",
    "often played with the children there and learned to know their ways and",
    "games, and he kept their friendship all through his long life as well.",
]


def justified(c, text, y, font="Times-Roman"):
    width = c.stringWidth(text, font, SIZE)
    gaps = text.count(" ")
    t = c.beginText(LEFT, y)
    t.setFont(font, SIZE)
    t.setWordSpace((RIGHT - LEFT - width) / gaps if gaps else 0)
    t.textLine(text)
    t.setWordSpace(0)
    c.drawText(t)


def page_of(path, rows):
    """rows: ("centre", text) for a line centred over the column, ("line",
    text) for a justified one, ("left", text) for one set flush left,
    ("words", [(x, word), ...]) for words drawn one by one, None for a blank
    row."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 720.0
    for row in rows:
        if row is not None:
            kind, text = row
            if kind == "centre":
                c.setFont("Times-Roman", SIZE)
                c.drawCentredString((LEFT + RIGHT) / 2, y, text)
            elif kind == "line":
                justified(c, text, y)
            elif kind == "words":
                c.setFont("Times-Roman", SIZE)
                for x, word in text:
                    c.drawString(x, y, word)
            else:
                c.setFont("Times-Roman", SIZE)
                c.drawString(LEFT, y, text)
        y -= 12.0
    c.showPage()
    c.save()


def saved_text(tmp_path, rows, answers, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answers": answers})
    source = tmp_path / "page.pdf"
    page_of(source, rows)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    return "".join(ch.get_text() for ch in pdf_chars(output))


def test_a_heading_over_a_paragraph_is_translated_and_a_name_is_not(tmp_path, llm_env):
    rows = [("centre", "Hand Wrestling"), None] + [("line", t) for t in GAME[:-1]] + [("left", GAME[-1]), None]
    rows += [("centre", "Thomas Jefferson"), None] + [("line", t) for t in LIFE[:-1]] + [("left", LIFE[-1])]
    answers = {"Hand Wrestling": "掰手腕", "Thomas Jefferson": "托马斯杰斐逊"}
    text = saved_text(tmp_path, rows, answers, llm_env)
    assert "spread" not in text and "friendship" not in text, text  # the paragraphs are translated
    assert "掰手腕" in text and "Wrestling" not in text, text
    assert "ThomasJefferson" in text.replace(" ", "") and "托马斯" not in text, text


ENTRIES = [
    "[9] S. Gorlatch. Systematic efficient parallelization of scan and other",
    "list homomorphisms. In Parallel Processing, pages 401-408. Springer, 1996.",
    [(72.0, "[10] Jim"), (116.4, "Gray."), (168.7, "Sort"), (195.1, "benchmark"), (246.4, "home"), (275.5, "page.")],
    "http://example.org/SortBenchmark/.",
    "[11] William Gropp, Ewing Lusk, and Anthony Skjellum. Using MPI: Portable",
    "Parallel Programming with the Message-Passing Interface. MIT Press, 1999.",
]


def test_every_word_of_a_spread_reference_line_stays_english(tmp_path, llm_env):
    # The short entry line is justified over the column like the others, its
    # words far apart, each drawn on its own as a typesetter may.
    rows = [("left", "References"), None] + [("words" if isinstance(t, list) else "line", t) for t in ENTRIES]
    rows += [None, ("left", "A Word Frequency"), None, ("left", "This section holds a program that counts words.")]
    answers = {"benchmark": "基准", "A Word Frequency": "词频", "This section holds a program that counts words.":
               "本节给出一个数词的程序。"}
    text = saved_text(tmp_path, rows, answers, llm_env)
    assert "词频" in text, text
    assert "基准" not in text and "benchmark" in text, text
