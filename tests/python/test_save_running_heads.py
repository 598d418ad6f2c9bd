"""Running heads and feet: the same head and foot on every page is treated
alike on every page, also where a figure under it or a bibliography next to
it would take it in; a journal's volume line ("GLIA 24:39-49 (1998)") holds
no word to translate and stays as the source draws it, on one line at its
size. Hand-made reportlab pages saved against the stand-in answering with
Chinese of a translation's length; read back with pdftotext and
pdfminer.six."""

import subprocess

import pytest

import zentavolurmix as z

from pdf_fixtures import cjk_fonts_present, pdf_chars

BODY = [
    "Calcium waves spread through networks of glial cells in many different",
    "preparations, including cultures of dissociated brain cells, slices of the",
    "hippocampus and intact retinas, and they may start spontaneously or after",
    "a variety of stimuli that act on receptors of the membrane of the cells.",
]


def head_page(path, head):
    """A page with `head` set small at the top right and a body paragraph."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.setFont("Times-Roman", 7)
    c.drawRightString(540, 750, head)
    c.setFont("Times-Roman", 10)
    for i, line in enumerate(BODY):
        c.drawString(72, 680 - 12 * i, line)
    c.showPage()
    c.save()


@pytest.mark.parametrize("head", ["GLIA 24:39\u201349 (1998)", "JAMA 311:485\u2013492"])
def test_a_volume_line_stays_as_the_source_draws_it(tmp_path, llm_env, head):
    pytest.importorskip("reportlab")
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "page.pdf"
    head_page(source, head)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output)) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    text = subprocess.run(["pdftotext", "-layout", str(output), "-"], capture_output=True, text=True).stdout
    assert head in text, text
    # Drawn at its source size, one baseline, and the body was translated.
    chars = pdf_chars(output)
    drawn = [c for c in chars if "ZVKCJK" not in c.fontname and c.y0 > 740]
    assert "".join(c.get_text() for c in drawn).replace(" ", "") == head.replace(" ", "")
    assert {round(c.size, 1) for c in drawn} == {7.0}
    assert len({round(c.matrix[5], 1) for c in drawn}) == 1
    assert any("ZVKCJK" in c.fontname for c in chars)


HEAD = "Smith et al. Journal of Health Services Research 2014, 14:1"
FOOT = "Journal of Health Services Research 2014, 14:1 doi:10.1186/1472-6963-14-1"
PARAGRAPH = [
    "Central hospitals have often been asked to absorb numerous staff and",
    "resources compared to first and second line providers, without delivering",
    "the respective quantity and quality of care that patients expect of them.",
]
ENTRIES = [
    "1. Evans DB, Edejer TT: Measuring quality from the system to the provider. Int J Qual 2001, 13:439-446.",
    "2. Irurita V: Factors affecting the quality of nursing care in hospitals. Int J Nurs Pract 1999, 5:86-94.",
    "3. Cooper LA, Hill MN: Designing and evaluating interventions in health care. J Gen Med 2002, 17:477-486.",
    "4. Smith J, Jones K: Quality improvement in settings with limited resources. BMC Health 2010, 10:12-19.",
    "5. Brown A, Green B: A situational analysis of a medical department. Health Policy 2008, 8:100-110.",
]


def journal_pages(path):
    """Three pages under one running head ("Page N of 3" at the right) and
    one running foot: body text on page 1; on page 2 a framed chart with
    short labels right under the head and its caption; on page 3 the
    references, run down to the foot."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for page in (1, 2, 3):
        c.setFont("Helvetica", 8)
        c.drawString(56, 753, HEAD)
        c.drawRightString(540, 753, f"Page {page} of 3")
        c.drawString(56, 40, FOOT)
        c.setFont("Times-Roman", 10)
        if page == 1:
            for i, line in enumerate(PARAGRAPH * 3):
                c.drawString(56, 700 - 12 * i, line)
        elif page == 2:
            c.rect(57, 600, 233, 104, stroke=1, fill=0)
            c.setFont("Helvetica", 6)
            for x, y, label in [(70, 690, "Referred cases"), (150, 690, "OPD II"), (200, 660, "HOME"),
                                (80, 640, "WARDS"), (150, 620, "OTHERS")]:
                c.rect(x - 4, y - 4, 50, 14, stroke=1, fill=0)
                c.drawString(x, y, label)
            c.setFont("Helvetica-Bold", 8)
            c.drawString(62, 585, "Figure 1 Patient flow pattern at the medical department, June 2010.")
            c.setFont("Times-Roman", 10)
            for i, line in enumerate(PARAGRAPH * 2):
                c.drawString(56, 540 - 12 * i, line)
        else:
            c.setFont("Helvetica-Bold", 10)
            c.drawString(56, 715, "References")
            c.setFont("Times-Roman", 7)
            for i, entry in enumerate(ENTRIES * 4):
                c.drawString(56, 700 - 30 * i, entry)
        c.showPage()
    c.save()


def test_a_running_head_and_foot_are_translated_alike_on_every_page(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "journal.pdf"
    journal_pages(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output)) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    heads, feet, numbers = [], [], []
    for layout in extract_pages(str(output)):
        chars = []

        def walk(item):
            if isinstance(item, LTChar):
                chars.append(item)
            elif isinstance(item, LTContainer):
                for child in item:
                    walk(child)

        walk(layout)
        head = "".join(c.get_text() for c in chars if c.y0 > 745 and c.x0 < 400)
        numbers.append("".join(c.get_text() for c in chars if c.y0 > 745 and c.x0 >= 400))
        foot = "".join(c.get_text() for c in chars if c.y1 < 50)
        heads.append(head)
        feet.append(foot)
    assert len(heads) == 3
    # Translated on every page (no English word left), with one answer.
    for text in numbers:
        assert not any(ch.isascii() and ch.isalpha() for ch in text), numbers
    for texts in (heads, feet):
        for text in texts:
            assert not any(ch.isascii() and ch.isalpha() for ch in text), texts
        assert len(set(texts)) == 1, texts
