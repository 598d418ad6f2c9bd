"""save end to end against the stand-in service: a real paper is translated,
rewritten and written. The translations are placed where they fit; the rest
keeps its source text, and the call warns that coverage is incomplete, after
writing."""

import json
import re
import subprocess
import time
import warnings

import pytest

import zentavolurmix as z


def pdftotext(path):
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout


@pytest.mark.parametrize("mode", [None, '{"output_mode": "bilingual", "bilingual_layout": "overlay"}'])
def test_save_of_a_paper_writes_a_sound_file_and_warns(corpus, tmp_path, llm_env, mode):
    # Answers that keep the numbers in their places, as a translator does: the
    # filler drops them, and a paragraph whose numbers would be lost or drawn
    # on another page than their source keeps its English.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    source = corpus / "papers" / "glia-calcium-waves.pdf"
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert z.save(str(source), str(output), mode) is None
    check = subprocess.run(["qpdf", "--check", str(output)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
    written = sum(c.isascii() and c.isalpha() for c in pdftotext(output))
    original = sum(c.isascii() and c.isalpha() for c in pdftotext(source))
    fonts = subprocess.run(["pdffonts", str(output)], capture_output=True, text=True).stdout
    if "ZVK" not in fonts:  # a machine without CJK fonts writes the source text
        assert pdftotext(output) == pdftotext(source)
    elif mode is None:
        assert written <= original // 2, "most of the English text is replaced"
    else:
        assert written >= original * 9 // 10, "overlay keeps the English"
    messages = [str(w.message) for w in caught]
    assert len(messages) <= 1 and all(m.startswith("coverage incomplete: ") for m in messages), messages
    assert llm_env.requests(), "the paper was translated"


def test_warnings_as_errors_do_not_fail_save(corpus, tmp_path, llm_env):
    source = corpus / "papers" / "glia-calcium-waves.pdf"
    output = tmp_path / "out.pdf"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert z.save(str(source), str(output)) is None
    assert output.read_bytes().startswith(b"%PDF-")


@pytest.mark.parametrize("where, reason", [
    ("no-such-dir/out.pdf", "No such file or directory (os error 2)"),
    ("a-file/out.pdf", "Not a directory (os error 20)"),
], ids=["missing directory", "a file on the way"])
def test_unwritable_output_fails_before_any_request(corpus, tmp_path, llm_env, where, reason):
    source = corpus / "papers" / "glia-calcium-waves.pdf"
    (tmp_path / "a-file").write_bytes(b"not a directory")
    output = tmp_path / where
    with pytest.raises(RuntimeError) as info:
        z.save(str(source), str(output))
    # The error is the output's, not the input's (which opened fine).
    assert str(info.value) == f"failed to open PDF: cannot write the output '{output}': {reason}"
    assert llm_env.requests() == [], "nothing is paid for a file that cannot be written"
    assert not output.exists()


def without_id(data):
    """The file's bytes with the trailer's /ID, which differs per write, blanked."""
    return re.sub(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]", b"/ID[]", data)


def page_text(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(path), "-"],
                          capture_output=True, text=True, check=True).stdout


def test_save_draws_the_body_in_chinese_in_embedded_fonts_and_repeats_its_bytes(corpus, tmp_path, llm_env):
    # Answers of a real translation's length that keep the numbers in their
    # places, as a translator does.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    source = corpus / "papers" / "glia-calcium-waves.pdf"
    first, second = tmp_path / "first.pdf", tmp_path / "second.pdf"
    z.save(str(source), str(first))
    z.save(str(source), str(second))
    fonts = [line.split() for line in
             subprocess.run(["pdffonts", str(first)], capture_output=True, text=True, check=True).stdout
             .splitlines() if "ZVKCJK" in line]
    assert fonts, "the translation is drawn in an embedded CJK font"
    for columns in fonts:
        # name, type words, encoding, then emb sub uni yes/no, object and generation
        emb, uni = columns[-5], columns[-3]
        assert (emb, uni) == ("yes", "yes"), columns
    # Body pages (page 4 is mostly a table, the last ones the references,
    # which keep their English).
    for page in (1, 2, 5, 6):
        text = page_text(first, page)
        cjk = sum("\u4e00" <= c <= "\u9fff" for c in text)
        letters = sum(c.isascii() and c.isalpha() for c in text)
        assert cjk > letters, (page, cjk, letters)
    assert without_id(first.read_bytes()) == without_id(second.read_bytes())


def contents_numbers(path):
    """(page number, times it stands alone on its line) of every contents line."""
    text = subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, text=True,
                          check=True).stdout
    found = []
    for line in text.splitlines():
        match = re.search(r"(?:\. ?){3,}\s*(\d+)\s*$", line)
        if match:
            number = match.group(1)
            # Standing alone: not part of a longer number or of a section
            # number such as 2.23 (a leader dot may touch it).
            found.append((number, len(re.findall(rf"(?<!\d)(?<!\d\.){number}(?![\d.])", line))))
    return found


