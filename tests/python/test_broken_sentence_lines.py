"""The short last line of a paragraph that carries on the sentence the full
line above broke off ("... a wide range of domains within" over "Google,
including:") is translated with its paragraph, however it opens (a capital,
a number, a formula letter, the rest of a hyphenated word drawn with a
ligature), also where a bulleted list or a display formula follows it.
A short line under a full line that ends a sentence or introduces something
(":") stays a text of its own."""

import json

import pytest
import zentavolurmix as z
from pdf_fixtures import math_font

LEFT = 72.0
WIDTH = 225.0
SIZE = 10.0
LEADING = 12.0

DOMAINS = [
    "MapReduce has been so successful because it makes it",
    "possible to write a simple program and run it on a",
    "thousand machines. It has been used across a wide range",
    "of problem domains within the company and elsewhere at",
]
DOMAINS_END = "Google, including:"
OBJECTIVE = "The exit interview sought to address the research objective"
OBJECTIVE_END = "1 by identifying:"
TITLES = [
    "Two clusters are merged when the Jaccard index and the",
    "containment metric of their titles pass a fixed bound; the",
    "index and the metric are computed from the n-grams of the",
    "two titles of the papers in the clusters, that is of the titles",
]
ITEMS = ["large-scale machine learning problems,", "clustering problems for the news products,"]


def text_lines(spec):
    """Lines of the page as (text, x, font, justified) from a compact
    description: a plain string is a justified body line, a tuple gives its
    x offset, font and justification."""
    return [(line, 0.0, "Times-Roman", True) if isinstance(line, str) else line for line in spec]


def draw_page(path, lines, fonts=()):
    """Body lines of SIZE pt LEADING apart from the column's left edge,
    justified to WIDTH where asked by widening word spaces; `fonts`
    (name, file) registers TrueType fonts the lines name."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    for name, file in fonts:
        pdfmetrics.registerFont(TTFont(name, str(file)))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    y = 700.0
    for text, dx, font, justified in text_lines(lines):
        # Word by word, each with its space and at its place, so a line of
        # any font fills the column.
        words = text.split(" ")
        space = 0.0
        if justified and len(words) > 1:
            space = (WIDTH - dx - pdfmetrics.stringWidth(text, font, SIZE)) / (len(words) - 1)
        c.setFont(font, SIZE)
        x = LEFT + dx
        for i, word in enumerate(words):
            drawn = word if i + 1 == len(words) else word + " "
            c.drawString(x, y, drawn)
            x += pdfmetrics.stringWidth(drawn, font, SIZE) + space
        y -= LEADING
    c.showPage()
    c.save()


def sources_of(pdf):
    result = json.loads(z.translate(str(pdf), '{"jobs": 1}'))
    return [r["source"] for r in result["translations"]]


def bullets():
    return [("\u2022 " + item, 10.0, "Times-Roman", False) for item in ITEMS]


@pytest.mark.parametrize("lines, first, last", [
    # A capitalised name ends the paragraph, a bulleted list follows.
    (DOMAINS + [(DOMAINS_END, 0.0, "Times-Roman", False)] + bullets(), "MapReduce has", DOMAINS_END),
    # The paragraph's first line, indented, runs full; a number opens the
    # short line under it.
    ([(OBJECTIVE, 8.0, "Times-Roman", True), (OBJECTIVE_END, 0.0, "Times-Roman", False)] + bullets(),
     "The exit interview", OBJECTIVE_END),
], ids=["capital-then-list", "number-under-indent"])
def test_short_last_line_goes_on_with_its_paragraph(tmp_path, llm_env, lines, first, last):
    pdf = tmp_path / "page.pdf"
    draw_page(pdf, lines)
    sources = sources_of(pdf)
    whole = [s for s in sources if s.startswith(first)]
    assert len(whole) == 1 and whole[0].endswith(last), sources
    assert last not in sources, sources
    for item in ITEMS:
        assert any(item in s and s.startswith("\u2022") for s in sources), (item, sources)


def test_short_line_of_formula_letters_before_a_display_formula(tmp_path, llm_env):
    font = math_font(tmp_path)
    pdf = tmp_path / "page.pdf"
    # "N1 and N2 as:" with N1 and N2 in the math font, drawn as runs of
    # their own on one baseline.
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestMathItalic", str(font)))
    c = canvas.Canvas(str(pdf), pagesize=(612, 792), invariant=1)
    y = 700.0
    c.setFont("Times-Roman", SIZE)
    for text in TITLES:
        t = c.beginText(LEFT, y)
        t.setWordSpace((WIDTH - pdfmetrics.stringWidth(text, "Times-Roman", SIZE)) / text.count(" "))
        t.textOut(text)
        c.drawText(t)
        y -= LEADING
    x = LEFT
    for text, name in (("N", "TestMathItalic"), ("1", "Times-Roman"), (" and ", "Times-Roman"),
                       ("N", "TestMathItalic"), ("2", "Times-Roman"), (" as:", "Times-Roman")):
        c.setFont(name, SIZE)
        c.drawString(x, y, text)
        x += pdfmetrics.stringWidth(text, name, SIZE)
    # The display formula, centred two lines below.
    y -= 2.5 * LEADING
    c.setFont("TestMathItalic", SIZE)
    c.drawCentredString(LEFT + WIDTH / 2, y, "J = |N \u2229 M| / |N \u222a M|")
    c.setFont("Times-Roman", SIZE)
    c.drawString(LEFT, y - 2.5 * LEADING, "The bound is set on a held-out sample of clusters.")
    c.showPage()
    c.save()
    sources = sources_of(pdf)
    whole = [s for s in sources if s.startswith("Two clusters")]
    # Each lone N of the math font goes as its own placeholder.
    assert len(whole) == 1 and "titles \u27e60\u27e7" in whole[0] and whole[0].rstrip().endswith("as:"), sources
    assert not any(s.lstrip().startswith("N") for s in sources), sources


def test_rest_of_a_hyphenated_word_opening_with_a_ligature(tmp_path, llm_env):
    # The rest of the word opens with U+FB01 ("fi"), a glyph of its own as
    # in TeX fonts; DejaVu Serif has it where the standard Times has not.
    serif = ("TestSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")
    lines = [
        "The rewrite of the indexing system with the library",
        "in place of the passes written by hand for the earlier",
        "version of the system has provided several bene-",
        ("\ufb01ts:", 0.0, "TestSerif", False),
    ] + bullets()
    pdf = tmp_path / "page.pdf"
    draw_page(pdf, lines, fonts=[serif])
    sources = sources_of(pdf)
    whole = [s for s in sources if s.startswith("The rewrite")]
    assert len(whole) == 1 and whole[0].rstrip().endswith("\ufb01ts:"), sources
    assert not any(s.strip() == "\ufb01ts:" for s in sources), sources


@pytest.mark.parametrize("above, short", [
    # A sentence ends on the full line: the short line opens a text.
    ("of problem domains within the company and at Google.", "Related Work"),
    # The full line introduces what follows.
    ("of problem domains within the company, as follows:", "Input: a list"),
], ids=["sentence-end", "colon"])
def test_short_line_under_a_closed_line_stays_apart(tmp_path, llm_env, above, short):
    pdf = tmp_path / "page.pdf"
    draw_page(pdf, DOMAINS[:3] + [above, (short, 0.0, "Times-Roman", False)])
    sources = sources_of(pdf)
    assert short in sources, sources
