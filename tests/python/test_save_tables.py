"""Tables and listings keep their English when a page is saved: the rows of
a table whose caption stands below it (when the next table and its caption
stand below that), rows "label  157" that look like contents entries, rows
whose cells run together into one line, and a display of signatures whose
names are set in the text face. The prose around them is translated. Read
back with pdfminer.six: a line kept is drawn in its source font at its
source baseline, with no character of our CJK fonts on it."""

from pathlib import Path

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present

DEJAVU = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

BODY = [
    "The cells of the culture were loaded with a calcium dye and imaged at a rate",
    "of one frame per second while the medium was kept at room temperature, so",
    "that the waves could be followed for hours on end, and every recording began",
    "with a minute of rest before the stimulus was given to the cells in the dish.",
]
AFTER = [
    "We counted the cells that responded in each field of view and took the mean",
    "over all fields of a dish as the measure of its response to the stimulus.",
]

# A table of statistics: labels and right-aligned values, caption below.
STATS = [
    ("Average worker machines per job", "157"),
    ("Average worker deaths per job", "1.2"),
    ("Average map tasks per job", "3,351"),
    ("Unique map/reduce combinations", "426"),
]
# Example phrases, three cells a row; its caption below it, and the next
# table with its caption right under that caption.
EXAMPLES = [
    ("vicious killer", "assassino feroce (ferocious killer)", "killer pericoloso"),
    ("spectacular woman", "donna affascinante (fascinating woman)", "donna eccezionale"),
    ("huge chest", "petto grande (big chest)", "scrigno immenso"),
]
SCORES = [
    ("black tie", "cravatta (tie)", "nero (black)"),
    ("white tie", "papillon (bow)", "bianco (white)"),
    ("yellow tie", "cravatta (tie)", "giallo (yellow)"),
    ("green tie", "cravatta (tie)", "verde (green)"),
]
# Topics: an id and a title; the last rows run together into one line.
TOPICS = [
    ("P1", "Co-design methodologies and examples. Interaction techniques"),
    ("P2", "Tools for collecting textual information. Online sensemaking"),
    ("P3", "Faceted retrieval interfaces of text documents and their uses."),
    ("P4", "Solving math problems with neurosymbolic methods and systems."),
]


def body(c, y, lines):
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(lines):
        c.drawString(72, y - 12 * i, line)
    return y - 12 * len(lines)


def tables_page(path):
    """Page 1: the statistics and the signature display; page 2: the two
    example tables; page 3: the topics. Baselines of the kept lines are
    returned by their first word."""
    from reportlab.pdfgen import canvas

    kept = []  # (page, first words, baseline)
    # The arrow between a signature's types, in a proportional face that has
    # it (the standard Symbol font reads back as another character).
    arrow_font = "Times-Roman"
    if DEJAVU.is_file():
        from reportlab.pdfbase import pdfmetrics
        from reportlab.pdfbase.ttfonts import TTFont

        pdfmetrics.registerFont(TTFont("DejaVuSans", str(DEJAVU)))
        arrow_font = "DejaVuSans"
    c = canvas.Canvas(str(path), pagesize=(612, 792))
    y = body(c, 720, BODY) - 20
    c.setFont("Times-Roman", 9)
    for label, value in STATS:
        c.drawString(150, y, label)
        c.drawRightString(300, y, value)
        kept.append((0, label, y))
        y -= 11
    c.setFont("Times-Roman", 10)
    c.drawString(150, y - 20, "Table 1: MapReduce jobs run in August 2004")
    y = body(c, y - 50, AFTER) - 24
    c.drawString(72, y, "conceptually the map and reduce functions supplied by the user have types:")
    y -= 14
    for name, args, result in (("map", "(k1,v1)", "list(k2,v2)"), ("reduce", "(k2,list(v2))", "list(v2)")):
        c.setFont("Times-Roman", 10)
        c.drawString(88, y, name)
        c.setFont("Courier", 10)
        c.drawString(126, y, args)
        c.setFont(arrow_font, 10)
        c.drawString(216, y, "\u2192")
        c.setFont("Courier", 10)
        c.drawString(228, y, result)
        kept.append((0, name, y))
        y -= 12
    body(c, y - 14, AFTER)
    c.showPage()

    y = body(c, 720, BODY) - 20
    c.setFont("Times-Roman", 9)
    for row in EXAMPLES:
        for x, cell in zip((120, 220, 400), row):
            c.drawString(x, y, cell)
        kept.append((1, row[0], y))
        y -= 10
    c.setFont("Times-Roman", 10.9)
    c.drawString(100, y - 12, "Table 7: Translation examples (back-translations in parenthesis).")
    y -= 40
    c.setFont("Times-Roman", 9)
    for row in SCORES:
        for x, cell in zip((120, 220, 400), row):
            c.drawString(x, y, cell)
        y -= 10
    c.setFont("Times-Roman", 10.9)
    c.drawString(100, y - 12, "Table 8: Top translations of four ties.")
    body(c, y - 50, AFTER)
    c.showPage()

    y = body(c, 720, BODY) - 20
    c.setFont("Times-Bold", 8)
    c.drawString(100, y, "ID")
    c.drawString(120, y, "Literature Review Topics")
    y -= 10
    c.setFont("Times-Roman", 8)
    for i, (tid, title) in enumerate(TOPICS):
        c.drawString(100, y, tid)
        # The first rows' ids stand apart from their titles; the last rows'
        # are set close enough to run together with them.
        c.drawString(120 if i < 2 else 112, y, title)
        kept.append((2, title.split()[0], y))
        y -= 10
    c.setFont("Times-Bold", 10)
    c.drawString(100, y - 6, "Table 2: Literature review topics conducted by participants.")
    body(c, y - 40, AFTER)
    c.showPage()
    c.save()
    return kept


def lines_by_page(path):
    """Per page, the Latin text left on each baseline (rounded) and the
    baselines our CJK fonts draw on."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    pages = []
    for layout in extract_pages(str(path)):
        left, placed = {}, set()

        def walk(item):
            if isinstance(item, LTChar):
                y = round(item.matrix[5])
                if "ZVKCJK" in item.fontname:
                    placed.add(y)
                else:
                    left[y] = left.get(y, "") + item.get_text()
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)

        walk(layout)
        pages.append((left, placed))
    return pages


def test_table_rows_and_signature_names_keep_their_english(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    kept = tables_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    pages = lines_by_page(output)
    lost = []
    for page, first, y in kept:
        left, placed = pages[page]
        if first.replace(" ", "") not in left.get(round(y), "").replace(" ", "") or round(y) in placed:
            lost.append((page + 1, first))
    assert not lost, lost
    # The prose around them is translated: none of its sentences is left.
    for left, _ in pages:
        text = "".join(left.values()).replace(" ", "")
        assert BODY[0].replace(" ", "") not in text
        assert AFTER[0].replace(" ", "") not in text
