"""Papers written without TeX set their variables in the italic of the text
face: Times-Italic letters amid Times-Roman prose (|S|, v with a lowered i,
p, O(n²)). Such a letter is a formula: it goes to the translator as a
placeholder and is drawn back in its own italic, where sent as a word the
translator moved, translated or dropped it. Italic that marks words stays
text: emphasis of whole words, a book title, "et al.", "i.e.", a list label
"(a)", and a paragraph set wholly in italic, whose "a" and "n" are italic
like every other word. The page is hand-made with reportlab's built-in Times
faces."""

import re

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, draw_font_pieces, pdf_chars, sent_texts

ROMAN = "Times-Roman"
ITALIC = "Times-Italic"
TOKEN = re.compile("\u27e6\\d+\u27e7")

# Each line: pieces of (text, font, rise); a rise sets a script at 7 points.
VARIABLE_LINES = [
    [("The lattice was realized as a set of |", ROMAN, 0), ("S", ITALIC, 0),
     ("| + 1 vertices and a set of edges between them,", ROMAN, 0)],
    [("so that each edge connecting vertex ", ROMAN, 0), ("v", ITALIC, 0), ("i", ITALIC, -2),
     (" to ", ROMAN, 0), ("v", ITALIC, 0), ("j", ITALIC, -2), (" is labeled with a real number ", ROMAN, 0),
     ("p", ITALIC, 0), (" that", ROMAN, 0)],
    [("gives its cost; populating the lattice takes worst case O(", ROMAN, 0), ("n", ITALIC, 0),
     ("2", ROMAN, 4), (") time in all of our runs.", ROMAN, 0)],
]
GUARD_LINES = [
    [("As the ", ROMAN, 0), ("first", ITALIC, 0), (" step we follow Smith ", ROMAN, 0), ("et al.", ITALIC, 0),
     (" and the book ", ROMAN, 0), ("A Guide to Graphs", ITALIC, 0), (",", ROMAN, 0)],
    [("that is, ", ROMAN, 0), ("i.e.", ITALIC, 0), (" the older edition, with the two cases (", ROMAN, 0),
     ("a", ITALIC, 0), (") and (", ROMAN, 0), ("b", ITALIC, 0), (") listed in its second part.", ROMAN, 0)],
]
ITALIC_LINES = [
    [("Every graph with a cycle of length n has a path that is longer than a tree,", ITALIC, 0)],
    [("and no such path is shorter than a single edge of the graph we started from.", ITALIC, 0)],
]


def italic_variable_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = draw_font_pieces(c, VARIABLE_LINES, 700.0)
    y = draw_font_pieces(c, GUARD_LINES, y)
    draw_font_pieces(c, ITALIC_LINES, y)
    c.showPage()
    c.save()
    return path


def test_italic_variables_are_placeholders_and_italic_words_stay_words(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = italic_variable_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = sent_texts(llm_env)

    variables = [t for t in sent if "lattice" in t]
    assert len(set(variables)) == 1, sent
    text = variables[0]
    # |S|, the two indexed v, p and O(n²): one token each, no letter of them
    # left among the words.
    assert len(TOKEN.findall(text)) == 5, text
    for word in (" S ", "|S|", " v ", "vi", "vj", " p ", "O(", " n "):
        assert word not in text, (word, text)
    assert "vertex \u27e6" in text and "number \u27e6" in text, text

    guards = [t for t in sent if "Smith" in t]
    assert len(set(guards)) == 1, sent
    assert not TOKEN.search(guards[0]), guards[0]
    for words in ("first", "et al.", "A Guide to Graphs", "i.e.", "(a)", "(b)"):
        assert words in guards[0], (words, guards[0])

    italic = [t for t in sent if "cycle" in t]
    assert len(set(italic)) == 1, sent
    assert not TOKEN.search(italic[0]), italic[0]
    assert " a cycle of length n has a path" in italic[0], italic[0]

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    # The variables come back in their own italic, none in another face.
    chars = pdf_chars(output)
    drawn = sorted(c.get_text() for c in chars if c.get_text() in "Svijpn" and ITALIC in c.fontname)
    assert {"S", "v", "i", "j", "p", "n"} <= set(drawn), [(c.get_text(), c.fontname) for c in chars]
    upright = [c.get_text() for c in chars if c.get_text() in "Svp" and ITALIC not in c.fontname]
    assert not upright, [(c.get_text(), c.fontname) for c in chars]
