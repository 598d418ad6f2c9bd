"""A segment's translation is set in the style of most of its text: one blue
citation, one italic term or a coloured lead-in does not colour or slant the
whole paragraph, and a note drawn wholly in red stays red. A lead-in phrase
keeps its colour and slant only on the words the translation closes with the
same mark. Hand-made reportlab pages saved against the stand-in service."""

import logging

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars

logging.disable(logging.CRITICAL)

BLACK = (0, 0, 0)
BLUE = (0, 0.38, 0.69)
RED = (0.85, 0.1, 0.1)

# Each line a list of (text, font, colour) pieces drawn one after the other.
BODY = [
    "over the last decade the measured rates of growth in the region have",
    "stayed close to the long run average, while the spread between the",
    "fastest and the slowest economies has narrowed in every single year",
    "and the outlook for the coming period remains broadly the same.",
]


# The stand-in's answer for the bulleted items: a lead-in, then the rest.
LEAD = "\u66f4\u5feb\u7684\u901a\u80c0\u56de\u843d"
REST = "\u52b3\u52a8\u529b\u5e02\u573a\u7684\u538b\u529b\u6709\u6240\u7f13\u548c" * 6


def plain(text, colour=BLACK, font="Times-Roman"):
    return (text, font, colour)


CASES = {
    # A citation drawn as a link opens the paragraph: the text stays black.
    "blue citation first": {
        "lines": [[plain("[12]", BLUE), plain(" reports that " + BODY[0])]] + [[plain(t)] for t in BODY[1:]],
        "answer": None,
        "colour": BLACK,
    },
    # A citation inside the paragraph, in a line of its own colour.
    "blue citation inside": {
        "lines": [[plain(BODY[0])], [plain("Smith et al. [12]", BLUE), plain(" " + BODY[1])]]
        + [[plain(t)] for t in BODY[2:]],
        "answer": None,
        "colour": BLACK,
    },
    # One italic term: the paragraph stays upright.
    "italic term first": {
        "lines": [[plain("Ex ante", font="Times-Italic"), plain(", " + BODY[0])]] + [[plain(t)] for t in BODY[1:]],
        "answer": None,
        "colour": BLACK,
    },
    # A note drawn wholly in red keeps its colour.
    "red note": {
        "lines": [[plain(t, RED)] for t in BODY],
        "answer": None,
        "colour": RED,
    },
    # A blue bullet whose lead-in is blue and closed by a colon: the item's
    # text is black, the lead-in's words (up to the translation's colon)
    # blue.
    "coloured lead-in": {
        "lines": [[plain("\u2022", BLUE), plain(" "), plain("Faster disinflation:", BLUE), plain(" " + BODY[0])]]
        + [[plain("   " + t)] for t in BODY[1:]],
        "answer": "\u2022 " + LEAD + "\uff1a" + REST,
        "colour": BLACK,
        "lead": (LEAD, BLUE, False),
    },
    # A blue bullet with a blue italic lead-in closed by an em dash that the
    # translation does not keep: nothing tells the lead-in's words, so the
    # item is black and upright.
    "lead-in lost": {
        "lines": [[plain("\u2022", BLUE), plain(" "), plain("Faster disinflation\u2014", BLUE, "Times-Italic"),
                   plain(BODY[0])]] + [[plain("   " + t)] for t in BODY[1:]],
        "answer": "\u2022 " + LEAD + "\uff0c" + REST,
        "colour": BLACK,
    },
}


def draw_page(path, lines):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for i, pieces in enumerate(lines):
        x, y = 72.0, 700 - 13 * i
        for text, font, colour in pieces:
            c.setFont(font, 10)
            c.setFillColorRGB(*colour)
            c.drawString(x, y, text)
            x += c.stringWidth(text, font, 10)
    c.setFillColorRGB(*BLACK)
    c.setFont("Times-Roman", 10)
    c.drawString(300, 60, "7")
    c.showPage()
    c.save()


