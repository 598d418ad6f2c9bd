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


def code_face_lines(output):
    """The text drawn in the code face, one string per line, top first."""
    lines = {}
    for c in pdf_chars(output):
        if CODE in c.fontname and c.get_text().strip():
            lines.setdefault(round(c.y0), []).append(c)
    return ["".join(c.get_text() for c in sorted(line, key=lambda c: c.x0))
            for _, line in sorted(lines.items(), reverse=True)]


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
    drawn = " ".join(code_face_lines(output))
    for word in CODE_WORDS:
        assert word in drawn, (word, drawn)


# A paragraph with a web address in the code face, whole on its line.
ADDRESS = "https://github.com/adr/madr"
ADDRESS_LINES = [
    [("The decision records of this study and the scripts that check them", ROMAN, 0)],
    [("are kept in a public repository at ", ROMAN, 0), (ADDRESS, CODE, 0), (". We used", ROMAN, 0)],
    [("them in two projects of our own, and both teams kept using them.", ROMAN, 0)],
]


def test_an_address_in_the_code_face_is_a_placeholder_drawn_in_its_face(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    from reportlab.pdfgen import canvas

    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    c = canvas.Canvas(str(source), pagesize=(612, 792), invariant=1)
    draw_font_pieces(c, ADDRESS_LINES, 700.0)
    c.showPage()
    c.save()
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None

    sent = [t for t in sent_texts(llm_env) if "public repository" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    assert "github" not in text, text
    assert "repository at \u27e60\u27e7. We used" in text, text

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    # Back in Courier, letter for letter, on one line; not in the CJK face.
    drawn = code_face_lines(output)
    assert ADDRESS in drawn, drawn
    others = "".join(c.get_text() for c in pdf_chars(output) if CODE not in c.fontname)
    assert "github" not in others, others
