"""A paper's title block saved against the stand-in service answering with
Chinese of a real translation's length: a bold title of two centred lines,
a bold line of authors' names with a raised note mark after each name, and
under it, centred, the affiliation, the address and the e-mail in the
regular face. Names are not translated: the names line is kept as it
stands, bold, with each mark after its own name; it is a block of its own,
never joined with the affiliation under it. Read back with pdfminer.six."""

import pytest


from pdf_fixtures import saved_page_chars

CENTRE = 306.0
TITLE = [(700.0, "Sparse Signal Recovery from Noisy Samples:"), (682.0, "Unsupervised Models to the Rescue")]
NAMES_Y = 640.0
NAMES = [("Doug Downey", "1"), (", Stefan Schoenmackers", "2"), (", and Oren Etzioni", "1")]
LINES = [
    (626.0, "Turing Center, Department of Computer Science and Engineering"),
    (612.0, "University of Washington, Box 352350"),
    (598.0, "Seattle, WA 98195, USA"),
    (584.0, "{ddowney,stef_s,etzioni}@cs.washington.edu"),
]
SIZE = 12.0
MARK = 0.65 * SIZE


def title_page(path):
    from reportlab.pdfbase.pdfmetrics import stringWidth
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Bold", 14)
    for y, text in TITLE:
        c.drawCentredString(CENTRE, y, text)
    width = sum(stringWidth(t, "Times-Bold", SIZE) + stringWidth(m, "Times-Bold", MARK) for t, m in NAMES)
    x = CENTRE - width / 2
    for text, mark in NAMES:
        c.setFont("Times-Bold", SIZE)
        c.drawString(x, NAMES_Y, text)
        x += stringWidth(text, "Times-Bold", SIZE)
        c.setFont("Times-Bold", MARK)
        c.drawString(x, NAMES_Y + 0.4 * SIZE, mark)
        x += stringWidth(mark, "Times-Bold", MARK)
    c.setFont("Times-Roman", SIZE)
    for y, text in LINES:
        c.drawCentredString(CENTRE, y, text)
    c.showPage()
    c.save()


def line_chars(chars, y, rise=0.0):
    """The characters whose baseline lies on `y` (or up to `rise` over it),
    left to right."""
    return sorted((ch for ch in chars if y - 2 <= ch.matrix[5] <= y + rise + 2), key=lambda ch: ch.x0)


@pytest.fixture
def saved(tmp_path, llm_env):
    return saved_page_chars(tmp_path, llm_env, title_page)


def is_ideograph(ch):
    return "\u4e00" <= ch.get_text() <= "\u9fff"


def test_names_line_is_kept_bold_with_each_mark_after_its_name(saved):
    names = line_chars(saved, NAMES_Y, rise=0.4 * SIZE)
    assert "".join(ch.get_text() for ch in names).replace(" ", "") == "".join(t + m for t, m in NAMES).replace(" ", "")
    letters = [ch for ch in names if ch.get_text().isalpha()]
    assert all("Bold" in ch.fontname for ch in letters), {ch.fontname for ch in letters}
    marks = [ch for ch in names if ch.get_text().isdigit()]
    bottom = min(ch.y0 for ch in letters)
    assert len(marks) == 3 and all(ch.size < 0.85 * SIZE and ch.y0 > bottom for ch in marks)


def test_affiliation_is_translated_on_its_own_line(saved):
    # Joined with the names, the affiliation's answer was set from the names'
    # baseline and its own line was left empty.
    affiliation = line_chars(saved, LINES[0][0])
    assert any(is_ideograph(ch) for ch in affiliation)
    assert not any(is_ideograph(ch) for ch in line_chars(saved, NAMES_Y, rise=0.4 * SIZE))


def test_email_stays_whole_on_one_line(saved):
    email = LINES[-1][1]
    lines = {}
    for ch in saved:
        if not is_ideograph(ch):
            lines.setdefault(round(ch.matrix[5]), []).append(ch)
    texts = ["".join(ch.get_text() for ch in sorted(line, key=lambda ch: ch.x0)).replace(" ", "")
             for line in lines.values()]
    assert any(email in text for text in texts), texts
    # Its underscore with it, on its own line.
    drawn = line_chars(saved, LINES[-1][0])
    assert "".join(ch.get_text() for ch in drawn) == email
