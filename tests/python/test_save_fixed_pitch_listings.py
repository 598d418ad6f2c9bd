"""A listing set in a monospace face whose name says nothing of monospace
("BookMasterGothic", as some producers embed their code faces) is code by
the face's own metrics: its descriptor's FixedPitch flag or its widths, all
equal. It is not sent to the translator and stays exactly as drawn: the same
letters, in the same face, at the same places. The prose around it is
translated. The page is hand-written; its prose is in the standard Times."""

import pytest
import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_chars, cjk_fonts_present, pdf_chars, sent_texts, stream

CODE_FACE = "BookMasterGothic"
PROSE_ABOVE = [
    "The statements below create a table of names and then read the user",
    "of the session from the database, as any client of the service would",
    "do before it changes the rows that the other clients are reading.",
]
LISTING = [
    "SELECT SESSION_USER FROM t;",
    "CREATE TABLE x (name VARCHAR(30));",
    "INSERT INTO x VALUES ('ab', 42);",
    "SELECT name FROM x WHERE id = 1;",
]
PROSE_BELOW = [
    "Each statement is sent on its own, and the client waits for the answer",
    "of the server before it sends the next one over the same connection.",
]
TOP = 700.0
LEADING = 13.0
LISTING_TOP = TOP - LEADING * (len(PROSE_ABOVE) + 1)
BELOW_TOP = LISTING_TOP - LEADING * (len(LISTING) + 1)


def text_lines(font, size, top, lines, left=72.0):
    ops = []
    for i, line in enumerate(lines):
        escaped = line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        ops.append(f"BT /{font} {size} Tf {left} {top - LEADING * i} Td ({escaped}) Tj ET")
    return "\n".join(ops)


def listing_page(path, descriptor_flags, widths):
    """One page: Times prose, the listing in the code face, Times prose. The
    code face is a TrueType font that is not embedded, described by
    `descriptor_flags` and, when `widths` is true, a /Widths array of equal
    advances (without one its MissingWidth gives every advance)."""
    content = "\n".join([
        text_lines("F1", 10, TOP, PROSE_ABOVE),
        text_lines("F2", 9, LISTING_TOP, LISTING, left=90.0),
        text_lines("F1", 10, BELOW_TOP, PROSE_BELOW),
    ]).encode()
    return code_face_page(path, content, descriptor_flags, widths)


def code_face_page(path, content, descriptor_flags, widths):
    """One page drawing `content` with /F1 Times-Roman and /F2 the code face
    described by `descriptor_flags` and, when `widths` is true, a /Widths
    array of equal advances."""
    widths_entry = f"/FirstChar 32 /LastChar 126 /Widths [{' '.join(['600'] * 95)}]" if widths else ""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        f"<< /Type /Font /Subtype /TrueType /BaseFont /{CODE_FACE} /Encoding /WinAnsiEncoding "
        f"{widths_entry} /FontDescriptor 7 0 R >>",
        f"<< /Type /FontDescriptor /FontName /{CODE_FACE} /Flags {descriptor_flags} "
        "/FontBBox [0 -200 600 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 "
        "/StemV 80 /MissingWidth 600 >>",
    ]
    path.write_bytes(build_pdf(objects))
    return path


def code_face_lines(path):
    """(text, first letter's origin) of each line in the code face, top first."""
    lines = {}
    for c in pdf_chars(path):
        if CODE_FACE in c.fontname:
            lines.setdefault(round(c.y0, 1), []).append(c)
    out = []
    for _, chars in sorted(lines.items(), reverse=True):
        chars.sort(key=lambda c: c.x0)
        out.append(("".join(c.get_text() for c in chars), [(round(c.x0, 2), round(c.y0, 2)) for c in chars]))
    return out


# FixedPitch is bit 1 of /Flags; 32 is Nonsymbolic alone.
CASES = [
    pytest.param(33, True, id="flag_and_equal_widths"),
    pytest.param(32, True, id="equal_widths_without_the_flag"),
    pytest.param(33, False, id="flag_without_a_widths_array"),
]


@pytest.mark.parametrize("flags,widths", CASES)
def test_listing_in_a_fixed_pitch_face_stays_as_drawn(tmp_path, llm_env, flags, widths):
    pytest.importorskip("pdfminer")
    llm_env.command({"answer_words": 1.6})
    source = listing_page(tmp_path / "page.pdf", flags, widths)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None

    sent = " ".join(sent_texts(llm_env))
    assert "client" in sent, sent
    for word in ("SESSION_USER", "VARCHAR", "INSERT", "WHERE"):
        assert word not in sent, (word, sent)

    before = code_face_lines(source)
    assert [t for t, _ in before] == [line.replace(" ", "") for line in LISTING] or \
        [t for t, _ in before] == LISTING, before
    assert code_face_lines(output) == before

    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "the prose was not placed"
    # Nothing else is drawn over the listing's lines.
    top = LISTING_TOP + 9
    bottom = LISTING_TOP - LEADING * (len(LISTING) - 1) - 3
    over = [c.get_text() for c in cjk_chars(output) if bottom < c.y0 < top]
    assert not over, over


def test_invisible_text_in_a_font_of_one_advance_stays_hidden(tmp_path, llm_env):
    """An invisible text layer set in a font whose glyphs all have one advance
    is hidden text, whatever its font: it is never sent, while the visible
    prose above it is."""
    llm_env.command({"answer_words": 1.6})
    source = tmp_path / "page.pdf"
    layer = b"BT 3 Tr /F2 10 Tf 72 300 Td (The scanned report ends with a long list of the rooms that were painted.) Tj ET"
    content = text_lines("F1", 10, TOP, PROSE_ABOVE).encode() + b"\n" + layer
    code_face_page(source, content, 32, True)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    sent = " ".join(sent_texts(llm_env))
    assert sent and "rooms that were painted" not in sent, sent
