"""Section numbers of headings and of contents entries come out as the source
writes them, in front of the translated title: only the title is sent, so an
answer cannot cut "2.4.1" apart or translate its dots. Hand-made reportlab
pages (numbered headings over short paragraphs; a contents page with dot
leaders and page numbers) saved against the stand-in service at a real
translation's length, read back with pdfminer.six."""

import re
from pathlib import Path

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars

HEADINGS = ["2 Background", "2.4 Different block ciphers", "2.4.1 Blowfish", "6.1.1 Time and space costs",
            "A.2 Proofs of the lemmas"]
BODY = ["The cipher works on blocks of sixty-four bits and uses a key of variable",
        "length, which makes it a good fit for many of the uses we describe here."]
ENTRIES = [("1 Introduction", "11"), ("1.1 Research question", "12"), ("2 Background", "14"),
           ("2.2.1 Substitution-permutation networks", "17"), ("2.3.3 Counter Mode", "21"),
           ("2.4.1 Blowfish", "23"), ("2.4.5 Twofish", "26"), ("3.4 Slicing techniques", "32")]
NUMBER = re.compile(r"^[A-Z0-9][0-9.]*$")


def headings_page(c):
    y = 720
    for heading in HEADINGS:
        c.setFont("Times-Bold", 12)
        c.drawString(72, y, heading)
        y -= 18
        c.setFont("Times-Roman", 10)
        for line in BODY:
            c.drawString(72, y, line)
            y -= 12
        y -= 14
    c.showPage()


def contents_page(c):
    c.setFont("Helvetica", 10)
    y = 720
    for title, page in ENTRIES:
        indent = 72 + 12 * title.split()[0].count(".")
        c.drawString(indent, y, title)
        width = c.stringWidth(title, "Helvetica", 10)
        # Leader dots on a fixed grid up to the page number, as TeX sets them.
        x = 72 + 4.5 * (int((indent + width + 6 - 72) / 4.5) + 1)
        while x < 540 - c.stringWidth(page, "Helvetica", 10) - 6:
            c.drawString(x, y, ".")
            x += 4.5
        c.drawRightString(540, y, page)
        y -= 14
    c.showPage()


def saved_lines(tmp_path, llm_env, draw):
    """The output's lines (rounded baseline to its characters, left to right)."""
    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    from reportlab.pdfgen import canvas

    source = tmp_path / "page.pdf"
    c = canvas.Canvas(str(source), pagesize=(612, 792), invariant=1)
    draw(c)
    c.save()
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    lines = {}
    for ch in pdf_chars(output):
        lines.setdefault(round(ch.matrix[5]), []).append(ch)
    return [sorted(chars, key=lambda ch: ch.x0) for _, chars in sorted(lines.items(), reverse=True)]


def is_ideograph(ch):
    return "\u3400" <= ch.get_text() <= "\u9fff"


def leading_number(chars):
    """The text before the line's first ideograph, spaces dropped, and
    whether an ideograph follows it."""
    text = ""
    for ch in chars:
        if is_ideograph(ch):
            return text, True
        text += ch.get_text().strip()
    return text, False


@pytest.mark.parametrize("draw, numbers", [
    (headings_page, [h.split()[0] for h in HEADINGS]),
    (contents_page, [t.split()[0] for t, _ in ENTRIES]),
], ids=["headings", "contents"])
def test_section_numbers_are_drawn_as_in_the_source(tmp_path, llm_env, draw, numbers):
    lines = saved_lines(tmp_path, llm_env, draw)
    found = []
    for chars in lines:
        number, translated = leading_number(chars)
        if translated and NUMBER.match(number):
            found.append(number)
    assert found == numbers, ["".join(ch.get_text() for ch in chars) for chars in lines]
    if draw is contents_page:
        # Each entry keeps its page number at the end of its line, nothing
        # but leaders between the title and it.
        texts = ["".join(ch.get_text() for ch in chars) for chars in lines]
        for (title, page), text in zip(ENTRIES, [t for t in texts if re.match(r"^[0-9]", t)]):
            assert re.fullmatch(re.escape(title.split()[0]) + r" ?[\u3400-\u9fff]+[ .]*" + page, text), text


# Section and version numbers cited in running text.
CITING = ["The costs of each cipher are measured as described in Section 6.1.1 of this",
          "report, with scripts written for MATLAB 7.9.0 on the machines of the lab, and",
          "the results of Table 3.2.4 agree with those of the earlier study in every case."]


def citing_page(c):
    c.setFont("Times-Roman", 10)
    for k, line in enumerate(CITING):
        c.drawString(72, 700 - 12 * k, line)
    c.showPage()


def test_dotted_numbers_in_running_text_come_back_whole(tmp_path, llm_env):
    from pdf_fixtures import sent_texts

    lines = saved_lines(tmp_path, llm_env, citing_page)
    sent = sent_texts(llm_env)
    assert sent, "nothing was sent"
    # Each number goes as one token: split at a dot, the dot between two
    # tokens is text an answer drops or turns into a full stop.
    assert not any("\u27e7.\u27e6" in t for t in sent), sent
    text = "".join(ch.get_text() for line in lines for ch in line)
    for number in ("6.1.1", "7.9.0", "3.2.4"):
        assert number in text, text
