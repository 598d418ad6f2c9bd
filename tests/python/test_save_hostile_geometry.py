"""A glyph with absurd geometry beside an ordinary paragraph never hangs
save nor blows up its memory: a glyph a hundred billion points tall (a
text matrix of 1 0 0 1e11), boxes far off the page, huge horizontal
scales, fonts of size 0 or 1e11, huge Tz, Ts and TL, matrices of 1e30
whose products run out of the float range, a whole page drawn a million
times too large; in every output layout. Each file is saved in a child
process with a time limit and an address-space limit of 1 GB, so that a
regression fails here instead of hanging the run or the machine."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from pdf_fixtures import build_pdf, stream

# The longest a save of these one-page files may take, and the address
# space it may use (the interpreter and the module take about 400 MB of it).
SAVE_WITHIN = 10.0
ADDRESS_SPACE = 1 << 30

PARAGRAPH = [
    "The calcium wave spreads through astrocytes and neurons while the membrane",
    "potential changes slowly across the coupled cells of the tissue under study.",
    "In each sample we measured signal strength with a fluorescent dye and found",
    "that propagation speed depends on gap junctions between neighbouring cells.",
]

# PDF numbers have no exponent: 1e11 and 1e30 are written out.
E11 = "100000000000"
E30 = "1" + "0" * 30
E38 = "34" + "0" * 37

HOSTILE = {
    # The fault report's file: "2020" drawn a hundred billion points tall
    # beside the paragraph; its box spans every cell the run cover can name.
    "tall 2020": f"BT /F1 10 Tf 1 0 0 {E11} 200 500 Tm (2020) Tj ET",
    # A word instead of a number is translated: its own run is as tall.
    "tall Arch": f"BT /F1 10 Tf 1 0 0 {E11} 200 500 Tm (Arch) Tj ET",
    "tall upside down": f"BT /F1 10 Tf 1 0 0 -{E11} 200 500 Tm (Arch) Tj ET",
    "tall inside the paragraph": f"BT /F1 10 Tf 1 0 0 {E11} 72 648 Tm (Arch) Tj ET",
    "tall in a transformation": f"q 1 0 0 {E11} 0 0 cm BT /F1 10 Tf 200 0.000005 Td (Arch) Tj ET Q",
    "huge horizontal scale": f"BT /F1 10 Tf {E11} 0 0 1 200 500 Tm (Arch) Tj ET",
    "huge slant": f"BT /F1 10 Tf 1 0 {E11} 1 200 500 Tm (Arch results) Tj ET",
    "singular text matrix": "BT /F1 10 Tf 0 0 0 0 200 500 Tm (Arch results) Tj ET",
    "box far off the page": f"BT /F1 10 Tf 1 0 0 1 {E11} {E11} Tm (Arch section) Tj ET",
    "box far off the other way": f"BT /F1 10 Tf 1 0 0 1 -{E11} -{E11} Tm (Arch section) Tj ET",
    "font of size 1e11": f"BT /F1 {E11} Tf 200 500 Td (Arch) Tj ET",
    "font of size 0": "BT /F1 0 Tf 200 500 Td (Arch results) Tj ET",
    "huge Tz": f"BT /F1 10 Tf {E11} Tz 200 500 Td (Arch results) Tj ET",
    "huge Ts": f"BT /F1 10 Tf {E11} Ts 200 500 Td (Arch results) Tj ET",
    "huge TL": f"BT /F1 10 Tf {E11} TL 200 500 Td (Arch) Tj T* (results) Tj (more) ' ET",
    # 1e30 x 1e30 is past the float range: infinite positions, and NaN
    # where an infinity meets a zero.
    "1e30 matrices, infinite and NaN products":
        f"q {E30} 0 0 {E30} 0 0 cm BT /F1 10 Tf {E30} {E30} {E30} {E30} 0 0 Tm (Arch) Tj ET Q",
    "1e30 text matrix": f"BT /F1 10 Tf {E30} 0 0 {E30} 200 500 Tm (Arch) Tj ET",
    # Past the float range (-3.4e39 once the size is applied): boxes of
    # NaN and infinite edges beside a display formula's search for its line.
    "largest float as a scale": f"BT /F1 10 Tf 1 0 0 -{E38} 200 500 Tm (Arch results) Tj ET",
    "1e30 transformation undone by the text matrix":
        f"q {E30} 0 0 {E30} 0 0 cm BT /F1 10 Tf 0.0000000001 0 0 0.0000000001 200 500 Tm (Arch) Tj ET Q",
}


# The paragraph itself drawn under a scale: every line and size of the
# page as large, its pitch and body size with them.
SCALED = {
    "the page drawn a million times too large": "1000000",
    "the page drawn 1e11 times too large": E11,
    "the page drawn at a millionth": "0.000001",
    "the page drawn at scale 0": "0",
}

KINDS = list(HOSTILE) + list(SCALED)

# Each layout sets the text its own way: overlay between the source lines,
# at sizes stepped down from half their pitch.
MODES = {
    "replace": '{"jobs": 2}',
    "overlay": '{"jobs": 2, "output_mode": "bilingual", "bilingual_layout": "overlay"}',
    "side-by-side": '{"jobs": 2, "output_mode": "bilingual", "bilingual_layout": "side-by-side"}',
    "alternating": '{"jobs": 2, "output_mode": "bilingual", "bilingual_layout": "alternating"}',
}


def hostile_pdf(kind: str) -> bytes:
    lines = "".join(f"BT /F1 10 Tf 72 {700 - 13 * i} Td ({text}) Tj ET\n" for i, text in enumerate(PARAGRAPH))
    if kind in SCALED:
        content = f"q {SCALED[kind]} 0 0 {SCALED[kind]} 0 0 cm\n{lines}Q\n"
    else:
        content = lines + HOSTILE[kind] + "\n"
    return build_pdf([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        stream("", content.encode()),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ])


# The child: limits its own address space, then saves. It prints "saved"
# when save returned, and the error's type and text when it raised.
CHILD = textwrap.dedent("""
    import resource, sys, warnings
    resource.setrlimit(resource.RLIMIT_AS, ({limit}, {limit}))
    warnings.simplefilter("ignore")
    import zentavolurmix as z
    print("started", flush=True)
    try:
        z.save(sys.argv[1], sys.argv[2], sys.argv[3])
    except BaseException as e:
        print(type(e).__name__, e, flush=True)
        sys.exit(1)
    print("saved", flush=True)
