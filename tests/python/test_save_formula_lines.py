"""Lines that hold formulas and little else. A translation whose formulas all
come at its end may leave its last line holding nothing but formulas: that
line is still part of its paragraph, and the paragraph under it keeps its
distance instead of closing up onto it (where it stood over the formulas and
was dropped, left in English). A sentence whose formula starts at the end of
one line and goes on at the start of the short last line ("for all U ∈ /
M, and V ∈ N⊥.") is one paragraph: that short line, odd signs and all, goes
to the translator with it, so no formula glyph is left alone on a line.

The pages are hand-made: Times prose, formula letters and signs in a math
italic face (DejaVu Serif Italic renamed); the output is read back with
pdfminer.six."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, math_font, pdf_chars, sent_texts

SIZE = 10.0
PITCH = 12.0
LEFT = 72.0
TOP = 700.0
MATH = "TestMathItalic"
PLACEHOLDER = "\u27e6{}\u27e7"


def draw_line(c, y, pieces):
    """Draws (text, math?) pieces one after another from the left margin."""
    from reportlab.pdfbase import pdfmetrics

    x = LEFT
    for text, math in pieces:
        font = MATH if math else "Times-Roman"
        c.setFont(font, SIZE)
        c.drawString(x, y, text)
        x += pdfmetrics.stringWidth(text, font, SIZE)


def make_page(path, tmp_path, lines):
    """`lines`: (indent, pieces) per line, PITCH apart from TOP down."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont(MATH, str(math_font(tmp_path))))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    for i, (indent, pieces) in enumerate(lines):
        c.saveState()
        c.translate(indent, 0)
        draw_line(c, TOP - i * PITCH, pieces)
        c.restoreState()
    c.showPage()
    c.save()
    return path


def needs_tools():
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    pytest.importorskip("reportlab")


def baseline(ch):
    return round(ch.matrix[5], 1)


SLOTS_PAGE = [
    (0, [("We fit the model to the data of every run and then compare the results with the", False)]),
    (0, [("values of ", False), ("a", True), (" in the first, ", False), ("b", True), (" in the second and ", False),
         ("c", True), (" in the third study reported for", False)]),
    (0, [("the same runs, as the table of the appendix lists them.", False)]),
    (15, [("The second paragraph explains how the runs were chosen and why some of", False)]),
    (0, [("them were left out of the final comparison of the methods we tried.", False)]),
]
# The stand-in's answer to the second paragraph.
SECOND_ANSWER = "\u8bf4\u660e" * 30


# The first paragraph's lines take 34 ideographs each: 68 to 70 fill two,
# its formulas going on the third, alone or after the last two ideographs.
@pytest.mark.parametrize("ideographs", [68, 69, 70])
def test_a_line_of_formulas_alone_keeps_the_paragraph_under_it_in_place(tmp_path, llm_env, ideographs):
    needs_tools()
    source = make_page(tmp_path / "page.pdf", tmp_path, SLOTS_PAGE)
    # All the formulas at the end, after as many ideographs as fill the
    # paragraph's lines or nearly: the last line may hold them alone.
    first_answer = "\u8bd1" * ideographs + "".join(PLACEHOLDER.format(k) for k in range(3))
    llm_env.command({"answers": {"compare the results": first_answer, "second paragraph": SECOND_ANSWER}})
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = sorted({t for t in sent_texts(llm_env) if "compare the results" in t})
    assert len(sent) == 1 and all(PLACEHOLDER.format(k) in sent[0] for k in range(3)), sent_texts(llm_env)
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = pdf_chars(output)
    text = "".join(c.get_text() for c in chars)
    # The second paragraph is translated, not left in English.
    assert "\u8bf4\u660e" in text and "second paragraph" not in text.replace("\n", ""), text
    math = [c for c in chars if MATH in c.fontname]
    assert sorted(c.get_text() for c in math) == ["a", "b", "c"], [(c.get_text(), c.fontname) for c in chars]
    second = [c for c in chars if c.get_text() in "\u8bf4\u660e"]
    first = [c for c in chars if c.get_text() == "\u8bd1"]
    top_of_second = max(baseline(c) for c in second)
    # The formulas stand on the first paragraph's lines, at least a line
    # over the second paragraph, whose first line stays at its source place.
    for c in math:
        assert baseline(c) >= top_of_second + 0.9 * SIZE, (c.get_text(), baseline(c), top_of_second)
    assert max(baseline(c) for c in first) <= TOP + 0.5
    assert top_of_second <= TOP - 3 * PITCH + 0.5, top_of_second
    # No placed character of the second paragraph overlaps a formula glyph.
    for m in math:
        for c in second:
            assert not (c.x0 < m.x1 and m.x0 < c.x1 and c.y0 < m.y1 - 1.0 and m.y0 + 1.0 < c.y1), (m, c)