@pytest.mark.parametrize("mode", [None, '{"output_mode": "bilingual", "bilingual_layout": "overlay"}'])
def test_contents_lines_keep_each_page_number_once_in_order(corpus, tmp_path, llm_env, mode):
    source = corpus / "papers" / "bug886717.pdf"  # one text operation per contents line
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output), mode)
    assert subprocess.run(["qpdf", "--check", str(output)], capture_output=True).returncode == 0
    expected = [number for number, _ in contents_numbers(source)]
    assert expected[:3] == ["3", "5", "7"] and expected[-1] == "73"
    written = contents_numbers(output)
    assert [number for number, _ in written] == expected
    assert all(count == 1 for _, count in written), written


def english_left(message):
    """The glyphs a coverage warning counts in English body paragraphs; 0 without one."""
    if message is None:
        return 0
    match = re.search(r"(\d+) left in an English body paragraph", message)
    assert message.startswith("coverage incomplete: ") and match, message
    return int(match.group(1))


def save_warning(source, output):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(str(source), str(output))
    messages = [str(w.message) for w in caught]
    assert len(messages) <= 1, messages
    return messages[0] if messages else None


def test_a_paragraph_answered_in_english_raises_the_coverage_warning(corpus, tmp_path, llm_env):
    # Answers that keep every number, so that no paragraph is kept for a lost one.
    llm_env.command({"answer_words": 1.6})
    llm_env.command({"keep_numbers": True})
    source = corpus / "papers" / "glia-calcium-waves.pdf"
    before = english_left(save_warning(source, tmp_path / "all.pdf"))
    english = "Primary mixed glial cell cultures"
    llm_env.command({"keep_english": english})
    message = save_warning(source, tmp_path / "one.pdf")
    assert message is not None
    assert english_left(message) > before, message
    assert english in pdftotext(tmp_path / "one.pdf"), "the paragraph keeps its English source"


def test_one_operation_showing_title_leader_and_number(tmp_path, llm_env):
    """A contents line drawn by one TJ (title, leader dots, page number):
    the title is translated, the number stays once, the leader is laid out
    again between them."""
    from pdf_fixtures import build_pdf, stream
    dots = b" ." * 40
    content = (b"BT /F1 16 Tf 72 720 Td (Contents) Tj ET\n"
               b"BT /F1 12 Tf 72 680 Td [(Introduction to the system)-400(" + dots + b")-600(5)] TJ ET\n")
    source = tmp_path / "contents.pdf"
    source.write_bytes(build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
        " /Contents 4 0 R >>",
        stream("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"]))
    llm_env.command({"answer_scale": 2})
    output = tmp_path / "out.pdf"
    z.save(str(source), str(output))
    fonts = subprocess.run(["pdffonts", str(output)], capture_output=True, text=True).stdout
    if "ZVK" not in fonts:
        pytest.skip("no CJK font on this machine")
    assert subprocess.run(["qpdf", "--check", str(output)], capture_output=True).returncode == 0
    layout = subprocess.run(["pdftotext", "-layout", str(output), "-"], capture_output=True, text=True,
                            check=True).stdout
    lines = [line for line in layout.splitlines() if line.strip()]
    text = "\n".join(lines)
    assert "Introduction" not in text and "system" not in text, text
    title = [line for line in lines if "." * 10 in line.replace(" ", "")]
    assert len(title) == 1, text
    row = title[0]
    assert any("\u4e00" <= c <= "\u9fff" for c in row.split(".")[0]), row
    assert re.findall(r"\d+", text) == ["5"], text
    # The leader runs from after the translated title to before the number.
    assert row.rstrip().endswith("5") and row.index(".") > 0, row


@pytest.mark.parametrize("call, stages", [
    ("extract", ["load", "read", "str"]),
    ("save", ["load", "extract", "translate", "rewrite", "write"]),
])
def test_stage_times_are_appended_only_where_asked(corpus, tmp_path, clean_env, llm_env, call, stages):
    source = corpus / "papers" / "bug886717.pdf"
    times = tmp_path / "stages.jsonl"
    times.write_text('{"call": "earlier", "seconds": 0.0, "stage": "kept"}\n')

    def run():
        start = time.perf_counter()
        if call == "extract":
            z.extract(str(source))
        else:
            z.save(str(source), str(tmp_path / "out.pdf"), '{"jobs": 2}')
        return time.perf_counter() - start

    run()  # clean_env leaves no ZVK_ variable but the translator's
    assert times.read_text().count("\n") == 1, "nothing is written while the variable is unset"
    clean_env.setenv("ZVK_STAGE_TIMES", str(times))
    elapsed = run()
    lines = [json.loads(line) for line in times.read_text().splitlines()]
    assert lines[0]["stage"] == "kept", "earlier lines stay"
    assert [line["stage"] for line in lines[1:]] == stages
    assert all(line["call"] == call and line["seconds"] >= 0 for line in lines[1:])
    assert sum(line["seconds"] for line in lines[1:]) <= elapsed
