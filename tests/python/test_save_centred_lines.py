"""Lines set centred in the source stay centred on their own axis after
translation: an author block of three columns of centred lines, with a
rotated stamp up the left margin whose first digit stands beside the lowest
line of the third column, a fraction of a point under it (as arXiv stamps
papers). The digit must not join that line into one piece of text across
the page, which hid the line under the first column's last line and set it
flush left. A heading that fills its column follows the alignment of the
page's other headings in its face. Read back with pdfminer.six."""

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


# A two-column page of body text broken by bold headings set in one style:
# two short ones, and one whose words fill the column from edge to edge, so
# that its own place cannot tell flush left from centred.
HEAD_SIZE = 10.0
HEAD_COLUMNS = ((60.0, 299.5), (311.5, 551.0))
HEAD_BODY = "the cells of the culture were loaded with a dye and imaged at a rate of one frame per second"
SHORT_HEADINGS = [(0, "RESULTS", "结果"), (1, "Cell Culture", "细胞培养")]
FULL_HEADING = "Potential Physiological Roles of the Glial Waves"
FULL_ANSWER = "胶质波的潜在生理作用"


def heading_page(path, style):
    """Body lines justified over both columns; row 3 of the left column and
    row 3 of the right hold the short headings, row 9 of the left the full
    one. The short headings are centred over their columns or set flush left
    (`style`); the full heading's word spaces stretch it over its column."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for col, (x0, x1) in enumerate(HEAD_COLUMNS):
        for row in range(16):
            y = 700 - 12 * row
            short = [text for i, text, _ in SHORT_HEADINGS if i == col and row == 3]
            if short:
                c.setFont("Times-Bold", HEAD_SIZE)
                if style == "centred":
                    c.drawCentredString((x0 + x1) / 2, y, short[0])
                else:
                    c.drawString(x0, y, short[0])
            elif col == 0 and row == 9:
                t = c.beginText(x0, y)
                t.setFont("Times-Bold", HEAD_SIZE)
                width = c.stringWidth(FULL_HEADING, "Times-Bold", HEAD_SIZE)
                t.setWordSpace((x1 - x0 - width) / FULL_HEADING.count(" "))
                t.textLine(FULL_HEADING)
                c.drawText(t)
            elif row in (2, 4, 8, 10):
                pass  # a blank row over and under each heading
            else:
                t = c.beginText(x0, y)
                t.setFont("Times-Roman", HEAD_SIZE)
                width = c.stringWidth(HEAD_BODY, "Times-Roman", HEAD_SIZE)
                t.setWordSpace((x1 - x0 - width) / HEAD_BODY.count(" "))
                t.textLine(HEAD_BODY)
                c.drawText(t)
    c.showPage()
    c.save()


@pytest.mark.parametrize("style", ["centred", "flush left"])
def test_a_heading_that_fills_its_column_follows_its_style(tmp_path, llm_env, style):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    answers = {text: answer for _, text, answer in SHORT_HEADINGS}
    answers[FULL_HEADING] = FULL_ANSWER
    llm_env.command({"answers": answers})
    source = tmp_path / "page.pdf"
    heading_page(source, style)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    x0, x1 = HEAD_COLUMNS[0]
    placed = [ch for ch in cjk_chars(output) if abs(ch.matrix[5] - (700 - 12 * 9)) < 3 and ch.x0 < x1]
    assert "".join(ch.get_text() for ch in placed) == FULL_ANSWER, placed
    left = min(ch.x0 for ch in placed)
    middle = (left + max(ch.x1 for ch in placed)) / 2
    if style == "centred":
        assert abs(middle - (x0 + x1) / 2) <= 2, middle
    else:
        assert abs(left - x0) <= 1, left

# A sidebar of affiliations, each opening with its raised number at the
# column's left edge, beside a column of body text.
SIDEBAR = (40.0, 140.0)
ENTRIES = [
    ("1", ["Department of Cellular and", "Integrative Physiology,", "Indiana University"],
     "1细胞与整合生理学系，印第安纳大学医学院，美国"),
    ("2", ["Shanghai Institute of", "Digestive Diseases,", "Shanghai, China"],
     "2上海市消化疾病研究所，中国上海"),
]


def sidebar_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = 700.0
    for number, lines, _ in ENTRIES:
        c.setFont("Helvetica", 5.3)
        c.drawString(SIDEBAR[0], y + 3.5, number)
        c.setFont("Helvetica", 8)
        for i, text in enumerate(lines):
            c.drawString(SIDEBAR[0] + (3 if i == 0 else 0), y, text)
            y -= 9
        y -= 9
    c.setFont("Times-Roman", 9)
    for row in range(20):
        c.drawString(170, 700 - 11 * row, "the cells of the culture were loaded with a dye and imaged at a rate of one")
    c.showPage()
    c.save()


def test_a_note_entry_keeps_its_number_at_the_left_edge(tmp_path, llm_env):
    """No first-line indent where the source hangs the entry from its number."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answers": {lines[0]: answer for _, lines, answer in ENTRIES}})
    source = tmp_path / "page.pdf"
    sidebar_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = [ch for ch in cjk_chars(output) if ch.x0 < SIDEBAR[1] + 20]
    for number, _, answer in ENTRIES:
        marks = [ch for ch in chars if ch.get_text() == number]
        assert len(marks) == 1, (number, marks)
        assert abs(marks[0].x0 - SIDEBAR[0]) <= 1, (number, marks[0].x0)
        first = [ch for ch in chars if ch.get_text() == answer[1]]
        assert first and first[0].x0 - marks[0].x1 <= 1, (answer, first)


