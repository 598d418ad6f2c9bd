"""A numbered heading whose translation takes no line of its own at 0.8 of
its size goes on over a second line at its size, and the text of its column
under it moves down by that line, where the column has the room at its
foot. A column that ends at the page's lowest text has none: there the
heading keeps its source and its column stays where it was. Hand-made
two-column reportlab pages saved against the stand-in service, read back
with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present, pdf_chars

WIDTH, HEIGHT = 700, 792
LEFT, RIGHT = (50.0, 330.0), (370.0, 650.0)
TOP = 720.0
STEP = 12.0
HEADING = "3.2 A fairly long section heading about several things"
HEADING_Y = TOP - 3 * STEP - 10
BODY_Y = HEADING_Y - 20
# Too long for one line of the column at 0.8 of 12 pt, two lines at 12 pt;
# the title's answer with the number written in by the translator, or
# without it (the title goes out alone and gets its number back).
TITLE = "关于若干事项的一个相当长的章节标题" * 2 + "以及更多"
NUMBERED = "3.2 " + TITLE
ABOVE = ["the cells of the culture were loaded with a dye and imaged at a",
         "rate of one frame per second while the medium was kept warm and",
         "still, so that the waves could be followed for hours on end."]
BODY = ["We describe the method in some detail here so that the reader can",
        "follow every step of the way from the raw recordings to the figures",
        "and the tables that close the paper at its end, with the settings",
        "of every stage named where it is first used in the description."]


def stringwidth(text):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    return stringWidth(text, "Times-Bold", 12)


def justified(c, text, column, y, last):
    width = c.stringWidth(text, "Times-Roman", 10)
    gaps = text.count(" ")
    t = c.beginText(column[0], y)
    t.setFont("Times-Roman", 10)
    t.setWordSpace(0 if last or not gaps else (column[1] - column[0] - width) / gaps)
    t.textLine(text)
    c.drawText(t)


def heading_page(path, left_lines, right_lines, figure=None):
    """Three lines of text, the bold 12 pt heading and `left_lines` of body
    in the left column; `right_lines` of body in the right one. With
    `figure` (after, height): a grey panel that far under the left body's
    last line, and two more body lines under it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(WIDTH, HEIGHT))
    for i, text in enumerate(ABOVE):
        justified(c, text, LEFT, TOP - i * STEP, i == len(ABOVE) - 1)
    c.setFont("Times-Bold", 12)
    c.drawString(LEFT[0], HEADING_Y, HEADING)
    for i in range(left_lines):
        justified(c, BODY[i % 4], LEFT, BODY_Y - i * STEP, i % 4 == 3)
    for i in range(right_lines):
        justified(c, BODY[i % 4], RIGHT, TOP - i * STEP, i % 4 == 3)
    if figure:
        after, height = figure
        top = BODY_Y - (left_lines - 1) * STEP - after
        c.setFillGray(0.6)
        c.rect(LEFT[0], top - height, LEFT[1] - LEFT[0], height, stroke=0, fill=1)
        c.setFillGray(0)
        for i in range(2):
            justified(c, BODY[i], LEFT, top - height - 14 - i * STEP, False)
    c.showPage()
    c.save()


