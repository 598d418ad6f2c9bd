"""A paragraph that goes on over a page break draws each of its numbers on
the page whose source holds it. Here the part at the foot of page 1 has two
raised note marks on one of its lines and a plain year; the part at the head
of page 2 has a number of its own. A line lists its raised glyphs after its
others, so the two marks stood side by side there ("...did not12"), read as
a number neither page holds; the marks then kept to no page and went over
the break with the text around them, away from their notes."""

import re

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

LEFT = 72.0
PITCH = 12.0
RULE_Y = 86.0

# (text, raised) pieces per line. The year opens the first part and the marks
# end it, and the second part holds almost thrice its lines: a split
# by the source's length alone sets most of the translation on page 2, and
# with it every mark of page 1 that keeps to no page.
FIRST = [
    [("In 2019 we set it up in a day or so and put it on the web for all of us to see and to use,", False)],
    [("and we did not have to do it all by hand as we did in the past, and it was a big help to us.", False)],
    [("So it is that we used it for two of our own tools, Alpha", False), ("1", True), (" and Beta", False),
     ("2", True), (", and we did not", False)],
]
SECOND = [
    [("reconsider considerations; nevertheless, extraordinarily comprehensive documentation", False)],
    [("substantially accelerated implementation, notwithstanding organizational responsibilities,", False)],
    [("communicating straightforwardly unprecedented characteristics. Consequently, establishing", False)],
    [("sophisticated infrastructure necessitates interdisciplinary collaboration. Notwithstanding,", False)],
    [("internationalization considerations demonstrate extraordinarily sophisticated characteristics;", False)],
    [("implementations incorporating comprehensively accommodating heterogeneous environments,", False)],
    [("intermittently necessitating considerably straightforward reorganization throughout development;", False)],
    [("nevertheless, version 7 accommodated unprecedented interdisciplinary responsibilities.", False)],
]
# What the source draws on each page, in order, in the paragraph.
NUMBERS_BY_PAGE = [["2019", "1", "2"], ["7"]]

# The same number on both pages: the "48" that ends the first part and the
# one of the second are the same text, so neither page's source alone tells
# where the translation's "48"s belong; their order does.
FIRST_REPEAT = FIRST[:2] + [
    [("So it is that we ran it on two of our own tools for 48 hours, and then we did not", False)],
]
SECOND_REPEAT = SECOND[:6] + [
    [("intermittently necessitating considerably straightforward reorganization; after 48 hours,", False)],
    SECOND[7],
]
NUMBERS_BY_PAGE_REPEAT = [["2019", "48"], ["48", "7"]]


def draw_lines(c, lines, top, indent_first):
    for i, pieces in enumerate(lines):
        x = LEFT + (12.0 if indent_first and i == 0 else 0.0)
        y = top - PITCH * i
        for text, raised in pieces:
            size, rise = (7, 3.5) if raised else (10, 0.0)
            c.setFont("Times-Roman", size)
            c.drawString(x, y + rise, text)
            x += c.stringWidth(text, "Times-Roman", size)


def two_pages(path, first=FIRST, second=SECOND):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    draw_lines(c, [[("A short paragraph stands on its own at the head of the first page, so that the page", False)],
                   [("has text before the paragraph that runs over the page break into the next page.", False)]],
               700, True)
    draw_lines(c, first, 130, True)
    c.setLineWidth(0.4)
    c.line(LEFT, RULE_Y, LEFT + 108, RULE_Y)
    for k, mark in enumerate(("1", "2")):
        c.setFont("Times-Roman", 7)
        c.drawString(LEFT, 76 - 10 * k, mark)
        c.setFont("Times-Roman", 8)
        c.drawString(LEFT + 6, 74 - 10 * k, "See the notes of this tool for its sources.")
    c.showPage()
    draw_lines(c, second, 720, False)
    c.showPage()
    c.save()


