"""A formula set in the text's font that is longer than its column's line
("x = 1 × 2 × … × 12" in a column 160 pt wide) travels as one placeholder,
yet the lines it comes back in still break at its spaces: every sign and
number is drawn, inside the column, and the paragraph is translated, not
kept in English for want of a place to break. A hand-made reportlab page in
Times-Roman."""

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars, sent_texts

SIZE = 10.0
LEFT = 72.0
WIDTH = 160.0
FORMULA = "x = " + " \u00d7 ".join(str(k) for k in range(1, 13))
TEXT = ("We state the product of the first twelve numbers as the value " + FORMULA +
        " and use it in the rest of this section as the bound of the search.")


def column_lines():
    """TEXT broken greedily at its spaces into lines of the column's width."""
    from reportlab.pdfbase.pdfmetrics import stringWidth

    lines = [""]
    for word in TEXT.split(" "):
        wider = (lines[-1] + " " + word).strip()
        if lines[-1] and stringWidth(wider, "Times-Roman", SIZE) > WIDTH:
            lines.append(word)
        else:
            lines[-1] = wider
    return lines


def narrow_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    c.setFont("Times-Roman", SIZE)
    y = 700.0
    for line in column_lines():
        c.drawString(LEFT, y, line)
        y -= 12.0
    c.showPage()
    c.save()
    return path


def test_long_formula_breaks_at_its_spaces_inside_the_column(tmp_path, llm_env):
    pytest.importorskip("pdfminer")
    pytest.importorskip("reportlab")
    from reportlab.pdfbase.pdfmetrics import stringWidth

    assert max(stringWidth(line, "Times-Roman", SIZE) for line in column_lines()) <= WIDTH
    assert stringWidth(FORMULA, "Times-Roman", SIZE) > WIDTH
    llm_env.command({"word_for_word": True})
    source = narrow_page(tmp_path / "page.pdf")
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = [t for t in sent_texts(llm_env) if "twelve" in t]
    assert len(set(sent)) == 1, sent_texts(llm_env)
    # The formula is one placeholder: none of its signs is a word sent.
    assert "\u00d7" not in sent[0] and " = " not in sent[0], sent[0]
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = pdf_chars(output)
    drawn = "".join(c.get_text() for c in chars if c.get_text() != " ")
    assert FORMULA.replace(" ", "") in drawn, drawn
    assert any(ord(c.get_text()[0]) >= 0x4E00 for c in chars), drawn
    # Drawn on more than one line, and within the column.
    start = drawn.index(FORMULA.replace(" ", ""))
    formula_chars = [c for c in chars if c.get_text() != " "][start:start + len(FORMULA.replace(" ", ""))]
    assert len({round(c.y0) for c in formula_chars}) >= 2, [(c.get_text(), c.y0) for c in formula_chars]
    assert all(LEFT - 1 <= c.x0 and c.x1 <= LEFT + WIDTH + 1 for c in formula_chars), \
        [(c.get_text(), c.x0, c.x1) for c in formula_chars]