STRANDED_PAGE = [
    (0, [("We call a regularizer decomposable with respect to the pair of subspaces chosen", False)]),
    (0, [("above when for every pair of matrices the sum splits as shown for all ", False), ("U", True),
         (" ", False), ("\u2208", True)]),
    (0, [("M", True), (", and ", False), ("V", True), (" ", False), ("\u2208", True), (" ", False),
         ("N\u22a5", True), (".", False)]),
]


def test_a_formula_carried_over_a_line_break_goes_with_its_sentence(tmp_path, llm_env):
    needs_tools()
    source = make_page(tmp_path / "page.pdf", tmp_path, STRANDED_PAGE)
    llm_env.command({"word_for_word": True})
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = sorted({t for t in sent_texts(llm_env) if "decomposable" in t})
    assert len(sent) == 1, sent_texts(llm_env)
    # The short last line is part of the sentence sent.
    assert ", and " in sent[0] and sent[0].rstrip().endswith("."), sent[0]
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    chars = pdf_chars(output)
    text = "".join(c.get_text() for c in chars)
    assert "and" not in text, text
    cjk_baselines = {baseline(c) for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"}
    math = [c for c in chars if MATH in c.fontname]
    assert len(math) == 7, [(c.get_text(), c.fontname) for c in chars]
    # No formula glyph alone on a line: each stands on a line of the
    # translation.
    for c in math:
        assert any(abs(baseline(c) - y) <= 0.5 * SIZE for y in cjk_baselines), (c.get_text(), baseline(c))


CLOSING_UP_PAGE = [
    (0, [("The runs we kept were the ones whose logs were complete, and the rest of them", False)]),
    (0, [("were dropped before any of the models saw them, which is the reason that some of", False)]),
    (0, [("the tables in the appendix list fewer runs than the tables of the earlier study.", False)]),
    (15, [("We fit the model to the data of every run and then compare the results with the", False)]),
    (0, [("values of ", False), ("a", True), (" in the first, ", False), ("b", True), (" in the second and ", False),
         ("c", True), (" in the third study reported for", False)]),
    (0, [("the same runs, as the table of the appendix lists them.", False)]),
    (15, [("The second paragraph explains how the runs were chosen and why some of", False)]),
    (0, [("them were left out of the final comparison of the methods we tried.", False)]),
]


# The paragraph above translates to one line and frees two: the paragraph
# whose formulas end it on a line of their own goes up into that room, and
# the paragraph under it closes up to it. The line of formulas goes with
# its paragraph; left where placement set it, the paragraph under it was
# set over it and given back in English.
@pytest.mark.parametrize("ideographs", [pytest.param(68, id="formulas-alone"), pytest.param(70, id="formulas-after-text")])
def test_a_line_of_formulas_alone_goes_up_with_its_paragraph(tmp_path, llm_env, ideographs):
    needs_tools()
    source = make_page(tmp_path / "page.pdf", tmp_path, CLOSING_UP_PAGE)
    first_answer = "\u8bd1" * ideographs + "".join(PLACEHOLDER.format(k) for k in range(3))
    llm_env.command({"answers": {"logs were complete": "\u7b80" * 12, "compare the results": first_answer,
                                 "second paragraph": SECOND_ANSWER}})
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = pdf_chars(output)
    text = "".join(c.get_text() for c in chars)
    assert "\u7b80" in text and "\u8bd1" in text, text
    # The paragraph under the formulas is translated, not left in English.
    assert "\u8bf4\u660e" in text and "second paragraph" not in text.replace("\n", ""), text
    math = [c for c in chars if MATH in c.fontname]
    assert sorted(c.get_text() for c in math) == ["a", "b", "c"], [(c.get_text(), c.fontname) for c in chars]
    first = [c for c in chars if c.get_text() == "\u8bd1"]
    second = [c for c in chars if c.get_text() in "\u8bf4\u660e"]
    last_of_first = min(baseline(c) for c in first)
    top_of_second = max(baseline(c) for c in second)
    # The paragraph went up into the room the one above left.
    assert max(baseline(c) for c in first) >= TOP - 3 * PITCH + PITCH - 0.5, max(baseline(c) for c in first)
    # Its formulas stay within a line under its last line of text, and the
    # paragraph under it starts a line or more under them.
    for c in math:
        assert last_of_first - 1.5 * PITCH <= baseline(c) <= last_of_first + 0.5, (c.get_text(), baseline(c))
        assert baseline(c) >= top_of_second + 0.9 * SIZE, (c.get_text(), baseline(c), top_of_second)
    for m in math:
        for c in second:
            assert not (c.x0 < m.x1 and m.x0 < c.x1 and c.y0 < m.y1 - 1.0 and m.y0 + 1.0 < c.y1), (m, c)