def numbers_by_page(output, counts=lambda char: True):
    """Per page, the digit strings drawn by the characters `counts` takes
    (any character by default), in pdfminer's order."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    pages = []
    for layout in extract_pages(str(output)):
        found = []

        def walk(item):
            if isinstance(item, LTChar):
                found.append(item.get_text() if counts(item) else " ")
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)
                found.append(" ")

        walk(layout)
        pages.append(re.findall(r"\d+", "".join(found)))
    return pages


def translated_numbers_by_page(output):
    """Per page, the digit strings our CJK font draws above the notes' rule."""
    return numbers_by_page(output, lambda char: "ZVKCJK" in char.fontname and char.y0 > RULE_Y)


def saved_two_pages(tmp_path, llm_env, first, second):
    """The two pages saved against a stand-in that answers at a translation's
    length and keeps every number; skips where no CJK font is embedded."""
    source = tmp_path / "two_pages.pdf"
    two_pages(source, first, second)
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return output


@pytest.mark.parametrize("first, second, expected", [
    (FIRST, SECOND, NUMBERS_BY_PAGE),
    (FIRST_REPEAT, SECOND_REPEAT, NUMBERS_BY_PAGE_REPEAT),
], ids=["note-marks", "number-on-both-pages"])
def test_each_number_is_drawn_on_the_page_its_source_stands_on(tmp_path, llm_env, first, second, expected):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    output = saved_two_pages(tmp_path, llm_env, first, second)
    assert translated_numbers_by_page(output) == expected


# A translation that says all the rest of the paragraph before the number
# its source holds on page 1: no split puts the number on page 1 at a size
# near the rest's, so the paragraph keeps its source rather than draw the
# number a page away.
LATE_FIRST = [
    [("At first it was slow, but in the end the rate grew 5 times over what we had", False)],
]
LATE_SECOND = SECOND[:4]


def ideographs(start, count):
    """`count` distinct ideographs from `start` on (the service's answers are
    checked for repeated words)."""
    return "".join(chr(0x4E00 + 7 * (start + k)) for k in range(count))


def late_number_pages(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    draw_lines(c, [[("A short paragraph stands on its own at the head of the first page, so that the page", False)],
                   [("has text before the paragraph that runs over the page break into the next page.", False)]],
               700, True)
    draw_lines(c, LATE_FIRST, 110, True)
    c.showPage()
    draw_lines(c, LATE_SECOND, 720, False)
    c.showPage()
    c.save()


def test_a_number_no_split_keeps_on_its_page_keeps_the_source(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "late_number.pdf"
    late_number_pages(source)
    llm_env.command({"answers": {"the rate grew": ideographs(0, 160) + " 5 " + ideographs(160, 20) + "\u3002"}})
    output = tmp_path / "out.pdf"
    with pytest.warns(UserWarning):
        z.save(str(source), str(output))
    assert numbers_by_page(output) == [["5"], []]


# The first page's part ends with a number a few words before the break, and
# the second page's part holds a few long words and no number. Held to passing
# after the number, the translation of those few words still fitted on the
# first page's last line and left the second page's part without text; the
# rule was dropped, a split by the source's length took the last line, and
# the number with it, onto the second page, and the paragraph stayed English.
LAST_NUMBER_FIRST = FIRST[:1] + [
    [("each time with 5 runs;", False)],
]
FEW_WORDS_SECOND = SECOND[4:5]


def test_a_part_after_the_last_number_still_takes_its_own_text(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    output = saved_two_pages(tmp_path, llm_env, LAST_NUMBER_FIRST, FEW_WORDS_SECOND)
    assert translated_numbers_by_page(output) == [["2019", "5"], []]

    def translated_chars(layout):
        if isinstance(layout, LTChar):
            return 1 if "ZVKCJK" in layout.fontname else 0
        if isinstance(layout, LTContainer):
            return sum(translated_chars(child) for child in layout)
        return 0

    second = list(extract_pages(str(output)))[1]
    assert translated_chars(second) > 0
