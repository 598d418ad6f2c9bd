"""Relations, operations and variables set in the text's own font between
numbers ("p = 2.2e − 16 < 0.001", "5 ≤ n ≤ 20", "4.98 × 10" with its power
raised): sent as words, the word-for-word stand-in turned the signs, the
letter and the mantissa into 译文 and the bounds came back as bare numbers.
Each run goes as one placeholder and is drawn back whole, the power still raised. The
page is hand-made: DejaVu Serif throughout, the power 7 pt raised 4 pt."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars, sent_texts, serif_lines_page

# The middle line as (text, raised) pieces.
PIECES = [
    ("The test gave p = 2.2e \u2212 16 < 0.001 for an edit distance of 5 \u2264 n \u2264 20, and the age is 4.98 \u00d7 10",
     False),
    ("5", True),
    (" years here.", False),
]
SIGNS = ("=", "<", "\u2264", "\u00d7", "\u2212")


def relation_page(path):
    return serif_lines_page(path, [[("We report the results of the second study in the paragraph below, in full.", False)], PIECES,
                                   [("and the rest of the results follow the same pattern as the earlier ones.", False)]])


def test_text_font_relations_travel_whole_and_come_back(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = relation_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "edit distance" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    # No sign, variable or mantissa of the three formulas is a word of the text.
    for gone in ("2.2e", " p ", " n ", *SIGNS):
        assert gone not in text, text
    assert "gave \u27e6" in text and "of \u27e6" in text and "is \u27e6" in text, text
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    # Each formula is drawn back whole, its power still raised over the 10.
    chars = pdf_chars(output)
    drawn = "".join(c.get_text() for c in chars)
    for formula in ("p = 2.2e \u2212 16 < 0.001", "5 \u2264 n \u2264 20", "4.98 \u00d7 105"):
        assert formula in drawn, drawn
    at = drawn.index("4.98 \u00d7 105") + len("4.98 \u00d7 10")
    ten, power = chars[at - 1], chars[at]
    assert power.y0 > ten.y0 + 2 and power.size < ten.size, (ten, power)
