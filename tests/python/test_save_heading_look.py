"""A heading's translation looks like its source: centred on the source's own
axis when it is shorter than its source (a heading centred over one column
of a two-column page whose columns stand only a narrow gutter apart, and a
block of centred lines there), and never set larger than the source. Read
back with pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

SIZE = 9.5
LEFT = (60.0, 299.5)    # the columns, 12 apart: lines of both on one baseline
RIGHT = (311.5, 551.0)  # read as one line unless the gutter is found
TOP = 700.0
STEP = 11.0

BODY = [
    "the cells of the culture were loaded with a dye and",
    "imaged at a rate of one frame per second while the",
    "medium was kept at room heat so that the waves could",
    "be followed for hours on end in every dish of the set,",
    "and every recording began with a minute of rest before",
    "the stimulus; the responses of the cells near the tip",
    "were compared with those of cells at the far edge of",
    "the field, imaged with the same settings on that day.",
]

# (column, line indices, texts, answer): each line centred over its column.
# The right column's heading is wrapped over two lines: one text, one answer,
# set on those lines.
HEADINGS = [
    (LEFT, [4], ["DISCUSSION AND REVIEW OF THE FINDINGS"], "讨论"),
    (RIGHT, [4, 5], ["Spatial and Temporal Characteristics", "of the Calcium Waves in Glia"], "胶质细胞钙波的时空特征"),
]
SPACE = 3  # a blank row over the headings, and one under them



def justified(c, text, x0, x1, y, font, size):
    width = c.stringWidth(text, font, size)
    gaps = text.count(" ")
    t = c.beginText(x0, y)
    t.setFont(font, size)
    t.setWordSpace((x1 - x0 - width) / gaps if gaps else 0)
    t.textLine(text)
    t.setWordSpace(0)
    c.drawText(t)


def centred_column_page(path):
    """Two columns of justified text on shared baselines, each broken by
    centred heading lines in bold, a row left blank over and under them; the
    body goes on under them."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for column in (LEFT, RIGHT):
        rows = {i: text for col, rows, texts, _ in HEADINGS if col == column for i, text in zip(rows, texts)}
        blank = {SPACE, max(rows) + 1}
        y = TOP
        body = iter(BODY * 2)
        for i in range(12):
            if i in blank:
                pass
            elif i in rows:
                c.setFont("Times-Bold", SIZE)
                c.drawCentredString((column[0] + column[1]) / 2, y, rows[i])
            else:
                justified(c, next(body), column[0], column[1], y, "Times-Roman", SIZE)
            y -= STEP
    c.showPage()
    c.save()


