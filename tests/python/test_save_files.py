"""save on small hand-made documents that put the content-stream edits to the
test (several streams a page, the quote operators, unbalanced q/Q, inline
images, broken filters, forms, rotation, annotations, zero pages, a file this
module wrote), and save's writes that fail: nothing destroyed, nothing left
behind, the new file's mode that of a plain create."""

import ctypes
import json
import os
import subprocess
import sys
import textwrap
import warnings

import pytest

import zentavolurmix as z
from pdf_fixtures import build_pdf, stream
from test_corpus_sweep import check_output, qpdf_pages

WORDS = ("The quick brown fox jumps over the lazy dog near the river bank, "
         "and every reader of this sentence sees plain English text.")
HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def line(x, y, text, size=11):
    return f"BT /F1 {size} Tf {x} {y} Td ({text}) Tj ET\n"


def paragraph(x, y, lines=4, width=90):
    text = (WORDS + " ") * 3
    return "".join(line(x, y - 14 * i, text[i * width:(i + 1) * width].strip()) for i in range(lines))


def document(contents, page_entries="", pages_entries="", extra=(), resources=None):
    """One page whose contents are the given streams (bytes or str), Helvetica
    as /F1; `extra` objects are numbered from 4 + len(contents)."""
    contents = [c.encode("latin-1") if isinstance(c, str) else c for c in contents]
    first_extra = 4 + len(contents)
    refs = " ".join(f"{4 + i} 0 R" for i in range(len(contents)))
    resources = resources or f"<< /Font << /F1 3 0 R >> >>"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               f"<< /Type /Pages /Kids [{first_extra + len(extra)} 0 R] /Count 1 {pages_entries} >>",
               HELVETICA]
    objects += [stream("", c) if not isinstance(c, tuple) else stream(*c) for c in contents]
    objects += list(extra)
    objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources {resources} "
                   f"/Contents [{refs}] {page_entries} >>")
    return build_pdf(objects)


def form(body, resources="<< /Font << /F1 3 0 R >> >>"):
    return stream(f"/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources {resources}",
                  body.encode("latin-1"))


def several_streams():
    # A text object split over three streams, its string at a stream's end.
    return document(["BT /F1 11 Tf 72 700 Td (The quick brown fox jumps over the lazy dog) Tj",
                     "( near the river bank, and every reader sees plain English text.) Tj ET\n",
                     paragraph(72, 650)])


def quote_operators():
    body = ("BT /F1 11 Tf 14 TL 72 700 Td (The quick brown fox jumps over the lazy dog near the) Tj "
            "(river bank, and every reader of this sentence sees plain English) ' "
            "1 0.5 (text written on three lines of one paragraph by two quote operators.) \" ET\n")
    return document([body])


def stray_restore():
    return document(["Q Q " + paragraph(72, 700) + "Q\n"])


def unclosed_save():
    return document(["q 1 0 0 1 10 -20 cm " + paragraph(72, 700), paragraph(72, 500)])


def inline_image_in_label_span():
    label = ("q 0.9 g 70 596 40 14 re f BI /W 2 /H 1 /BPC 8 /CS /G ID \x80\xff EI "
             "0 g BT /F1 10 Tf 72 600 Td (Note) Tj ET Q\n")
    return document([paragraph(72, 700) + label + paragraph(120, 600)])


def broken_filters():
    good = paragraph(72, 700)
    return document([(b"/Filter /FlateDecode", b"this is not a deflate stream at all"),
                     good,
                     (b"/Filter /ASCIIHexDecode", b"4254 zz not hex >")])


def one_show_over_two_records():
    # A heading and the start of its paragraph drawn by one string, far apart.
    gap = " " * 60
    return document([f"BT /F1 11 Tf 72 700 Td (1 Introduction{gap}The quick brown fox jumps) Tj ET\n"
                     + paragraph(72, 680)])


def word_and_math_glyph():
    # \261 is the plus-minus sign in WinAnsiEncoding, one TJ with the words.
    body = ("BT /F1 11 Tf 72 700 Td [(The measured value of every sample was five ) -120 (\\261) "
            "-120 ( two units, and the reader sees plain English text around it.)] TJ ET\n")
    return document([body + paragraph(72, 660)])


def nested_forms_drawn_twice():
    inner = form(paragraph(72, 700, lines=3))
    outer = form("q /Fx1 Do Q", "<< /XObject << /Fx1 6 0 R >> >>")
    return document(["q /Fx2 Do Q q 1 0 0 1 0 -300 cm /Fx2 Do Q\n"], extra=[inner, outer],
                    resources="<< /Font << /F1 3 0 R >> /XObject << /Fx2 7 0 R >> >>")


