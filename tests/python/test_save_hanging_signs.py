"""A radical drawn down from its origin, as TeX's symbol fonts draw it, marks
the line under the one its origin is closest to. Its paragraph is set as one
paragraph, its lines one under the other, never on each other. The page is
written by hand with a bare CFF program built with fontTools, or a Type 1
program as TeX papers embed it; the output is read back with pdfminer.six."""

import io

import pytest

import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_chars, cjk_fonts_present, pdf_chars, stream

SIZE = 10.0
LINES = [
    (700.0, 72.0, "where U denotes the column of the matrix U. Also, the norm is"),
    (688.0, 80.3, "d. Consequently, in this specific case, the convex program"),
    (676.0, 72.0, "takes the form that we study in the rest of this section."),
]
RADICAL_ORIGIN = (72.0, 695.7)  # between the first two baselines, nearer the first
BAR = (80.3, 696.1, 86.0)  # the radical's overline: from x, at y, to x


def radical_program():
    """A bare CFF program whose one glyph, radical, hangs from 0.04 em over
    its origin to 0.96 em under it."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen
    from fontTools.ttLib import TTFont

    pen = T2CharStringPen(833, None)
    pen.moveTo((73, 40))
    pen.lineTo((853, 40))
    pen.lineTo((853, 0))
    pen.lineTo((120, 0))
    pen.curveTo((100, -300), (80, -600), (60, -960))
    pen.lineTo((20, -960))
    pen.closePath()
    notdef = T2CharStringPen(500, None)
    notdef.moveTo((0, 0))
    notdef.closePath()
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder([".notdef", "radical"])
    fb.setupCharacterMap({0x221A: "radical"})
    fb.setupCFF("ABCDEF+CMSY10", {"FullName": "CMSY10"},
                {".notdef": notdef.getCharString(), "radical": pen.getCharString()}, {})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "radical": (833, 73)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    out.seek(0)
    return TTFont(out).reader["CFF "]


def radical_type1_program():
    """The same radical as a Type 1 program (a FontFile stream's clear text
    and eexec section), and its two lengths."""
    from fontTools.misc import eexec
    from fontTools.misc.psCharStrings import T1CharString

    def charstring(program):
        code = T1CharString(program=program)
        code.compile()
        return eexec.encrypt(b"\0\0\0\0" + code.bytecode, 4330)[0]

    glyphs = {
        ".notdef": charstring([0, 500, "hsbw", "endchar"]),
        "radical": charstring([73, 833, "hsbw", 0, 40, "rmoveto", 780, 0, "rlineto", 0, -40, "rlineto",
                               -733, 0, "rlineto", -20, -300, -20, -300, -20, -360, "rrcurveto",
                               -40, 0, "rlineto", "closepath", "endchar"]),
    }
    private = (b"dup /Private 5 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
               b"/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n"
               b"2 index /CharStrings 2 dict dup begin\n")
    for name, code in glyphs.items():
        private += b"/%s %d RD " % (name.encode(), len(code)) + code + b" ND\n"
    private += b"end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n" \
               b"mark currentfile closefile\n"
    clear = (b"%!PS-AdobeFont-1.0: CMSY10 003.002\n11 dict begin\n/FontName /ABCDEF+CMSY10 def\n"
             b"/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/Encoding 256 array\n"
             b"0 1 255 {1 index exch /.notdef put} for\ndup 86 /radical put\nreadonly def\n"
             b"currentdict end\ncurrentfile eexec\n")
    encrypted = eexec.encrypt(b"\0\0\0\0" + private, 55665)[0]
    return clear + encrypted, len(clear), len(encrypted)


def radical_page(path, program="cff"):
    def text(x, y, s):
        return f"BT /F1 {SIZE:g} Tf {x:g} {y:g} Td ({s}) Tj ET"

    content = " ".join(text(x, y, s) for y, x, s in LINES)
    content += f" BT /M {SIZE:g} Tf {RADICAL_ORIGIN[0]:g} {RADICAL_ORIGIN[1]:g} Td (V) Tj ET"
    # The radical's bar over its radicand, as TeX draws it.
    content += f" 0.4 w {BAR[0]:g} {BAR[1]:g} m {BAR[2]:g} {BAR[1]:g} l S"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
        "<< /Font << /F1 5 0 R /M 6 0 R >> >> /Contents 4 0 R >>",
        stream("", content.encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMSY10 /FirstChar 86 /LastChar 86 /Widths [833] "
        "/Encoding << /Type /Encoding /Differences [86 /radical] >> /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+CMSY10 /Flags 4 /FontBBox [0 -960 1000 800] "
        f"/ItalicAngle 0 /Ascent 800 /Descent -960 /CapHeight 700 /StemV 50 /FontFile{'3' if program == 'cff' else ''} "
        "8 0 R >>",
    ]
    if program == "cff":
        objects.append(stream("/Subtype /Type1C", radical_program()))
    else:
        data, clear, encrypted = radical_type1_program()
        objects.append(stream(f"/Length1 {clear} /Length2 {encrypted} /Length3 0", data))
    path.write_bytes(build_pdf(objects))


@pytest.mark.parametrize("program", ["cff", "type1"])
def test_a_radical_hanging_from_between_two_lines_leaves_its_paragraph_whole(tmp_path, llm_env, program):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    llm_env.command({"word_for_word": True})
    source = tmp_path / "page.pdf"
    radical_page(source, program)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    baselines = sorted({round(c.matrix[5], 1) for c in cjk_chars(output) if c.get_text().strip()}, reverse=True)
    assert baselines, "nothing was placed"
    # One paragraph set from its first line down, a line pitch apart: no
    # placed line stands on another, and none starts above the source's.
    assert baselines[0] <= LINES[0][0] + 0.5, baselines
    for upper, lower in zip(baselines, baselines[1:]):
        assert upper - lower >= 0.9 * SIZE, baselines


def drawn_lines(path):
    """The (x0, y, x1) of each straight line pdfminer.six reads on the first page."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTCurve

    layout = next(iter(extract_pages(str(path))))
    return [(round(item.x0, 1), round(item.y0, 1), round(item.x1, 1)) for item in layout if isinstance(item, LTCurve)]


@pytest.mark.parametrize("answer", [{"word_for_word": True}, {"answer_scale": 2}],
                         ids=["sign set as text", "sign dropped"])
def test_a_radical_translated_away_leaves_no_overline_behind(tmp_path, llm_env, answer):
    pytest.importorskip("pdfminer")
    pytest.importorskip("fontTools")
    llm_env.command(answer)
    source = tmp_path / "page.pdf"
    radical_page(source)
    output = tmp_path / "out.pdf"
    assert z.save(str(source), str(output), None) is None
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this system")
    assert cjk_chars(output), "nothing was placed"
    # Every overline drawn stands where its sign, drawn in the source's
    # font, puts it; with no such sign left, none is drawn.
    signs = [(c.matrix[4], c.matrix[5]) for c in pdf_chars(output) if "CMSY10" in c.fontname]
    bars = drawn_lines(output)
    expected = [(round(x + BAR[0] - RADICAL_ORIGIN[0], 1), round(y + BAR[1] - RADICAL_ORIGIN[1], 1),
                 round(x + BAR[2] - RADICAL_ORIGIN[0], 1)) for x, y in signs]
    assert len(bars) == len(signs), (bars, signs)
    for bar in bars:
        assert any(max(abs(a - b) for a, b in zip(bar, e)) <= 0.3 for e in expected), (bars, signs)
