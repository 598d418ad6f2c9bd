"""Words set in a code face inside running prose (a function's name, a key
and value in angle brackets, a relation with its arguments) are code: each
run goes to the translator as one placeholder and is drawn back in its own
face, exactly as written, where sent as words the translator translated it.
A paragraph set wholly in the code face (typewriter prose) is no code among
words and still goes as words. The page is hand-made with reportlab's
built-in Times and Courier faces."""

import re

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, draw_font_pieces, pdf_chars, sent_texts

ROMAN = "Times-Roman"
CODE = "Courier"
TOKEN = re.compile("\u27e6\\d+\u27e7")

# Each line: pieces of (text, font, rise).
PROSE_LINES = [
    [("The ", ROMAN, 0), ("map", CODE, 0), (" function emits each word plus a count, and the ", ROMAN, 0),
     ("reduce", CODE, 0)],
    [("function sums all counts emitted for a word. For example, the relation ", ROMAN, 0),
     ("AuthorOf(a, b)", CODE, 0), (" requires", ROMAN, 0)],
    [("that its first argument be an author of the book.", ROMAN, 0)],
]
TYPEWRITER_LINES = [
    [("Every line of this paragraph is set in the typewriter face of the text,", CODE, 0)],
    [("as some reports are, and it reads as plain sentences from the first word", CODE, 0)],
    [("to the last one, so that it goes to the translator as the words it holds.", CODE, 0)],
]
CODE_WORDS = ("map", "reduce", "AuthorOf(a,b)")


def code_word_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = draw_font_pieces(c, PROSE_LINES, 700.0)
    draw_font_pieces(c, TYPEWRITER_LINES, y - 13)
    c.showPage()
    c.save()
    return path


def test_code_words_in_prose_are_placeholders_drawn_in_their_face(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = code_word_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = sent_texts(llm_env)

    prose = [t for t in sent if "emits each word" in t]
    assert len(set(prose)) == 1, sent
    text = prose[0]
    # One token per run of the code face, none of its letters among the words.
    assert len(TOKEN.findall(text)) == 3, text
    for word in (" map ", "reduce", "AuthorOf", "(a, b)"):
        assert word not in text, (word, text)
    assert "The \u27e6" in text and "\u27e7 function emits" in text, text

    typewriter = [t for t in sent if "typewriter face" in t]
    assert len(set(typewriter)) == 1, sent
    assert not TOKEN.search(typewriter[0]), typewriter[0]

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    # The code comes back in Courier, letter for letter, each run whole on
    # one line.
    chars = [c for c in pdf_chars(output) if CODE in c.fontname and c.get_text().strip()]
    lines = {}
    for c in chars:
        lines.setdefault(round(c.y0), []).append(c)
    drawn = " ".join("".join(c.get_text() for c in sorted(line, key=lambda c: c.x0))
                     for _, line in sorted(lines.items(), reverse=True))
    for word in CODE_WORDS:
        assert word in drawn, (word, drawn)