def inherited_rotate():
    return document([paragraph(72, 700)], pages_entries="/Rotate 90")


def rotation_by_cm():
    return document(["q 0 1 -1 0 612 0 cm " + paragraph(72, 500) + "Q\n"])


def media_box_off_origin():
    return document([paragraph(172, 800)], page_entries="/MediaBox [100 100 712 892]")


def indirect_annots_swapped_rect():
    link = "<< /Type /Annot /Subtype /Link /Rect [300 712 72 698] /Border [0 0 0] /A << /S /URI /URI (https://example.org/) >> >>"
    return document([paragraph(72, 700)], page_entries="/Annots 5 0 R",
                    extra=["[6 0 R]", link])


def zero_pages():
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"])


FIXTURES = [several_streams, quote_operators, stray_restore, unclosed_save, inline_image_in_label_span,
            broken_filters, one_show_over_two_records, word_and_math_glyph, nested_forms_drawn_twice,
            inherited_rotate, rotation_by_cm, media_box_off_origin, indirect_annots_swapped_rect, zero_pages]
MODES = [None, '{"output_mode": "overlay"}']


def pdftotext(path):
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, text=True, check=True).stdout


def has_cjk_font(path):
    fonts = subprocess.run(["pdffonts", str(path)], capture_output=True, text=True).stdout
    return "ZVKCJK" in fonts


def save_checked(source, output, mode, capfd, work):
    """Saves and applies the sweep's checks; returns the output's text."""
    before = source.read_bytes()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert z.save(str(source), str(output), mode) is None
    assert source.read_bytes() == before, "the input is unchanged"
    assert not [p.name for p in output.parent.iterdir() if ".zvk-" in p.name], "no temporary is left"
    assert capfd.readouterr().err == ""
    assert check_output(source, output, "replace", work) == []
    return pdftotext(output) if qpdf_pages(output) else ""


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("fixture", FIXTURES, ids=lambda f: f.__name__)
def test_hand_made_documents_save_soundly(tmp_path, llm_env, capfd, fixture, mode):
    source = tmp_path / "in.pdf"
    source.write_bytes(fixture())
    (tmp_path / "out").mkdir()
    (tmp_path / "work").mkdir()
    output = tmp_path / "out" / "out.pdf"
    text = save_checked(source, output, mode, capfd, tmp_path / "work")
    if fixture is zero_pages or not has_cjk_font(output):
        return
    if "river bank" not in pdftotext(source).replace("\n", " "):
        return  # poppler reads no text from this input (a stray Q stops it)
    assert "\u8bd1\u6587" in text, "some of the text is drawn in Chinese"
    if mode is None:
        # Replace mode leaves none of the drawn sentence in place.
        assert "river bank" not in text.replace("\n", " ")
    else:
        assert "river bank" in text.replace("\n", " ")


def test_an_output_saved_again_keeps_its_fonts_apart(tmp_path, llm_env, capfd):
    source = tmp_path / "in.pdf"
    source.write_bytes(several_streams())
    (tmp_path / "work").mkdir()
    first, second = tmp_path / "first.pdf", tmp_path / "second.pdf"
    save_checked(source, first, '{"output_mode": "overlay"}', capfd, tmp_path / "work")
    if not has_cjk_font(first):
        pytest.skip("no CJK font on this machine")
    # Replacing, the second save draws its lines where the first one's
    # English stood; between the lines, it would cross the first one's.
    save_checked(first, second, None, capfd, tmp_path / "work")
    from pypdf import PdfReader
    fonts = [set(PdfReader(str(path)).pages[0]["/Resources"]["/Font"].keys()) for path in (first, second)]
    assert "/ZVK0" in fonts[0] and "/ZVK1" not in fonts[0], fonts
    # The second save draws in a font of its own, next to the first one's.
    assert {"/ZVK0", "/ZVK1"} <= fonts[1], fonts


# Failed writes, each in a child process: resource limits and dropped
# privileges must not reach the test process.

CHILD = textwrap.dedent("""
    import json, os, resource, signal, sys, warnings
    import zentavolurmix as z
    warnings.simplefilter("ignore")
    setting = json.loads(sys.argv[1])
    if "umask" in setting:
        os.umask(setting["umask"])
    if "file_size" in setting:
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (setting["file_size"], setting["file_size"]))
    try:
        z.save(setting["source"], setting["output"])
    except RuntimeError as e:
        print(json.dumps({"error": str(e)}))
    else:
        print(json.dumps({"error": None}))
""")


