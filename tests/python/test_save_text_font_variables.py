"""Inline math set in the text's own font with letters and units rather
than numbers alone: a variable in a relation ("x < y"), a letter with its
power raised ("1/r" and a raised 2), the unit after a formula's value ("f =
1 Hz"), a power of ten with its unit (10, a raised 3, "m"), a range whose
unit is written once ("1-1.5GB"), two formulas joined by an em dash. Sent as
words, the word-for-word stand-in turned the letters, signs and units into
译文; each run goes as one placeholder and is drawn back whole. The prose
beside them ("I", "a", "A" as words) still goes as words. The page is
hand-made: DejaVu Serif throughout, powers 7 pt raised 4 pt."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars, sent_texts, serif_lines_page

# The lines of the middle paragraph as (text, raised) pieces.
LINES = [
    [("I think a field of f = 1 Hz falls off as 1/r", False), ("2", True), (" when x < y holds,", False)],
    [("and A layer some 10", False), ("3", True), (" m deep kept 1-1.5GB of data while z = 0\u2014t = 5.", False)],
]
# What each run is drawn back as, raised digits read inline.
FORMULAS = ("f = 1 Hz", "1/r2", "x < y", "103 m", "1-1.5GB", "z = 0\u2014t = 5")
# No letter, sign or unit of a run is a word of the text sent.
GONE = (" Hz", " f ", "/r", " x ", " y ", "<", " m ", "GB", "\u2014", " t ", " z ")


def variables_page(path):
    return serif_lines_page(path, [[("We give the measures of the second setup in the paragraph below, in full.", False)], *LINES,
                                   [("and the rest of the measures follow the same pattern as the earlier ones.", False)]])


def test_text_font_variables_travel_whole_and_come_back(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    llm_env.command({"word_for_word": True})
    source = variables_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "think" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    text = sent[0]
    for gone in GONE:
        assert gone not in text, (gone, text)
    # The prose words of one letter are still words to translate.
    for word in ("I think a field", "and A layer"):
        assert word in text, text
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = pdf_chars(output)
    drawn = "".join(c.get_text() for c in chars)
    # Word spaces inside a run are the redrawn glyphs' own spacing, which a
    # reader may or may not see as a space.
    packed = "".join(drawn.split())
    for formula in FORMULAS:
        assert "".join(formula.split()) in packed, (formula, drawn)
    # The powers are still raised over their letter and their ten.
    for formula, base in (("1/r2", "r"), ("103 m", "0")):
        at = drawn.index(formula) + formula.index(base)
        low, power = chars[at], chars[at + 1]
        assert power.y0 > low.y0 + 2 and power.size < low.size, (formula, low, power)
