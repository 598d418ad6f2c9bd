"""A page whose content stream gives its /Length as a reference to the stream
itself (`6 0 obj << /Length 6 0 R >> stream`), as some producers write it:
the PDF library resolving that length resolves the stream again, stops at the
loop and reads the whole stream as null. The page read as empty and `save`
wrote it empty, its text lost. Its length is recovered from `endstream`, and
the page is extracted and translated like any other, also in an encrypted
file (the stream dictionary is not encrypted)."""

import json
import re
import subprocess
import zlib

import pytest

import zentavolurmix as z
from pdf_fixtures import build_pdf, cjk_fonts_present, stream

FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
PAGE = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents {} 0 R >>")
FIRST = [
    "The harbour board met on Monday to discuss the repair of the northern pier,",
    "which was damaged by the storms of last winter and has been closed since.",
]
SECOND = [
    "Engineers expect the work to take most of the summer and to cost less than",
    "the board had feared, since the foundations of the pier are still sound.",
]


def content(lines):
    ops = ["BT /F1 11 Tf 14 TL 72 700 Td"] + [f"({line}) '" for line in lines] + ["ET"]
    return "\n".join(ops).encode()


def two_pages(filter_entries, encode):
    """Page 1 (object 4, content 5) and page 2 (object 6, content 7)."""
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
        FONT,
        PAGE.format(5),
        stream(filter_entries, encode(content(FIRST))),
        PAGE.format(7),
        stream(filter_entries, encode(content(SECOND))),
    ])


def second_page_content(data, tmp_path):
    """The object number of page 2's content stream, as the file numbers it."""
    path = tmp_path / "numbers.pdf"
    path.write_bytes(data)
    pages = subprocess.run(["qpdf", "--show-pages", str(path)], capture_output=True, text=True).stdout
    return int(re.search(r"page 2: \d+ 0 R\s+content:\s+(\d+) 0 R", pages).group(1))


def with_self_length(data, number):
    """The file with object `number`'s /Length turned into a reference to the
    object itself, its cross-reference table shifted to match."""
    header = data.index(f"\n{number} 0 obj".encode()) + 1
    length = re.compile(rb"/Length \d+").search(data, header)
    new = f"/Length {number} 0 R".encode()
    delta = len(new) - (length.end() - length.start())
    out = data[:length.start()] + new + data[length.end():]
    xref = out.rindex(b"\nxref\n") + 1

    def shift(entry):
        offset = int(entry.group(1))
        return b"%010d" % (offset + delta if offset > length.start() else offset) + entry.group(2)

    table = re.sub(rb"(\d{10})( \d{5} n)", shift, out[xref:])
    table = re.sub(rb"startxref\s+\d+", b"startxref\n%d" % xref, table)
    return out[:xref] + table


def plain():
    return two_pages("", lambda b: b)


def flate():
    return two_pages("/Filter /FlateDecode", zlib.compress)


def encrypted(tmp_path):
    source = tmp_path / "clear.pdf"
    source.write_bytes(flate())
    locked = tmp_path / "locked.pdf"
    subprocess.run(["qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", str(source), str(locked)],
                   check=True)
    return locked.read_bytes()


FILES = [
    ("unfiltered", lambda tmp_path: plain()),
    ("flate", lambda tmp_path: flate()),
    ("encrypted with AES", encrypted),
]


def faulty_file(tmp_path, make):
    data = make(tmp_path)
    data = with_self_length(data, second_page_content(data, tmp_path))
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    # The fixture shows the fault: the library alone reads page 2 as empty.
    checked = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert "loop detected" in checked.stdout + checked.stderr
    return path


def letters(lines):
    return "".join(lines).replace(" ", "")


@pytest.mark.parametrize("name, make", FILES, ids=[f[0] for f in FILES])
def test_extract_reads_the_page(tmp_path, name, make):
    path = faulty_file(tmp_path, make)
    doc = json.loads(z.extract(str(path)))
    pages = ["", ""]
    for g in doc["glyphs"]:
        pages[g["page_index"]] += g["unicode"]
    assert [p.replace(" ", "") for p in pages] == [letters(FIRST), letters(SECOND)]


@pytest.mark.parametrize("name, make", FILES, ids=[f[0] for f in FILES])
def test_save_keeps_and_translates_the_page(tmp_path, llm_env, name, make):
    path = faulty_file(tmp_path, make)
    llm_env.command({"answer_words": 1.6})
    output = tmp_path / "out.pdf"
    z.save(str(path), str(output))
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    for page in (1, 2):
        text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(output), "-"],
                              capture_output=True, text=True, check=True).stdout
        ideographs = [c for c in text if "\u4e00" <= c <= "\u9fff"]
        assert len(ideographs) > 20, (page, text)
