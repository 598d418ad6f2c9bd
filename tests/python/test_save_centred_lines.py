"""Lines set centred in the source stay centred on their own axis after
translation: an author block of three columns of centred lines, with a
rotated stamp up the left margin whose first digit stands beside the lowest
line of the third column, a fraction of a point under it (as arXiv stamps
papers). The digit must not join that line into one piece of text across
the page, which hid the line under the first column's last line and set it
flush left. Read back with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

SIZE = 10.0
STEP = 16.0  # far enough apart that each line is a segment of its own
TOP = 700.0
# (column centre, lines top down): each line centred on its column's axis.
COLUMNS = [
    (140.0, ["Andrew Head", "University of Pennsylvania", "Philadelphia, PA, USA"]),
    (306.0, ["Kyle Lo", "Allen Institute for AI", "Seattle, WA, USA"]),
    (470.0, ["Daniel S. Weld", "School of Computer Science", "University of Washington", "Seattle, WA, USA"]),
]
ANSWERS = {
    "University of Pennsylvania": "宾夕法尼亚大学",
    "Philadelphia, PA, USA": "美国费城",
    "Allen Institute for AI": "艾伦人工智能研究所",
    "School of Computer Science": "计算机科学学院",
    "University of Washington": "华盛顿大学",
    "Seattle, WA, USA": "美国西雅图",
}


def author_block_page(path, stamp_drop):
    """The three columns of centred lines; a rotated stamp up the left margin
    starts `stamp_drop` below the baseline of the third column's last line
    (no stamp for None)."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", SIZE)
    for centre, lines in COLUMNS:
        for i, text in enumerate(lines):
            c.drawCentredString(centre, TOP - STEP * i, text)
    if stamp_drop is not None:
        lowest = TOP - STEP * (len(COLUMNS[2][1]) - 1)
        c.saveState()
        c.translate(32, lowest - stamp_drop)
        c.rotate(90)
        c.setFont("Times-Roman", 20)
        c.drawString(0, 0, "14 Feb 2023")
        c.restoreState()
    c.showPage()
    c.save()


@pytest.mark.parametrize("stamp_drop", [0.5, 0.0, None])
def test_centred_author_lines_stay_on_their_axis_beside_a_margin_stamp(tmp_path, llm_env, stamp_drop):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answers": ANSWERS})
    source = tmp_path / "page.pdf"
    author_block_page(source, stamp_drop)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = cjk_chars(output)
    for centre, lines in COLUMNS:
        for i, text in enumerate(lines):
            if text not in ANSWERS:
                continue
            y = TOP - STEP * i
            placed = [ch for ch in chars if abs(ch.matrix[5] - y) < 3 and abs(ch.x0 - centre) < 80]
            assert "".join(ch.get_text() for ch in placed) == ANSWERS[text], (text, placed)
            middle = (min(ch.x0 for ch in placed) + max(ch.x1 for ch in placed)) / 2
            assert abs(middle - centre) <= 2, (text, middle, centre)
