"""A notice stamped diagonally over every page of a form ("DO NOT SEND THIS
PAGE") crosses its paragraphs in the source already. The translations set
where those paragraphs stood are crossed by it no worse, so they are drawn
and the stamp stays as it is."""


import pytest

from pdf_fixtures import cjk_fonts_present, save_warnings

SIZE = 10.0
LEADING = 13.0
NOTICE = "DO NOT SEND THIS PAGE"
NOTICE_SIZE = 30.0

PARAGRAPHS = [
    [
        "We are authorized by the agency to ask you for the information needed",
        "in the administration of this program. Authority to collect information",
        "is given in the act, as amended, and in the rules made under it today.",
    ],
    [
        "The information we obtain to complete your claim is used to identify you",
        "and to determine your eligibility. It is also used to decide whether the",
        "services and supplies you received are covered by the program at all.",
    ],
    [
        "The information may also be given to other providers of services and to",
        "the boards and organizations that need it to run the program. For example,",
        "it may be necessary to disclose information to a hospital or a doctor.",
    ],
]
# Baseline of each paragraph's first line.
TOPS = [700.0, 640.0, 580.0]
# Where the notice starts and at what angle it runs: up across the three
# paragraphs.
NOTICE_FROM = (110.0, 540.0)
NOTICE_ANGLE = 45.0


def stamped_pages(path, pages=2, stamp=True):
    """Pages of paragraphs with one stamp, a form XObject that every page
    draws (as form writers stamp a notice over each page of the form): being
    every page's, it is left as it is."""
    from reportlab.lib.colors import Color
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    c.beginForm("stamp")
    c.saveState()
    # Light grey, turned across the lines.
    c.setFillColor(Color(0.75, 0.75, 0.75))
    c.translate(*NOTICE_FROM)
    c.rotate(NOTICE_ANGLE)
    c.setFont("Helvetica", NOTICE_SIZE)
    c.drawString(0, 0, NOTICE)
    c.restoreState()
    c.endForm()
    for _ in range(pages):
        c.setFont("Helvetica", SIZE)
        for top, lines in zip(TOPS, PARAGRAPHS):
            for i, line in enumerate(lines):
                c.drawString(72, top - i * LEADING, line)
        if stamp:
            c.doForm("stamp")
        c.showPage()
    c.save()


def read_lines(path, page=0):
    """Each text line PyMuPDF reads on a page: (text, direction)."""
    import pymupdf

    out = []
    with pymupdf.open(str(path)) as document:
        for block in document[page].get_text("dict")["blocks"]:
            for line in block.get("lines", []):
                out.append(("".join(s["text"] for s in line["spans"]), tuple(round(v, 2) for v in line["dir"])))
    return out


def saved(llm_env, source, output):
    """Saves `source` to `output`; returns the warnings' texts."""

    llm_env.command({"answer_words": 1.6})
    return save_warnings(source, output)


def slanted_text(path, page):
    return "".join(text for text, d in read_lines(path, page) if abs(d[1]) > 0.3).replace(" ", "")


def slanted_letter_boxes(lines):
    return [box for _, d, box in lines if abs(d[1]) > 0.3]


def upright_boxes(lines):
    return [box for _, d, box in lines if abs(d[1]) < 0.01]


def stamp_crossings(lines):
    """How many upright characters the stamp's letters cross."""
    stamp = slanted_letter_boxes(lines)
    return sum(crosses(a, b) for a in upright_boxes(lines) for b in stamp)


def read_chars(path, page=0):
    """Each visible character PyMuPDF reads on a page: (text, direction,
    box), the box as a reader sees the ink (see test_save_nothing_drawn_over)."""
    import pymupdf

    out = []
    with pymupdf.open(str(path)) as document:
        for block in document[page].get_text("rawdict")["blocks"]:
            for line in block.get("lines", []):
                for span in line["spans"]:
                    up = min(max(span["ascender"], 0.6), 0.8) * span["size"]
                    down = min(max(-span["descender"], 0.1), 0.22) * span["size"]
                    for ch in span["chars"]:
                        if not ch["c"].strip():
                            continue
                        y = ch["origin"][1]
                        box = (ch["bbox"][0], y - up, ch["bbox"][2], y + down)
                        out.append((ch["c"], tuple(round(v, 2) for v in line["dir"]), box))
    return out


def test_paragraphs_under_a_diagonal_stamp_are_translated(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    pytest.importorskip("pymupdf")
    source = tmp_path / "stamped.pdf"
    stamped_pages(source)
    # The stamp does cross the paragraphs in the source.
    assert slanted_letter_boxes(read_chars(source))
    # The same pages unstamped show whether this machine draws Chinese at all.
    plain = tmp_path / "plain.pdf"
    stamped_pages(plain, stamp=False)
    saved(llm_env, plain, tmp_path / "plain-out.pdf")
    if not cjk_fonts_present(tmp_path / "plain-out.pdf"):
        pytest.skip("no CJK font on this machine")
    output = tmp_path / "out.pdf"
    messages = saved(llm_env, source, output)
    assert not any('"overlap"' in m for m in messages), messages
    for page in range(2):
        # The translation is crossed by the stamp no more than the source was.
        assert stamp_crossings(read_chars(output, page)) <= stamp_crossings(read_chars(source, page))
        flat = [text for text, d in read_lines(output, page) if abs(d[1]) < 0.01]
        # No line of any paragraph is left in English...
        for paragraph in PARAGRAPHS:
            for line in paragraph:
                assert line not in flat
        assert sum(any("\u4e00" <= ch <= "\u9fff" for ch in text) for text in flat) >= len(PARAGRAPHS)
        # ...and the stamp is still there, as it was.
        assert slanted_text(output, page) == slanted_text(source, page) != ""


def crosses(a, b):
    """The two boxes overlap by more than 30 % of the smaller one."""
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return False
    smaller = min((a[2] - a[0]) * (a[3] - a[1]), (b[2] - b[0]) * (b[3] - b[1]))
    return smaller > 0 and w * h > 0.3 * smaller


def test_the_stamp_leaves_the_paragraphs_text_as_it_was(tmp_path, llm_env):
    """The stamp's letters and spaces, which the lines run through, are no
    part of the paragraphs sent for translation (read into them they would
    give "anDd" and "e ligibility"), and the stamp itself is not sent."""
    pytest.importorskip("reportlab")
    import json

    import zentavolurmix as z

    source = tmp_path / "stamped.pdf"
    stamped_pages(source)
    llm_env.command({"answer_words": 1.6})
    result = json.loads(z.translate(str(source)))
    sent = sorted(t["source"].strip() for t in result["translations"] if t["page_index"] == 0)
    assert sent == sorted(" ".join(lines) for lines in PARAGRAPHS)