def drop_dac_capabilities():
    """In the child before exec: root without the capabilities that override
    file modes, so that a read-only file or directory refuses root too."""
    if os.geteuid() == 0:
        libc = ctypes.CDLL(None, use_errno=True)
        for capability in (1, 2):  # CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH
            libc.prctl(24, capability, 0, 0, 0)  # PR_CAPBSET_DROP


def save_in_child(source, output, **setting):
    setting.update(source=str(source), output=str(output))
    proc = subprocess.run([sys.executable, "-c", CHILD, json.dumps(setting)], capture_output=True, text=True,
                          timeout=300, preexec_fn=drop_dac_capabilities, env=dict(os.environ))
    assert proc.returncode == 0 and proc.stderr == "", proc.stderr[-1000:]
    return json.loads(proc.stdout)["error"]


def privileges_dropped(directory):
    """Whether a child with dropped capabilities is refused a read-only directory."""
    probe = subprocess.run([sys.executable, "-c", f"open({str(directory / 'probe')!r}, 'w')"],
                           capture_output=True, preexec_fn=drop_dac_capabilities)
    return probe.returncode != 0


EARLIER = b"%PDF-1.4\nthe earlier file\n"


@pytest.fixture
def paper(tmp_path):
    source = tmp_path / "in.pdf"
    source.write_bytes(several_streams())
    return source


def leftovers(directory, keep):
    return sorted(p.name for p in directory.iterdir() if p.name not in keep)


@pytest.mark.parametrize("earlier", [True, False], ids=["over an earlier file", "new file"])
def test_a_write_beyond_the_file_size_limit_destroys_nothing(tmp_path, paper, llm_env, earlier):
    output = tmp_path / "out" / "out.pdf"
    output.parent.mkdir()
    if earlier:
        output.write_bytes(EARLIER)
    error = save_in_child(paper, output, file_size=1024)
    assert error is not None and error.startswith("failed to open PDF: "), error
    assert (output.read_bytes() == EARLIER) if earlier else not output.exists()
    assert leftovers(output.parent, {"out.pdf"}) == [], "the temporary file is removed"
    # The same write without the limit succeeds: it was the limit that failed it.
    assert save_in_child(paper, output) is None and output.stat().st_size > 1024


def test_an_unwritable_directory_or_read_only_output_fails_and_keeps_the_file(tmp_path, paper, llm_env):
    locked = tmp_path / "locked"
    locked.mkdir()
    locked.chmod(0o555)
    readonly = tmp_path / "open" / "out.pdf"
    readonly.parent.mkdir()
    readonly.write_bytes(EARLIER)
    readonly.chmod(0o444)
    try:
        if not privileges_dropped(locked):
            pytest.skip("file modes do not bind this process")
        error = save_in_child(paper, locked / "out.pdf")
        assert error == f"failed to open PDF: cannot write the output '{locked / 'out.pdf'}': " \
                        "Permission denied (os error 13)", error
        assert leftovers(locked, set()) == []
        error = save_in_child(paper, readonly)
        assert error == f"failed to open PDF: cannot write the output '{readonly}': " \
                        "Permission denied (os error 13)", error
        assert readonly.read_bytes() == EARLIER
        assert leftovers(readonly.parent, {"out.pdf"}) == []
        # Both were found before a single request was paid for.
        assert llm_env.requests() == []
    finally:
        locked.chmod(0o755)


def test_output_equal_to_input_replaces_it_with_the_translation(tmp_path, paper, llm_env):
    original = paper.read_bytes()
    assert save_in_child(paper, paper) is None
    written = paper.read_bytes()
    assert written != original and written.startswith(b"%PDF-")
    assert subprocess.run(["qpdf", "--check", str(paper)], capture_output=True).returncode == 0
    assert leftovers(paper.parent, {"in.pdf"}) == []


@pytest.mark.parametrize("umask", [0o022, 0o077, 0o002, 0o000])
def test_a_new_file_gets_the_mode_of_a_plain_create(tmp_path, paper, llm_env, umask):
    output = tmp_path / "new.pdf"
    assert save_in_child(paper, output, umask=umask) is None
    assert output.stat().st_mode & 0o777 == 0o666 & ~umask


def test_a_replaced_file_keeps_its_mode(tmp_path, paper, llm_env):
    output = tmp_path / "out.pdf"
    output.write_bytes(EARLIER)
    output.chmod(0o640)
    assert save_in_child(paper, output, umask=0) is None
    assert output.read_bytes() != EARLIER
    assert output.stat().st_mode & 0o777 == 0o640
