"""Small hand-written PDFs for tests, with a correct cross-reference table."""

import json


def stream(entries: str, data: bytes) -> bytes:
    return (f"<< {entries} /Length {len(data)} >>\nstream\n".encode() + data + b"\nendstream")


def build_pdf(objects, trailer: str = "/Root 1 0 R") -> bytes:
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        if isinstance(body, str):
            body = body.encode()
        offsets.append(len(out))
        out += f"{i} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for off in offsets:
        out += f"{off:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} {trailer} >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return bytes(out)


def pages_pdf(page_entries, tree_entries: str = "") -> bytes:
    """A document whose pages (one per entry string) hang under one Pages node."""
    n = len(page_entries)
    kids = " ".join(f"{3 + i} 0 R" for i in range(n))
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               f"<< /Type /Pages /Kids [{kids}] /Count {n} {tree_entries} >>"]
    content_id = 3 + n
    for entries in page_entries:
        objects.append(f"<< /Type /Page /Parent 2 0 R /Contents {content_id} 0 R {entries} >>")
    objects.append(stream("", b"q Q"))
    return build_pdf(objects)


def pdf_chars(path):
    """Every character of the file as pdfminer.six reads it (LTChar), page
    after page, in its layout order."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar, LTContainer

    chars = []

    def walk(item):
        if isinstance(item, LTChar):
            chars.append(item)
        elif isinstance(item, LTContainer):
            for child in item:
                walk(child)

    for layout in extract_pages(str(path)):
        walk(layout)
    return chars


def cjk_chars(path):
    """The characters our CJK fonts draw in the file."""
    return [c for c in pdf_chars(path) if "ZVKCJK" in c.fontname]


def cjk_fonts_present(path):
    """Whether the saved file embeds our CJK fonts (pdffonts lists them): a
    machine without a CJK font saves the text unchanged."""
    import subprocess

    return "ZVK" in subprocess.run(["pdffonts", str(path)], capture_output=True, text=True).stdout


def saved_page_chars(tmp_path, llm_env, make_page):
    """Writes a page with `make_page(path)`, saves it against the stand-in
    answering with Chinese of a translation's length (1.6 ideographs a word,
    placeholders kept), and returns the output's characters; skips where the
    machine has no CJK font."""
    import pytest
    import zentavolurmix as z

    pytest.importorskip("reportlab")
    pytest.importorskip("pdfminer")
    source = tmp_path / "page.pdf"
    make_page(source)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    return pdf_chars(output)


def sent_texts(server):
    """The text of every segment the stand-in service was asked for."""
    out = []
    for request in server.requests():
        try:
            content = json.loads(request["body"])["messages"][-1]["content"]
            out += [s["text"] for s in json.loads(content)["segments"]]
        except (ValueError, KeyError, TypeError, IndexError):
            continue
    return out


def math_font(tmp_path):
    """DejaVu Serif Italic renamed as a math font, as TeX's formula letters
    come in a font of their own."""
    from fontTools.ttLib import TTFont

    font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf")
    for record in font["name"].names:
        if record.nameID in (1, 4, 6):
            record.string = "TestMathItalic"
    out = tmp_path / "TestMathItalic.ttf"
    font.save(str(out))
    return out


def script_page(path, lines):
    """One paragraph of Times at 10 pt; each line a list of (text, form) with form
    "" on the baseline, "_" a 7 pt index 2 pt under it, "^" a 7 pt exponent
    3.5 pt over it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    for i, pieces in enumerate(lines):
        y = 700 - 12 * i
        x = 72.0
        for text, form in pieces:
            size = 7 if form else 10
            c.setFont("Times-Roman", size)
            c.drawString(x, y + {"": 0.0, "_": -2.0, "^": 3.5}[form], text)
            x += c.stringWidth(text, "Times-Roman", size)
    c.showPage()
    c.save()


def draw_font_pieces(c, lines, y, left=72.0, size=10.0):
    """Lines 13 pt apart from `y` on the canvas `c`; each line a list of
    (text, font, rise): on the baseline at `size`, or at 7 pt raised (rise > 0)
    or lowered (rise < 0) by `rise`, right after what stands before it.
    Gives the baseline a paragraph after these lines starts on."""
    from reportlab.pdfbase import pdfmetrics

    for pieces in lines:
        x = left
        for text, font, rise in pieces:
            piece_size = size if rise == 0 else 7.0
            c.setFont(font, piece_size)
            c.drawString(x, y + rise, text)
            x += pdfmetrics.stringWidth(text, font, piece_size)
        y -= 13
    return y - 13


def serif_lines_page(path, lines):
    """DejaVu Serif (as "TestRoman") lines 13 pt apart from (72, 700); each
    line a list of (text, raised): 10 pt, or 7 pt raised 4 pt right after
    what stands before it (a power). Gives `path`."""
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas

    pdfmetrics.registerFont(TTFont("TestRoman", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))
    c = canvas.Canvas(str(path), pagesize=(612, 792), invariant=1)
    draw_font_pieces(c, [[(text, "TestRoman", 4.0 if raised else 0.0) for text, raised in line] for line in lines], 700.0)
    c.showPage()
    c.save()
    return path


def marked_paragraph_page(path, pieces):
    """One paragraph of Times from (72, 700), broken at a word space before
    300 pt into lines 12 pt apart; pieces are (text, raised): plain text at
    10 pt, a raised piece (a note mark) at 7 pt, 3.5 pt over the baseline,
    right after what stands before it."""
    from reportlab.pdfgen import canvas

    c = canvas.Canvas(str(path), pagesize=(612, 792))
    x, y = 72.0, 700.0
    for text, raised in pieces:
        if raised:
            c.setFont("Times-Roman", 7)
            c.drawString(x, y + 3.5, text)
            x += c.stringWidth(text, "Times-Roman", 7)
            continue
        # Words go one by one so that a line ends at a word space.
        for k, word in enumerate(text.split(" ")):
            chunk = (" " if k else "") + word
            width = c.stringWidth(chunk, "Times-Roman", 10)
            if x + width > 300 and chunk.startswith(" "):
                x, y = 72.0, y - 12
                chunk = chunk[1:]
                width = c.stringWidth(chunk, "Times-Roman", 10)
            c.setFont("Times-Roman", 10)
            c.drawString(x, y, chunk)
            x += width
    c.showPage()
    c.save()


# The area two boxes (x0, y0, x1, y1) share, as a share of the smaller one.
def overlap_share(a, b):
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return 0.0
    smaller = min((a[2] - a[0]) * (a[3] - a[1]), (b[2] - b[0]) * (b[3] - b[1]))
    return w * h / smaller if smaller > 0 else 0.0


def save_warnings(source, output, options=None):
    """Saves `source` to `output` (asserting save returns None) and returns
    the messages of every warning the save gave."""
    import warnings

    import zentavolurmix as z

    args = (str(source), str(output)) if options is None else (str(source), str(output), options)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert z.save(*args) is None
    return [str(w.message) for w in caught]
