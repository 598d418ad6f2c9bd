"""Note markers set small and raised after an author's name stay one raised
marker each, after the translation of the name they mark. Hand-made reportlab pages saved against the stand-in service
answering with Chinese of a real translation's length: it keeps placeholder
tokens where they stand and drops every digit outside them, as a translator
may that reads "Weber1" as one word. A marker that travels as plain text is
lost that way and was drawn bunched at the end of the line."""

import logging
import re
import warnings

import pytest
import zentavolurmix as z

from pdf_fixtures import cjk_chars, cjk_fonts_present

logging.disable(logging.CRITICAL)

BODY = 11
NOTE = 7.5
MARK_RISE = 0.4


def note_page(path, lines):
    """Each line (baseline y, size, pieces) drawn from x = 72; a piece is
    (text, raised): raised text at 0.65 of the line's size, 0.4 of the size
    over its baseline."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for y, size, pieces in lines:
        x = 72.0
        for text, raised in pieces:
            s = 0.65 * size if raised else size
            c.setFont("Times-Roman", s)
            c.drawString(x, y + (MARK_RISE * size if raised else 0.0), text)
            x += c.stringWidth(text, "Times-Roman", s)
    c.showPage()
    c.save()


NAMES = [("Ann Weber", False), ("1*", True), (", Bo Theurer", False), ("2,3", True),
         (", Carl Munthali", False), ("3", True), (" and Noor Alide", False), ("4", True)]
# Names alone are kept as they stand; a byline that goes on with the name of
# a group is translated, its names and marks with it.
AUTHORS = (650, BODY, NAMES + [(" for the Kamuzu Hospital Study Group", False)])
NAMES_ONLY = (650, BODY, NAMES)
NOTES = [(120, NOTE, [("1", True), ("Project Officer, National Health Directorate, Accra, Ghana.", False)])]


def placed_lines(output):
    """Our CJK fonts' characters line by line from the top (a character on
    the line of the nearest ideograph baseline), each line as its text in x
    order and its characters."""
    chars = cjk_chars(output)
    baselines = sorted({round(c.matrix[5], 1) for c in chars if "\u4e00" <= c.get_text() <= "\u9fff"},
                       reverse=True)
    lines = {y: [] for y in baselines}
    for c in chars:
        lines[min(baselines, key=lambda y: abs(y - c.matrix[5]))].append(c)
    out = []
    for y in baselines:
        line = sorted(lines[y], key=lambda c: c.x0)
        out.append(("".join(c.get_text() for c in line), line))
    return out


def raised_and_small(line):
    """Every digit of the line is drawn smaller than 0.85 of the ideographs
    and with its box's bottom over theirs."""
    ideographs = [c for c in line if "\u4e00" <= c.get_text() <= "\u9fff"]
    size = max(c.size for c in ideographs)
    bottom = min(c.y0 for c in ideographs)
    digits = [c for c in line if c.get_text().isdigit()]
    return all(d.size < 0.85 * size and d.y0 > bottom for d in digits)


@pytest.fixture
def saved(tmp_path, llm_env):
    source = tmp_path / "notes.pdf"
    note_page(source, [AUTHORS, *NOTES])
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return placed_lines(output)


IDEOGRAPHS = "[\u4e00-\u9fff]+"


def test_author_markers_stay_after_their_names(saved):
    text, line = saved[0]
    # Each marker once, after the ideographs of its name and before the
    # next name's: not bunched at the end of the line.
    assert re.fullmatch(f"{IDEOGRAPHS}1\\*{IDEOGRAPHS}2\\D*3{IDEOGRAPHS}3{IDEOGRAPHS}4{IDEOGRAPHS}", text), text
    assert raised_and_small(line), text


def test_a_line_of_names_alone_is_kept_as_it_stands(tmp_path, llm_env):
    from pdf_fixtures import pdf_chars

    source = tmp_path / "names.pdf"
    note_page(source, [NAMES_ONLY, *NOTES])
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    # Names are meant to stay: the coverage warning does not count them as
    # English left in the body.
    assert not [w for w in caught if "coverage incomplete" in str(w.message)], [str(w.message) for w in caught]
    line = sorted((c for c in pdf_chars(output) if 648 <= c.matrix[5] <= 656), key=lambda c: c.x0)
    assert "".join(c.get_text() for c in line) == "".join(text for text, _ in NAMES)
    assert all("ZVK" not in c.fontname for c in line)
    # Each mark where the source drew it: raised after its own name.
    for c in line:
        assert (c.matrix[5] > 650.0 + 0.3 * BODY) == (c.get_text() in "1*23,4" and c.size < BODY), c

