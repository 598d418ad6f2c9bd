"""Underlines that mark words inside a paragraph ("where Figure 3 refers to
a plot", dashed under "Figure 3", as papers mark spans in an example) go
with the words when the paragraph is translated: left where the source drew
them, they would mark whatever translated text is set over them. An
underline under a whole title stays: the title's translation is set over
it. Hand-made reportlab page saved against the stand-in answering with
Chinese of a translation's length; the paths read back with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

SIZE = 10.0
LINES = [
    "Additionally, an inline reference is a span in a paper that refers to another",
    "part of the paper, for example to figures, tables, equations or sections,",
    "where Figure 3 refers to a plot displayed on a separate page of the paper.",
    "These inline references can be important for understanding the paper.",
]
MARKED = "Figure 3"
TITLE = "Background and Terminology"
TOP = 650.0
TITLE_Y = 700.0


def marked_page(path, style):
    """The title underlined whole, then the paragraph with "Figure 3" of its
    third line underlined in `style`: "dashes" (a stroke per dash), "pattern"
    (one stroke with a dash pattern) or "rule" (a filled thin rectangle)."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 12)
    c.drawString(72, TITLE_Y, TITLE)
    c.rect(72, TITLE_Y - 2.5, c.stringWidth(TITLE, "Times-Bold", 12), 0.5, stroke=0, fill=1)
    c.setFont("Times-Roman", SIZE)
    for i, line in enumerate(LINES):
        c.drawString(72, TOP - 14 * i, line)
    y = TOP - 14 * 2
    x0 = 72 + c.stringWidth("where ", "Times-Roman", SIZE)
    x1 = x0 + c.stringWidth(MARKED, "Times-Roman", SIZE)
    c.setLineWidth(0.4)
    if style == "dashes":
        x = x0
        while x < x1:
            c.line(x, y - 2.5, min(x + 3, x1), y - 2.5)
            x += 5
    elif style == "pattern":
        c.setDash(3, 2)
        c.line(x0, y - 2.5, x1, y - 2.5)
        c.setDash()
    else:
        c.rect(x0, y - 2.5, x1 - x0, 0.4, stroke=0, fill=1)
    c.showPage()
    c.save()
    return y - 2.5


def level_paths(path):
    """(y, x0, x1) of every level line or thin rectangle pdfminer.six reads."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTContainer, LTCurve

    found = []

    def walk(item):
        if isinstance(item, LTCurve):
            if item.height <= 1.0:
                found.append((round((item.y0 + item.y1) / 2, 1), item.x0, item.x1))
        elif isinstance(item, LTContainer):
            for child in item:
                walk(child)

    for layout in extract_pages(str(path)):
        walk(layout)
    return found


@pytest.mark.parametrize("style", ["dashes", "pattern", "rule"])
def test_an_underline_goes_with_the_words_it_marked(tmp_path, llm_env, style):
    pytest.importorskip("reportlab")
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "page.pdf"
    mark_y = marked_page(source, style)
    assert any(abs(y - mark_y) < 0.5 for y, _, _ in level_paths(source))
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output)) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    paths = level_paths(output)
    assert not [p for p in paths if abs(p[0] - mark_y) < 0.5], paths
    # The title's underline stays under the title's translation.
    assert [p for p in paths if abs(p[0] - (TITLE_Y - 2.25)) < 0.5], paths