def colour_of(ch):
    colour = ch.graphicstate.ncolor
    colour = colour if isinstance(colour, (tuple, list)) else (colour,)
    if len(colour) == 1:
        colour = colour * 3
    return tuple(colour)


def near(a, b):
    return all(abs(x - y) <= 0.02 for x, y in zip(a, b))


def slanted(ch):
    return abs(ch.matrix[2]) > 0.05 * ch.size


@pytest.mark.parametrize("name", list(CASES))
def test_segment_style_is_its_majority(tmp_path, llm_env, name):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    case = CASES[name]
    source = tmp_path / "page.pdf"
    draw_page(source, case["lines"])
    # One setting a command: the stand-in reads the first and drops the rest.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    if case["answer"]:
        llm_env.command({"answers": {"disinflation": case["answer"]}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    cjk = [ch for ch in pdf_chars(output) if "ZVKCJK" in ch.fontname and "\u4e00" <= ch.get_text() <= "\u9fff"]
    assert len(cjk) >= 40, "the paragraph was not translated"
    lead_text, lead_colour, lead_slanted = case.get("lead", ("", None, False))
    text = "".join(ch.get_text() for ch in cjk)
    start = text.find(lead_text) if lead_text else -1
    lead = set(range(start, start + len(lead_text))) if start >= 0 else set()
    if lead_text:
        assert lead, (lead_text, text)
    for i, ch in enumerate(cjk):
        if i in lead:
            assert near(colour_of(ch), lead_colour), (name, ch.get_text(), colour_of(ch))
            assert slanted(ch) == lead_slanted, (name, ch.get_text())
        else:
            assert near(colour_of(ch), case["colour"]), (name, i, ch.get_text(), colour_of(ch))
            assert not slanted(ch), (name, i, ch.get_text(), ch.matrix)


# Two columns: the left one's last paragraph opens with a blue citation and
# runs on at the top of the right one.
COLUMN = ["the samples were taken from the deeper veins", "of the northern field, where the fluids are",
          "richer in salt than those of the southern one,", "and their inclusions were measured in the lab",
          "with the same equipment as the earlier set of", "samples described in the previous section."]


def two_column_page(path):
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))

    def line(x, y, pieces):
        for text, font, colour in pieces:
            c.setFont(font, 10)
            c.setFillColorRGB(*colour)
            c.drawString(x, y, text)
            x += c.stringWidth(text, font, 10)

    y = 700
    while y >= 200:
        line(72, y, [plain(COLUMN[(700 - y) // 12 % len(COLUMN)])])
        y -= 12
    line(84, y, [plain("Greyling (2009)", BLUE), plain(" studied the early and")])
    line(72, y - 12, [plain("late fluids at Chambishi, Nchanga and Nkana.")])
    line(72, y - 24, [plain("The fluids present in bedding parallel veins")])
    y = 700
    for text in ["are classified as early orogenic veins. Based", "on laser ablation coupled plasma analysis of",
                 "the fluid inclusions, the early fluids have a", "composition with possibly CaCl2 in them."]:
        line(320, y, [plain(text)])
        y -= 12
    line(332, y - 6, [plain("The later fluids of the parallel veins have")])
    for i, text in enumerate(COLUMN):
        line(320, y - 18 - 12 * i, [plain(text)])
    c.showPage()
    c.save()


def test_paragraph_over_two_columns_keeps_its_colour(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "page.pdf"
    two_column_page(source)
    # One setting a command: the stand-in reads the first and drops the rest.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    cjk = [ch for ch in pdf_chars(output) if "ZVKCJK" in ch.fontname and "\u4e00" <= ch.get_text() <= "\u9fff"]
    assert len(cjk) >= 300, "the page was not translated"
    # The right column's top lines are the paragraph's: translated there.
    assert any(ch.x0 >= 320 and ch.y0 >= 660 for ch in cjk), "the paragraph's second part was not translated"
    coloured = [(ch.get_text(), round(ch.x0), round(ch.y0)) for ch in cjk if not near(colour_of(ch), BLACK)]
    assert not coloured, coloured
