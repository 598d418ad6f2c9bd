"""A letter of a math font standing alone between words ("the matrices J and
C") is a variable, not a word: it goes to the translator as a placeholder and
is drawn back in its own font. Sent as a plain letter, a translator's answer
brought it back in the CJK font, or (as the word-for-word stand-in does with
every word) dropped it. The page is hand-made: Times prose with two lone
letters of a math italic face (DejaVu Serif Italic renamed), no display
formula anywhere."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, math_font, pdf_chars, sent_texts

SIZE = 10.0
LEFT = 72.0
LETTERS = ("J", "C")


def lone_letter_page(path, tmp_path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    c.setFont("Times-Roman", SIZE)
    c.drawString(LEFT, y, "We build the two scoring tables from the training pairs and keep them fixed,")
    y -= 13
    x = LEFT
    pieces = [("so that the matrices ", "Times-Roman"), (LETTERS[0], "TestMathItalic"), (" and ", "Times-Roman"),
              (LETTERS[1], "TestMathItalic"), (" are shared by every layer of the model", "Times-Roman")]
    for text, font in pieces:
        c.setFont(font, SIZE)
        c.drawString(x, y, text)
        x += pdfmetrics.stringWidth(text, font, SIZE)
    y -= 13
    c.setFont("Times-Roman", SIZE)
    c.drawString(LEFT, y, "and are never updated while the rest of the network is trained on the data.")
    c.showPage()
    c.save()
    return path


def test_lone_math_letters_are_sent_as_placeholders_and_drawn_in_their_font(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = lone_letter_page(tmp_path / "page.pdf", tmp_path)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "matrices" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    # One placeholder for each letter; neither letter is left among the words.
    assert "matrices \u27e60\u27e7 and \u27e61\u27e7 are shared" in text, text
    for letter in LETTERS:
        assert f" {letter} " not in text, text
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    chars = pdf_chars(output)
    math = sorted(c.get_text() for c in chars if "TestMathItalic" in c.fontname)
    assert math == sorted(LETTERS), [(c.get_text(), c.fontname) for c in chars]
    # No letter of the formulas comes back in another font.
    others = [c for c in chars if c.get_text() in LETTERS and "TestMathItalic" not in c.fontname]
    assert not others, [(c.get_text(), c.fontname) for c in others]
