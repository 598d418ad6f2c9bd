"""Streams that several pages draw, saved against the stand-in service and
read back page by page with pdftotext: a page that gets no translation
(past max_pages, or one whose translation cannot stay) keeps its English
even where a page drawing the same stream is translated, in every layout
that blanks text."""

import subprocess

import pytest

import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_fonts_present, stream

DISCLAIMER = [
    "This report is provided for information only and does not constitute advice.",
    "The authors accept no liability for decisions made on the basis of its content.",
    "Figures are preliminary and may be revised when the final accounts are published.",
    "Please contact the editorial office before quoting any part of this document.",
]

PARAGRAPH = [
    "the committee met twice during the spring and agreed on a common plan",
    "for the maintenance of the roads that connect the northern villages.",
    "Work will begin in the summer once the budget has been approved.",
]

FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def text_block(lines, x, y, size=10, leading=12):
    ops = [f"BT /F1 {size} Tf {leading} TL {x} {y} Td"]
    ops += [f"({line}) Tj" if i == 0 else f"T* ({line}) Tj" for i, line in enumerate(lines)]
    return ("\n".join(ops) + "\nET\n").encode()


def disclaimer_form_pdf(pages):
    """Each page has a heading line of its own and draws one form holding
    the disclaimer."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None, FONT,
               stream("/Type /XObject /Subtype /Form /BBox [0 0 612 200] /Resources << /Font << /F1 3 0 R >> >>",
                      text_block(DISCLAIMER, 72, 100, size=9, leading=11))]
    kids = []
    for i in range(pages):
        page = len(objects) + 1
        kids.append(f"{page} 0 R")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {page + 1} 0 R "
                       "/Resources << /Font << /F1 3 0 R >> /XObject << /Fm0 4 0 R >> >> >>")
        objects.append(stream("", text_block([f"Quarterly summary number {i + 1} of the regional office."], 72, 700)
                              + b"q /Fm0 Do Q\n"))
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    return build_pdf(objects)


def shared_paragraph_pdf():
    """Two pages draw one content stream holding a paragraph; the second
    draws a line of its own first, which leads into that paragraph."""
    lead = "After the report from Harbour Hall had been read aloud and discussed at length"
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
        FONT,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
        "/Resources << /Font << /F1 3 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [7 0 R 6 0 R] "
        "/Resources << /Font << /F1 3 0 R >> >> >>",
        stream("", text_block(PARAGRAPH, 72, 600)),
        stream("", text_block([lead], 72, 612)),
    ])


def page_text(path, page):
    out = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(path), "-"],
                         capture_output=True, text=True, check=True).stdout
    return " ".join(out.split())


def has_ideographs(text):
    return any("\u4e00" <= ch <= "\u9fff" for ch in text)


def skip_without_cjk_font(tmp_path):
    """A machine without a CJK font saves the text unchanged: seen on a page
    of its own, so that a save that drew no Chinese for another reason
    fails."""
    source, output = tmp_path / "probe.pdf", tmp_path / "probe-out.pdf"
    source.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", FONT,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 3 0 R >> >> >>",
        stream("", text_block(DISCLAIMER, 72, 600))]))
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")


def saved(tmp_path, llm_env, data, options, keep_english=None):
    llm_env.command({"answer_words": 1.6})
    skip_without_cjk_font(tmp_path)
    if keep_english:
        llm_env.command({"keep_english": keep_english})
    source = tmp_path / "source.pdf"
    source.write_bytes(data)
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output), options)
    return output


# A form drawn on twelve pages, only three of them read: the form's text
# was blanked for all twelve while Chinese was drawn on three.
@pytest.mark.parametrize("layout,pages_per_page", [
    ("replace", 1),
    ("side-by-side", 1),
    ("alternating", 2),
])
def test_form_on_pages_past_max_pages_keeps_its_english(tmp_path, llm_env, layout, pages_per_page):
    options = '{"max_pages": 3}' if layout == "replace" else (
        '{"max_pages": 3, "output_mode": "bilingual", "bilingual_layout": "%s"}' % layout)
    output = saved(tmp_path, llm_env, disclaimer_form_pdf(12), options)
    disclaimer = " ".join(DISCLAIMER)
    # Side by side, the untranslated half of each page shows it once more.
    source_side = 1 if layout == "side-by-side" else 0
    # The page showing the translation: the only one, the wide one, or the
    # second of each pair.
    for page in range(1, 13):
        text = page_text(output, page * pages_per_page)
        if page <= 3:
            assert has_ideographs(text), page
            assert text.count(disclaimer) == source_side, (page, text)
        else:
            assert text.count(disclaimer) == source_side + 1, (page, text)
            assert text.count(f"Quarterly summary number {page} ") == source_side + 1, (page, text)
            assert not has_ideographs(text), page
    check = subprocess.run(["qpdf", "--check", str(output)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout


# One content stream drawn by two pages: the second page's paragraph leads
# in with a line the service gives back in English, so that page keeps the
# stream's text while the first page's copy of it is translated.
def test_page_keeping_its_text_from_a_shared_stream_does_not_hold_back_the_other(tmp_path, llm_env):
    output = saved(tmp_path, llm_env, shared_paragraph_pdf(), None, keep_english="Harbour Hall")
    first, second = page_text(output, 1), page_text(output, 2)
    assert has_ideographs(first)
    assert "committee" not in first
    assert " ".join(PARAGRAPH) in second
    assert not has_ideographs(second)