def saved_lines(tmp_path, llm_env, left_lines, right_lines, answer=NUMBERED, figure=None):
    """The output's CJK characters by baseline in each column, and its
    characters of other fonts."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answer_scale": 2})
    llm_env.command({"answers": {"section heading": answer}})
    source = tmp_path / "page.pdf"
    heading_page(source, left_lines, right_lines, figure)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    columns = ({}, {})
    for ch in cjk_chars(output):
        side = 0 if ch.x0 < (LEFT[1] + RIGHT[0]) / 2 else 1
        columns[side].setdefault(round(ch.matrix[5], 1), []).append(ch)
    return columns, [ch for ch in pdf_chars(output) if "ZVKCJK" not in ch.fontname]


# The right column ends lower than the left one, or there is none and the
# left column ends the page's text half way down.
@pytest.mark.parametrize("answer, right_lines", [(NUMBERED, 30), (TITLE, 30), (NUMBERED, 0)],
                         ids=["number-written", "number-put-back", "one-column"])
def test_a_long_heading_wraps_and_its_column_moves_down(tmp_path, llm_env, answer, right_lines):
    (left, right), kept = saved_lines(tmp_path, llm_env, 6, right_lines, answer)
    assert not [ch for ch in kept if ch.get_text().strip()], "".join(ch.get_text() for ch in kept)
    heading = [y for y, chars in left.items() if any(ch.get_text() == "关" for ch in chars)]
    assert len(heading) == 1 and abs(heading[0] - HEADING_Y) < 0.5, sorted(left)
    second = max(y for y in left if y < HEADING_Y - 1)
    # The second line at the heading's size, a line's pitch under the first.
    assert abs(HEADING_Y - second - 1.2 * 12) < 0.6, sorted(left)
    assert min(ch.size for ch in left[second]) >= 0.8 * 12 - 0.05
    # The first line opens with the number, the second hangs under the
    # title, where the source's title starts.
    first = sorted(left[HEADING_Y], key=lambda ch: ch.x0)
    assert "".join(ch.get_text() for ch in first).startswith("3.2")
    assert abs(first[0].x0 - LEFT[0]) < 1.0, first[0].x0
    title_x = LEFT[0] + stringwidth("3.2 ")
    assert abs(min(ch.x0 for ch in left[second]) - title_x) < 1.5, (left[second][0].x0, title_x)
    # The body keeps its gap under the heading's last line: it moved down
    # by the added line, every source line of it.
    body = sorted((y for y in left if y < second - 1), reverse=True)
    assert len(body) >= 6, body
    for i, y in enumerate(body[:6]):
        assert abs(y - (BODY_Y - i * STEP - (HEADING_Y - second))) < 0.6, (i, body)
    # The other column stays on its source lines; a paragraph that ends the
    # page's text may run on under them at their pitch rather than shrink.
    assert len(right) >= right_lines, sorted(right)
    assert sorted(right, reverse=True) == [pytest.approx(TOP - i * STEP, abs=0.5) for i in range(len(right))]


def test_without_room_at_the_column_foot_the_column_stays(tmp_path, llm_env):
    # The left column runs down to 78, less than a line above the page's
    # foot an inch over its edge: no line may be added.
    (left, right), kept = saved_lines(tmp_path, llm_env, 49, 20)
    body = sorted((y for y in left if y < HEADING_Y - 1), reverse=True)
    assert body and abs(body[0] - BODY_Y) < 0.5, body
    assert all(y > BODY_Y - 49 * STEP for y in body)
    # No line was added under the heading: nothing stands between it and
    # the body's first line.
    assert not [y for y in left if BODY_Y + 1 < y < HEADING_Y - 1], sorted(left)


def test_text_under_a_figure_stays_where_the_column_moves_down(tmp_path, llm_env):
    # Four body lines, 40 pt of free room, a panel 60 tall, two lines under it.
    (left, _), kept = saved_lines(tmp_path, llm_env, 4, 30, figure=(40, 60))
    assert not [ch for ch in kept if ch.get_text().strip()], "".join(ch.get_text() for ch in kept)
    second = max(y for y in left if y < HEADING_Y - 1)
    added = HEADING_Y - second
    assert abs(added - 1.2 * 12) < 0.6, sorted(left)
    panel_top = BODY_Y - 3 * STEP - 40
    above = sorted((y for y in left if panel_top < y < second - 1), reverse=True)
    assert [round(y, 1) for y in above[:4]] == [round(BODY_Y - i * STEP - added, 1) for i in range(4)], above
    under = sorted((y for y in left if y < panel_top), reverse=True)
    assert [round(y, 1) for y in under[:2]] == [round(panel_top - 60 - 14 - i * STEP, 1) for i in range(2)], under