# An author line whose names carry raised affiliation numbers, going on
# with the name of a group: names alone are kept as they stand, a byline
# with more than names is translated.
AUTHORS = [("Josephine Agyeman-Duah", "1*"), ("Antje Theurer", "2,3"), ("Noor Alide", "4")]
GROUP = " for the Kamuzu Hospital Study Group"
# The raised numbers travel as placeholders (¹*, ², ³, ⁴), which the
# translator keeps after the names.
AUTHORS_ANSWER = ("Josephine Agyeman-Duah\u27e60\u27e7、Antje Theurer\u27e61\u27e7,\u27e62\u27e7和"
                  "Noor Alide\u27e63\u27e7代表卡穆祖医院研究组")


def author_line_page(path, authors=AUTHORS):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    x = 60.0
    for i, (name, marks) in enumerate(authors):
        c.setFont("Helvetica", 8)
        text = name if i == 0 else (", " if i < len(authors) - 1 else " and ") + name
        c.drawString(x, 700, text)
        x += c.stringWidth(text, "Helvetica", 8)
        c.setFont("Helvetica", 5.3)
        c.drawString(x, 703.5, marks)
        x += c.stringWidth(marks, "Helvetica", 5.3)
    c.setFont("Helvetica", 8)
    c.drawString(x, 700, GROUP)
    c.setFont("Times-Roman", 9)
    for row in range(12):
        c.drawString(60, 670 - 11 * row, "the cells of the culture were loaded with a dye and imaged at a rate of one")
    c.showPage()
    c.save()


def test_affiliation_numbers_kept_by_the_translation_stay_raised_after_their_names(tmp_path, llm_env):
    """A translation that keeps the names and their numbers: each number is
    drawn small and raised, right after its name's last letter, not where the
    source had it."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    from pdf_fixtures import pdf_chars

    llm_env.command({"answers": {"Agyeman-Duah": AUTHORS_ANSWER}})
    source = tmp_path / "page.pdf"
    author_line_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    line = sorted((ch for ch in pdf_chars(output) if abs(ch.matrix[5] - 700) < 6), key=lambda ch: ch.x0)
    text = "".join(ch.get_text() for ch in line)
    body = [ch for ch in line if ch.get_text().isalpha()]
    body_size = max(ch.size for ch in body)
    for name, marks in AUTHORS:
        end = text.index(name) + len(name)
        last = line[end - 1]
        drawn = line[end:end + len(marks)]
        assert "".join(ch.get_text() for ch in drawn) == marks, (name, text)
        assert 0 <= drawn[0].x0 - last.x1 <= 1, (name, last.x1, drawn[0].x0)
        for ch in drawn:
            assert ch.size <= 0.85 * body_size, (name, ch.size, body_size)
            assert ch.y0 > last.y0 + 0.1 * body_size, (name, ch.y0, last.y0)


# A sidebar paragraph (a licence note) set ragged in a narrow column beside
# a column of body text in Times 10.
ADDRESS = ["This paper is freely available", "online under the journal's open", "access scheme; see its web site",
           "for the terms under which it may", "be copied and shared by readers."]
ADDRESS_ANSWER = "本文依据期刊的开放获取计划在线免费提供；读者可以复制和分享本文的条件请参阅期刊网站上的说明。"


def address_page(path, size, first_offset):
    """The address in Helvetica at `size`, its first line `first_offset`
    right of its other lines, left of twenty lines of body text."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Helvetica", size)
    for i, text in enumerate(ADDRESS):
        c.drawString(SIDEBAR[0] + (first_offset if i == 0 else 0), 600 - 1.15 * size * i, text)
    c.setFont("Times-Roman", 10)
    for row in range(20):
        c.drawString(190, 700 - 12 * row, "the cells of the culture were loaded with a dye and imaged at a rate")
    c.showPage()
    c.save()


