"""Centred headings with a charge in them (Ca2+, the + drawn by a font with
no character behind it, as a glia paper's headings are set): a heading
broken over two centred lines goes to the translator as one text and is set
as one; a one-line heading of a few words keeps its raised 2+ as a
placeholder, drawn raised in its own fonts; and no character of an answer is
drawn twice where the translation is shorter than the source line. A
hand-written page saved against the stand-in service, read back with
pdfminer.six."""

import pytest

import zentavolurmix as z

from pdf_fixtures import build_pdf, cjk_chars, cjk_fonts_present, pdf_chars, sent_texts, stream

AXIS = 186.0
BODY = ["The cells of the culture were loaded with a dye and imaged",
        "at a rate of one frame a second while the medium was kept",
        "warm and still, so that the waves could be followed."]
AFTER = ["Several messengers have been proposed for the waves, and",
         "each of them has been tested in cultures of several kinds",
         "with results that differ from one study to the next one."]
WRAPPED = ("Intracellular Messengers Involved in", "Propagation of Ca")
SHORT = "Glial Ca"
WRAPPED_ANSWER = "参与钙波传播的细胞内信使\u27e60\u27e7波"
SHORT_ANSWER = "胶质\u27e60\u27e7波动"


def bold_width(text, size):
    from reportlab.pdfbase.pdfmetrics import stringWidth

    return stringWidth(text, "Times-Bold", size)


def charge(size=10.0):
    """The raised 2 and the textless + after "Ca", then " Waves" on a
    baseline a hair higher than the line's head (0.002, as the paper's)."""
    return (f"/F2 6.5 Tf 3.6 Ts (2) Tj /M1 6.5 Tf <01> Tj /F2 {size:g} Tf 0.002 Ts ( Waves) Tj 0 Ts")


def line_width(head):
    return bold_width(head, 10) + bold_width("2", 6.5) + 3.25 + bold_width(" Waves", 10)


def heading_page(path):
    """Body, the heading wrapped over two centred lines, body, the short
    heading on one centred line, body: one column from x 72, Times 10."""
    ops = []
    y = 720.0
    for text in BODY:
        ops.append(f"BT /F1 10 Tf 72 {y:g} Td ({text}) Tj ET")
        y -= 12
    first, second = WRAPPED
    y -= 14
    ops.append(f"BT /F2 10 Tf {AXIS - bold_width(first, 10) / 2:.3f} {y:g} Td ({first}) Tj ET")
    y -= 11
    ops.append(f"BT /F2 10 Tf {AXIS - line_width(second) / 2:.3f} {y:g} Td ({second}) Tj {charge()} ET")
    y -= 20
    for text in AFTER:
        ops.append(f"BT /F1 10 Tf 72 {y:g} Td ({text}) Tj ET")
        y -= 12
    y -= 14
    ops.append(f"BT /F2 10 Tf {AXIS - line_width(SHORT) / 2:.3f} {y:g} Td ({SHORT}) Tj {charge()} ET")
    y -= 20
    for text in BODY:
        ops.append(f"BT /F1 10 Tf 72 {y:g} Td ({text}) Tj ET")
        y -= 12
    plus = b"500 0 50 0 450 400 d1 220 0 60 400 re f 50 170 400 60 re f"
    path.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R /F2 6 0 R /M1 7 0 R >> >> >>",
        stream("", "\n".join(ops).encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>",
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 0 0]"
        " /CharProcs << /g1 8 0 R >> /Encoding << /Type /Encoding /Differences [1 /g1] >>"
        " /FirstChar 1 /LastChar 1 /Widths [500] /Resources << >> >>",
        stream("", plus)]))


@pytest.fixture
def saved(tmp_path, llm_env):
    pytest.importorskip("reportlab")
    source = tmp_path / "headings.pdf"
    heading_page(source)
    llm_env.command({"answers": {"Intracellular Messengers": WRAPPED_ANSWER, SHORT.split()[0]: SHORT_ANSWER}})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    return output, sent_texts(llm_env)


def test_a_heading_wrapped_over_two_centred_lines_is_one_text(saved):
    output, sent = saved
    # Both lines in one text, the charge a placeholder.
    joined = [t for t in sent if "Intracellular Messengers" in t]
    assert len(joined) == 1 and "Propagation of \u27e60\u27e7 Waves" in joined[0], sent
    assert not [t for t in sent if t.startswith("Propagation")], sent


def test_a_short_heading_keeps_its_charge_as_a_placeholder(saved):
    output, sent = saved
    assert "Glial \u27e60\u27e7 Waves" in sent, sent
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    chars = pdf_chars(output)
    heading = [c for c in chars if "\u80f6" == c.get_text()]
    assert len(heading) == 1, [c.get_text() for c in chars]
    baseline = heading[0].matrix[5]
    # Each charge's 2 drawn small and raised over its heading's translation,
    # and its + (the Type 3 glyph) with it; no 2 on the baseline.
    twos = [c for c in chars if c.get_text() == "2" and abs(c.matrix[5] - baseline) < 8]
    assert len(twos) == 1 and twos[0].size < 8 and twos[0].matrix[5] - baseline > 2, \
        [(c.get_text(), round(c.matrix[5], 1), round(c.size, 1)) for c in chars if abs(c.matrix[5] - baseline) < 8]
    # pdfminer reads the Type 3 glyph, which has no character, as a cid.
    signs = [c for c in chars if c.get_text().startswith("(cid:")]
    near = [c for c in signs if abs(c.matrix[5] - twos[0].matrix[5]) < 1]
    assert len(near) == 1 and abs(near[0].x0 - twos[0].x1) < 2, \
        [(c.get_text(), c.fontname, round(c.x0, 1), round(c.matrix[5], 1)) for c in signs]


def test_no_character_of_an_answer_is_drawn_twice(saved):
    output, _ = saved
    if not cjk_fonts_present(output):
        pytest.skip("no CJK font on this machine")
    drawn = "".join(c.get_text() for c in cjk_chars(output))
    for answer in (WRAPPED_ANSWER, SHORT_ANSWER):
        for ch in answer:
            if "\u4e00" <= ch <= "\u9fff":
                assert drawn.count(ch) == (WRAPPED_ANSWER + SHORT_ANSWER).count(ch), (ch, drawn)
