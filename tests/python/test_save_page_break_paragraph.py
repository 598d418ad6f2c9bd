"""A paragraph that goes on over a page break keeps its translation on both
pages, each part in the lines its source part took: filling the first page's
lines before the next would draw the whole translation on the first page and
leave a hole at the top of the second, where its continuation stood."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

WORDS = ("the waves spread from the stimulated cell to its neighbours at sites of contact and then travel "
         "through the whole field of the culture at a speed that depends on the medium around them while "
         "the cells that take part in the wave show a rise of their calcium that lasts for some seconds").split()
TOP = 720.0
PITCH = 12.0
FIRST_PART = 40    # lines of the paragraph on the first page
SECOND_PART = 9    # its continuation at the top of the second page
NEXT = 6           # the lines of the paragraph after it on the second page
NEXT_TOP = TOP - PITCH * SECOND_PART - 10


def lines_of_words(count, start):
    at = start
    out = []
    for _ in range(count):
        line = []
        while len(" ".join(line)) < 70:
            line.append(WORDS[at % len(WORDS)])
            at += 1
        out.append(" ".join(line))
    return out, at


def two_page_paragraph(path, blank_x=None, blank_line=None):
    """The paragraph over two pages and the one after it; with `blank_x`,
    one space in a larger size is drawn at that x on a baseline of its own
    left of the first page's lines, by line `blank_line` of the first
    part."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    first, at = lines_of_words(FIRST_PART, 0)
    first[-1] += " signifi-"
    for i, line in enumerate(first):
        if blank_x is not None and i == blank_line:
            c.setFont("Times-Roman", 12)
            c.drawString(blank_x, TOP - PITCH * i + 5, " ")
        c.setFont("Times-Roman", 10)
        c.drawString(72 + (12 if i == 0 else 0), TOP - PITCH * i, line)
    c.showPage()
    c.setFont("Times-Roman", 10)
    second, at = lines_of_words(SECOND_PART, at)
    second[0] = "cantly " + second[0]
    second[-1] = second[-1][:30] + "."
    for i, line in enumerate(second):
        c.drawString(72, TOP - PITCH * i, line)
    after, _ = lines_of_words(NEXT, at + 7)
    after[-1] += "."
    for i, line in enumerate(after):
        c.drawString(72 + (12 if i == 0 else 0), NEXT_TOP - PITCH * i, line.capitalize() if i == 0 else line)
    c.showPage()
    c.save()


def ideograph_baselines(output, mark):
    """Per page, the baselines (top first) of the lines drawing `mark`."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    pages = []
    for layout in extract_pages(str(output)):
        found = set()

        def walk(item):
            if isinstance(item, LTChar):
                if item.get_text() == mark:
                    found.add(round(item.matrix[5], 1))
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)

        walk(layout)
        pages.append(sorted(found, reverse=True))
    return pages


# Answers much shorter than the source: the whole paragraph would fit in the
# first page's part alone.
@pytest.mark.parametrize("count", [300, 900])
def test_a_paragraph_over_a_page_break_keeps_text_on_both_pages(tmp_path, llm_env, count):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "two_pages.pdf"
    two_page_paragraph(source)
    llm_env.command({"answers": {"signifi": "\u7532" * count, "Depends on": "\u4e59" * 100}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    first_page, second_page = ideograph_baselines(output, "\u7532")
    # The first page's part stays in its own lines.
    assert first_page and all(TOP - PITCH * (FIRST_PART - 1) - 0.6 <= y <= TOP + 0.6 for y in first_page)
    # The continuation's part stands where its source did, from the page's
    # top down, in about its share of the lines.
    assert second_page and second_page[0] == pytest.approx(TOP, abs=0.6), second_page
    assert all(y >= TOP - PITCH * (SECOND_PART - 1) - 0.6 for y in second_page), second_page
    share = SECOND_PART / (FIRST_PART + SECOND_PART)
    assert len(second_page) >= share * (len(first_page) + len(second_page)), (first_page, second_page)
    # The paragraph after it comes under it.
    _, following = ideograph_baselines(output, "\u4e59")
    assert following and following[0] < second_page[-1] - PITCH + 0.6, (second_page, following)


# A space drawn on a baseline of its own draws nothing: it is no source line
# and no column of the paragraph, which is set on both pages as without it.
@pytest.mark.parametrize(
    "blank_x, blank_line",
    [
        (54.0, FIRST_PART - 3),  # left of a line near the page's foot
        (54.0, FIRST_PART // 2),  # left of a line inside the part
        (30.0, FIRST_PART - 1),  # further out, by the last line
        (54.0, 1),  # by its second line
    ],
)
def test_a_blank_on_a_baseline_of_its_own_does_not_keep_the_paragraph(tmp_path, llm_env, blank_x, blank_line):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "two_pages.pdf"
    two_page_paragraph(source, blank_x, blank_line)
    llm_env.command({"answers": {"signifi": "\u7532" * 900, "Depends on": "\u4e59" * 100}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    first_page, second_page = ideograph_baselines(output, "\u7532")
    assert first_page and all(TOP - PITCH * (FIRST_PART - 1) - 0.6 <= y <= TOP + 0.6 for y in first_page), first_page
    assert second_page and second_page[0] == pytest.approx(TOP, abs=0.6), second_page
    assert all(y >= TOP - PITCH * (SECOND_PART - 1) - 0.6 for y in second_page), second_page
    # No line of the translation stands on the blank's baseline.
    assert TOP - PITCH * blank_line + 5 not in first_page, first_page