@pytest.mark.parametrize(
    "size, first_offset, indented",
    [
        (8.0, 0.0, False),  # smaller than the body and flush: no indent
        (8.0, 8.0, True),  # its first line indented in the source
        (10.0, 0.0, False),  # at the body's size too: the first line follows the source's
        (10.0, 10.0, True),
    ],
)
def test_a_flush_sidebar_paragraph_in_small_type_stays_flush(tmp_path, llm_env, size, first_offset, indented):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answers": {ADDRESS[0]: ADDRESS_ANSWER}})
    source = tmp_path / "page.pdf"
    address_page(source, size, first_offset)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = [ch for ch in cjk_chars(output) if ch.x0 < 180]
    assert "".join(ch.get_text() for ch in chars) == ADDRESS_ANSWER
    starts = {}
    for ch in chars:
        baseline = round(ch.matrix[5], 1)
        starts[baseline] = min(starts.get(baseline, ch.x0), ch.x0)
    assert len(starts) >= 3, starts
    first, *others = [starts[b] for b in sorted(starts, reverse=True)]
    assert abs(min(others) - SIDEBAR[0]) <= 1, starts
    if indented:
        assert first - min(others) >= 0.5 * size, starts
    else:
        assert abs(first - min(others)) <= 1, starts


# An author line of four names marked by raised letters, and translations
# of it that leave out some or all of its marks, with the marks each keeps
# after its names. (Raised numbers travel as placeholders, which an answer
# cannot leave out.)
FOUR_AUTHORS = [("Josephine Agyeman-Duah", "a*"), ("Antje Theurer", "b"), ("Charles Munthali", "c"),
                ("Noor Alide", "d")]
DROPPED_MARKS = [
    pytest.param("约瑟芬·阿吉曼-杜阿、安特耶·特雷尔、查尔斯·蒙塔利和诺尔·阿利德代表研究组", [], id="all-dropped"),
    # A raised letter the answer keeps is not yet told from the letters of
    # the name it follows, and the marks dropped around it are not drawn.
    pytest.param("约瑟芬·阿吉曼-杜阿、安特耶·特雷尔b、查尔斯·蒙塔利和诺尔·阿利德代表研究组", ["b"], id="one-kept",
                 marks=pytest.mark.xfail(strict=True, reason="a kept raised letter mark is not matched")),
]


@pytest.mark.parametrize("answer, kept", DROPPED_MARKS)
def test_affiliation_numbers_the_translation_drops_follow_its_line(tmp_path, llm_env, answer, kept):
    """Numbers the translation leaves out are drawn small and raised after the
    end of the translated line, in source order: drawn where the source had
    them they stood in the middle of the Chinese (and were lost there as
    covered) or far right of its end."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    from pdf_fixtures import pdf_chars

    llm_env.command({"answers": {"Agyeman-Duah": answer}})
    source = tmp_path / "page.pdf"
    author_line_page(source, FOUR_AUTHORS)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    line = sorted((ch for ch in pdf_chars(output) if abs(ch.matrix[5] - 700) < 6), key=lambda ch: ch.x0)
    ideographs = [ch for ch in line if "\u4e00" <= ch.get_text() <= "\u9fff"]
    assert ideographs, line
    body_size = max(ch.size for ch in ideographs)
    end = max(ch.x1 for ch in ideographs)
    after = [ch for ch in line if ch.x0 >= end - 0.5]
    dropped = [marks for _, marks in FOUR_AUTHORS if marks not in kept]
    # Every dropped number after the line's end, in the source's order, a
    # thin space apart, the first one right at the end.
    assert "".join(ch.get_text() for ch in after).replace(" ", "") == "".join(dropped), [
        (ch.get_text(), ch.x0) for ch in line]
    assert -0.1 <= after[0].x0 - end <= 1, (after[0].x0, end)
    for ch in after:
        assert ch.size <= 0.85 * body_size, (ch.get_text(), ch.size, body_size)
        assert ch.y0 > ideographs[-1].y0 + 0.1 * body_size, (ch.get_text(), ch.y0)
    # None of them drawn anywhere else on the line, and the kept ones right
    # after their names' translations.
    before = "".join(ch.get_text() for ch in line if ch.x1 <= end + 0.5 and not ch.get_text().isalpha()
                     and ch.get_text() not in "·-、")
    assert before == "".join(kept), before
