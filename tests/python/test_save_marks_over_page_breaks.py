"""A paragraph that goes on over a page break keeps each note mark, URL and
the text around them on the page its source stood on: the part of the page
before the break ends after the marks of that page, the part after it starts
before the marks of its own page, and no URL is parted between the two. The
translations here are as dense as real ones and more so on one side of the
break than the other, so that parts shared by the source's length alone push
the marks over the break."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

LEFT = 72.0
PITCH = 12.0
URL = "https://example.org/pager/tools"

# Paragraph A: three lines at the foot of page 1, with the URL and two note
# marks in them, going on in four lines of long words at the head of page 2.
A_FIRST = [
    [("We set up a small site for it and put it on the web at " + URL, False)],
    [("for all to see. We used it to set up the builds of two of our own tools, Alpha", False), ("1", True),
     (" and", False)],
    [("Beta", False), ("2", True), (". In each of the two we did it in a day or so, and we did not", False)],
]
A_SECOND = [
    [("reconsider considerations; nevertheless, extraordinarily comprehensive documentation", False)],
    [("substantially accelerated implementation, notwithstanding organizational responsibilities,", False)],
    [("communicating straightforwardly unprecedented characteristics. Consequently, establishing", False)],
    [("sophisticated infrastructure necessitates interdisciplinary collaboration.", False)],
]
# Paragraph B: four lines of long words at the foot of page 2, going on in
# two lines at the head of page 3 with its note mark in the first.
B_FIRST = [
    [("Notwithstanding, internationalization considerations demonstrate extraordinarily", False)],
    [("sophisticated characteristics; implementations incorporating comprehensive", False)],
    [("specifications unquestionably accommodate heterogeneous environments, intermittently", False)],
    [("necessitating considerably straightforward reorganization throughout development,", False)],
]
B_SECOND = [
    [("and so on, as in Gamma", False), ("3", True), (" where we put it all in one box and let it be as it is for a", False)],
    [("while. It is not a big job to do and we do it now and then when we have to.", False)],
]


def ideographs(start, count):
    """`count` distinct ideographs from `start` on (the service's answers are
    checked for repeated words)."""
    return "".join(chr(0x4E00 + 7 * (start + k)) for k in range(count))


# Past the marks of page 1 and before the mark of page 3, an ideograph that
# stands nowhere else in the answers shows where the text after them went.
AFTER_A = "\u9f8d"
AFTER_B = "\u9f9c"
ANSWER_A = (ideographs(0, 52) + " \u27e60\u27e7 " + ideographs(52, 18) + "\u27e61\u27e7" + ideographs(70, 6)
            + "\u27e62\u27e7" + ideographs(76, 24) + "\u3002" + AFTER_A + ideographs(100, 30) + "\u3002")
ANSWER_B = (ideographs(200, 18) + "\uff0c" + ideographs(218, 3) + "\u27e60\u27e7" + AFTER_B + ideographs(221, 60)
            + "\u3002")


def draw_line(c, y, pieces, indent=0.0):
    x = LEFT + indent
    for text, mark in pieces:
        font, size, rise = ("Times-Roman", 7, 3.5) if mark else ("Times-Roman", 10, 0.0)
        c.setFont(font, size)
        c.drawString(x, y + rise, text)
        x += c.stringWidth(text, font, size)


def draw_lines(c, lines, top, indent_first):
    for i, pieces in enumerate(lines):
        draw_line(c, top - PITCH * i, pieces, 12.0 if indent_first and i == 0 else 0.0)


def draw_notes(c, notes):
    c.setLineWidth(0.4)
    c.line(LEFT, 86, LEFT + 108, 86)
    for k, (mark, text) in enumerate(notes):
        c.setFont("Times-Roman", 7)
        c.drawString(LEFT, 76 - 10 * k, mark)
        c.setFont("Times-Roman", 8)
        c.drawString(LEFT + 6, 74 - 10 * k, text)


def three_pages(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    draw_lines(c, [[("We start with a short paragraph that stands on its own at the head of the first page of the", False)],
                   [("document, so that the page has text before the paragraph that runs over the page break.", False)]],
               700, True)
    draw_lines(c, A_FIRST, 130, True)
    draw_notes(c, [("1", "See https://example.org/alpha for its sources."),
                   ("2", "See https://example.org/beta for its sources.")])
    c.showPage()
    draw_lines(c, A_SECOND, 720, False)
    draw_lines(c, B_FIRST, 140, True)
    c.showPage()
    draw_lines(c, B_SECOND, 720, False)
    draw_notes(c, [("3", "See https://example.org/gamma for its sources.")])
    c.showPage()
    c.save()


def our_text_by_page(output):
    """Per page, the characters our CJK fonts draw, in pdfminer's order."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    pages = []
    for layout in extract_pages(str(output)):
        found = []

        def walk(item):
            if isinstance(item, LTChar):
                if "ZVKCJK" in item.fontname:
                    found.append(item.get_text())
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)

        walk(layout)
        pages.append("".join(found))
    return pages


@pytest.fixture
def saved_pages(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "three_pages.pdf"
    three_pages(source)
    llm_env.command({"answers": {"builds of two": ANSWER_A, "Gamma": ANSWER_B}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return our_text_by_page(output)


@pytest.mark.parametrize("what, page", [
    # The URL of page 1, never parted and never drawn on page 2.
    (URL, 0),
    # Page 1's marks with the ideographs they follow.
    (ideographs(64, 6) + "1", 0),
    (ideographs(70, 6) + "2", 0),
    # Page 3's mark with the ideograph it follows and the text after it.
    (ideographs(220, 1) + "3" + AFTER_B, 2),
    (ideographs(221, 12), 2),
], ids=["url", "mark-1", "mark-2", "mark-3", "after-mark-3"])
def test_a_mark_or_url_stays_on_its_page_over_a_break(saved_pages, what, page):
    assert what in saved_pages[page], (what, saved_pages)
    for other, text in enumerate(saved_pages):
        if other != page:
            assert what not in text, (what, other, saved_pages)
    if what == URL:
        # Not even a piece of it goes over the break.
        assert "pager" not in saved_pages[1] and "tools" not in saved_pages[1], saved_pages