def placed_headings(tmp_path, llm_env):
    """Each heading with the characters of our CJK fonts set on its line in
    its column."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    llm_env.command({"answers": {texts[0]: answer for _, _, texts, answer in HEADINGS}})
    source = tmp_path / "page.pdf"
    centred_column_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    chars = cjk_chars(output)
    found = []
    for column, rows, texts, answer in HEADINGS:
        text = " ".join(texts)
        top, bottom = TOP - STEP * rows[0], TOP - STEP * rows[-1]
        placed = [ch for ch in chars if bottom - 3 < ch.matrix[5] < top + 3 and column[0] - 1 <= ch.x0 <= column[1] + 1]
        assert "".join(ch.get_text() for ch in placed) == answer, (text, placed)
        found.append((column, text, placed))
    return found


def test_a_heading_centred_over_its_column_stays_centred_there(tmp_path, llm_env):
    for column, text, placed in placed_headings(tmp_path, llm_env):
        middle = (min(ch.x0 for ch in placed) + max(ch.x1 for ch in placed)) / 2
        assert abs(middle - (column[0] + column[1]) / 2) <= 2, (text, middle)


def test_a_small_heading_is_not_set_larger_than_its_source(tmp_path, llm_env):
    for _, text, placed in placed_headings(tmp_path, llm_env):
        assert max(ch.size for ch in placed) <= SIZE + 0.05, (text, [ch.size for ch in placed])


NOTO = "/usr/share/fonts/opentype/noto/"
FAMILY_HEADING = "Results of the Second Experiment"
FAMILY_BODY = [
    "the cells of the culture were loaded with a dye and imaged at a rate of one",
    "frame per second while the medium was kept at room heat so that the waves",
    "could be followed for hours on end in every dish of the set and compared.",
]


def embedded_face_names(path):
    """(baseline y, face) of every text our CJK fonts draw on the first page:
    the face is the font name the embedded program carries (a CFF subset of
    Noto CJK names its collection's shared font, NotoSerifCJKjp-Bold say)."""
    import re

    from pypdf import PdfReader

    def face(font):
        if "/DescendantFonts" not in font:
            return None
        descriptor = font["/DescendantFonts"][0].get_object()["/FontDescriptor"].get_object()
        program = descriptor.get("/FontFile3") or descriptor.get("/FontFile2")
        found = re.search(rb"Noto(?:Sans|Serif)CJK[a-z]*-[A-Za-z]+", program.get_object().get_data())
        return found.group().decode() if found else None

    drawn = []

    def visit(text, cm, tm, font, size):
        if font is not None and str(font.get("/BaseFont")) == "/ZVKCJK" and text.strip():
            drawn.append((tm[5], face(font)))

    PdfReader(str(path)).pages[0].extract_text(visitor_text=visit)
    return drawn


def test_bold_serif_stays_bold_serif_and_regular_serif_stays_regular(tmp_path, llm_env):
    """A bold Times heading over regular Times lines: the heading's
    translation is set in the bold serif CJK face (not the bold sans one),
    the paragraph's in a regular serif face."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pypdf")
    import os

    from reportlab.pdfgen import canvas

    if not all(os.path.isfile(NOTO + f) for f in ("NotoSerifCJK-Bold.ttc", "NotoSerifCJK-Regular.ttc")):
        pytest.skip("the Noto Serif CJK collections are not installed")
    source = tmp_path / "page.pdf"
    c = canvas.Canvas(str(source), pagesize=(612, 792))
    c.setFont("Times-Bold", 14)
    c.drawString(72, 700, FAMILY_HEADING)
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(FAMILY_BODY):
        c.drawString(72, 676 - 12 * i, line)
    c.showPage()
    c.save()
    llm_env.command({"answers": {FAMILY_HEADING: "第二次实验的结果",
                                 " ".join(FAMILY_BODY): "细胞被染色并以每秒一帧的速度成像，培养基保持室温以便观察。"}})
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    drawn = embedded_face_names(output)
    heading = {f for y, f in drawn if abs(y - 700) < 3}
    body = {f for y, f in drawn if y < 690}
    assert heading and body, drawn
    assert all(f and f.startswith("NotoSerifCJK") and f.endswith("-Bold") for f in heading), heading
    assert all(f and f.startswith("NotoSerifCJK") and not f.endswith("-Bold") for f in body), body


# A short bold heading of capitalised words inside a column, a paragraph
# under it. Words the paragraph also writes in lower case make English in
# title case, which is translated; a name the page never writes in lower case
# keeps its Latin letters.
SHORT_BODY = [
    "the master pings every worker from time to time; when a",
    "worker gives no answer in a certain amount of time, the",
    "master marks the worker as failed and any task the worker",
    "finished goes back to its idle state, so this failure is",
    "handled by running the tasks again on other machines.",
]


def short_heading_page(path, heading):
    """Two columns: the left one plain body text, the right one the bold
    heading over the paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for column, rows in ((LEFT, BODY[:6]), (RIGHT, [heading] + SHORT_BODY)):
        y = TOP
        for i, text in enumerate(rows):
            bold = column is RIGHT and i == 0
            if bold:
                c.setFont("Times-Bold", SIZE)
                c.drawString(column[0], y, text)
                y -= 4
            else:
                justified(c, text, column[0], column[1], y, "Times-Roman", SIZE)
            y -= STEP
    c.showPage()
    c.save()


@pytest.mark.parametrize(
    "heading, answer, translated",
    [
        ("Worker Failure", "工作节点故障", True),
        ("Master Failure", "主节点故障", True),
        ("Sanjay Ghemawat", "桑杰·格玛瓦特", False),
    ],
)
def test_a_short_title_case_heading_of_ordinary_words_is_translated(tmp_path, llm_env, heading, answer, translated):
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    from pdf_fixtures import pdf_chars

    llm_env.command({"answers": {heading: answer}})
    source = tmp_path / "page.pdf"
    short_heading_page(source, heading)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")

    def on_heading_line(chars):
        return "".join(ch.get_text() for ch in chars
                       if abs(ch.matrix[5] - TOP) < 3 and RIGHT[0] - 1 <= ch.x0 <= RIGHT[1] + 1)

    # The translation alone on the heading's line; a name reads as itself
    # there (kept, or drawn again in Latin letters), never as the answer.
    read = on_heading_line(pdf_chars(output)).replace(" ", "")
    assert read == (answer if translated else heading.replace(" ", ""))
