"""Punctuation of a formula set in the text's face: the commas of "(s1, s2)"
and "f(label, wi, wj)", the "=" that ends a line after a formula with its
number on the next line. Sent as text, a translation may change or drop
them (the word-for-word stand-in drops all punctuation), and the formula
came back as "(s1 译 s2)" or lost its "=". Such signs travel in the
formula's placeholder; brackets of the sentence holding words, years or
citation numbers stay text. The page is hand-made: DejaVu Serif prose with
formula letters of a math italic face (DejaVu Serif Italic renamed)."""

import re

import pytest
import zentavolurmix as z

from pdf_fixtures import math_font, sent_texts

SIZE = 10.0
LEFT = 72.0
ROMAN = "TestRoman"
MATH = "TestMathItalic"
# Each line: pieces (text, font, rise); a rise lowers an index.
LINES = [
    [("Formally, if we assume a seed (", ROMAN, 0), ("s", MATH, 0), ("1", ROMAN, -2), (", ", ROMAN, 0), ("s", MATH, 0),
     ("2", ROMAN, -2), (") is correct, the", ROMAN, 0)],
    [("extractor uses the feature ", ROMAN, 0), ("f", MATH, 0), ("(", ROMAN, 0), ("label", MATH, 0), (", ", MATH, 0),
     ("w", MATH, 0), ("i", MATH, -2), (", ", MATH, 0), ("w", MATH, 0), ("j", MATH, -2), (") with weights. Let ", ROMAN, 0),
     ("C", MATH, 0), (" = {", ROMAN, 0), ("c", MATH, 0), ("1", ROMAN, -2), (", ", ROMAN, 0), ("c", MATH, 0), ("2", ROMAN, -2),
     ("}", ROMAN, 0)],
    [("be the set of contexts (see Table 2, p. 5) as in (Smith, 2000) and [3, 4] for", ROMAN, 0)],
    [("the years (1990, 2000), where the density is ", ROMAN, 0), ("\u03a9", MATH, 0), (" =", ROMAN, 0)],
    [("0.02 at the start, and the rest of the derivation follows the earlier one.", ROMAN, 0)],
]


def punctuation_page(path, tmp_path):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont(ROMAN, "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))
    pdfmetrics.registerFont(TTFont(MATH, str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    for line in LINES:
        x = LEFT
        for text, font, rise in line:
            size = SIZE * 0.7 if rise else SIZE
            c.setFont(font, size)
            c.drawString(x, y + rise, text)
            x += pdfmetrics.stringWidth(text, font, size)
        y -= 13
    c.showPage()
    c.save()
    return path


def test_formula_punctuation_travels_in_placeholders(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("fontTools")
    llm_env.command({"word_for_word": True})
    source = punctuation_page(tmp_path / "page.pdf", tmp_path)
    assert z.save(str(source), str(tmp_path / "out.pdf"), None) is None
    sent = [t for t in sent_texts(llm_env) if "Formally" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    token = "\u27e6\\d+\u27e7"
    # Each formula is one token, its commas, braces and "=" inside it.
    for before, after in [("a seed ", " is correct"), ("the feature ", " with weights"), ("Let ", " be the set"),
                          ("density is ", "")]:
        assert re.search(re.escape(before) + token + re.escape(after), text), (before, text)
    # The sentence's brackets and commas stay the sentence's, round numbers
    # that go as tokens of their own (citations go as tokens of their own).
    for kept in (r"\(see Table @, p\. @\)", r"years \(@, @\),"):
        assert re.search(kept.replace("@", token), text), (kept, text)
    assert "=" not in text and "{" not in text, text