""")


def child_save(source, output, options=MODES["replace"]):
    return subprocess.Popen([sys.executable, "-c", CHILD.format(limit=ADDRESS_SPACE), str(source), str(output),
                             options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


@pytest.mark.parametrize("mode", list(MODES))
@pytest.mark.parametrize("kind", KINDS)
def test_hostile_geometry_saves_in_bounded_time_and_memory(kind, mode, tmp_path, llm_env):
    source = tmp_path / "hostile.pdf"
    source.write_bytes(hostile_pdf(kind))
    output = tmp_path / "out.pdf"
    child = child_save(source, output, MODES[mode])
    try:
        out, _ = child.communicate(timeout=SAVE_WITHIN)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        pytest.fail(f"save of {kind!r} in {mode} still ran after {SAVE_WITHIN} s")
    assert child.returncode == 0 and out.strip().endswith("saved"), out[-2000:]
    from pypdf import PdfReader
    assert len(PdfReader(output).pages) == (2 if mode == "alternating" else 1)
    assert llm_env.requests(), "the paragraph was sent for translation"


def test_ctrl_c_ends_a_save_of_a_tall_glyph(tmp_path, llm_env):
    """SIGINT to a child saving the fault report's file, once its
    translation is answered: the child ends within a second, by
    KeyboardInterrupt or because the save was done by then; before the cell
    spans were counted in 64 bits it spun in the run cover, deaf to it."""
    source = tmp_path / "tall.pdf"
    source.write_bytes(hostile_pdf("tall 2020"))
    child = child_save(source, tmp_path / "out.pdf")
    try:
        deadline = time.monotonic() + SAVE_WITHIN
        while not llm_env.requests() and child.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        assert llm_env.requests(), "the paragraph was sent for translation"
        time.sleep(0.2)  # the answer taken in; the rewrite under way or done
        child.send_signal(signal.SIGINT)
        sent = time.monotonic()
        try:
            out, _ = child.communicate(timeout=1.0)
        except subprocess.TimeoutExpired:
            pytest.fail("the save went on for a second after SIGINT")
        assert time.monotonic() - sent < 1.0
        last = out.strip().splitlines()[-1] if out.strip() else ""
        assert last == "saved" or last.startswith("KeyboardInterrupt"), out[-2000:]
    finally:
        if child.poll() is None:
            child.kill()
            child.communicate()
