"""Ctrl-C during save: the call raises KeyboardInterrupt within moments at
every stage -- the translation, a font subsetting child, the rewrite of the
pages, the writing of the file -- and leaves an existing output as it was,
with no temporary file beside it and no child or child directory behind.

The signal is sent to the main thread by a watcher thread at a moment it can
see from outside: a request reaching the stand-in service, a font child
started (a python3 first on the search path that records itself), every
font child ended (their private directories gone), the writer's temporary
file appearing beside the output."""

import os
import random
import signal
import sys
import textwrap
import threading
import time

import pytest

import zentavolurmix as z

PAGES = 60
# The longest a call may take to raise once the signal is sent: the calling
# thread looks for signals every 50 ms, the work polls between pages.
RAISE_WITHIN = 1.5

WORDS = ("the calcium wave spreads through astrocytes and neurons while the membrane potential "
         "changes slowly across the coupled cells of the tissue under study in each sample we "
         "measured signal strength with a fluorescent dye and found that propagation speed "
         "depends on gap junctions between neighbouring cells").split()


@pytest.fixture(scope="module")
def long_document(tmp_path_factory):
    """Pages of plain English paragraphs, tagged: a structure element for
    every word, as some taggers write. The pages give the rewrite its work;
    the tens of thousands of small objects give the writer its own, so that
    the writing lasts long enough to be caught."""
    from reportlab.pdfgen import canvas
    from pypdf import PdfWriter
    from pypdf.generic import ArrayObject, DictionaryObject, NameObject, NumberObject
    directory = tmp_path_factory.mktemp("document")
    plain = directory / "plain.pdf"
    rng = random.Random(7)
    c = canvas.Canvas(str(plain), pagesize=(612, 792), invariant=1)
    words = 0
    for page in range(PAGES):
        c.setFont("Helvetica-Bold", 14)
        c.drawString(72, 720, f"Section {page + 1}: Observations of the wave")
        c.setFont("Helvetica", 10)
        y = 690
        while y > 140:
            paragraph = " ".join(rng.choice(WORDS) for _ in range(rng.randint(40, 70))).capitalize() + "."
            for line in textwrap.wrap(paragraph, 90):
                c.drawString(72, y, line)
                words += len(line.split())
                y -= 13
            y -= 13
        c.showPage()
    c.save()
    writer = PdfWriter(clone_from=plain)
    tree = DictionaryObject({NameObject("/Type"): NameObject("/StructTreeRoot")})
    tree_ref = writer._add_object(tree)
    kids = ArrayObject()
    for n in range(words):
        kids.append(writer._add_object(DictionaryObject({
            NameObject("/Type"): NameObject("/StructElem"), NameObject("/S"): NameObject("/Span"),
            NameObject("/P"): tree_ref, NameObject("/K"): NumberObject(n)})))
    tree[NameObject("/K")] = kids
    writer._root_object[NameObject("/StructTreeRoot")] = tree_ref
    path = directory / "long.pdf"
    writer.write(path)
    return path


@pytest.fixture
def sigint_raises():
    """SIGINT raises KeyboardInterrupt in the main thread during the test,
    whatever the test runner set up."""
    if threading.current_thread() is not threading.main_thread():
        pytest.skip("signals reach only the main thread")
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


# The document's text is sans-serif (Helvetica and its bold): its fonts come
# from these collections, subset in a fontTools child.
SYSTEM_CFF_FONTS = ["/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"]


@pytest.fixture
def child_tmp(tmp_path, monkeypatch):
    """TMPDIR of the font children's private directories, to look into; the
    test needs the system's CFF fonts, which are subset in a child."""
    if not all(os.path.exists(path) for path in SYSTEM_CFF_FONTS):
        pytest.skip("Noto Sans CJK absent (install fonts-noto-cjk)")
    directory = tmp_path / "child-tmp"
    directory.mkdir()
    monkeypatch.setenv("TMPDIR", str(directory))
    return directory


def child_dirs(directory):
    return [entry for entry in os.listdir(directory) if entry.startswith("zvk-cff-")]


def fake_python(tmp_path, monkeypatch, body):
    """A python3 first on the search path: `body` is the shell script that
    runs as the font subsetting child."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    stub = bin_dir / "python3"
    stub.write_text("#!/bin/sh\n" + body)
    stub.chmod(0o755)
    monkeypatch.setenv("PATH", f"{bin_dir}{os.pathsep}{os.environ['PATH']}")
    # The fonts are cut in process where the library is built in; the child
    # is what these tests interrupt.
    monkeypatch.setenv("ZVK_CFF_SUBSETTER", "fonttools")


def save_interrupted(source, output, ready):
    """save() while a watcher thread sends SIGINT to the main thread once
    `ready()` holds. Returns the seconds from the signal to the
    KeyboardInterrupt, or fails the test when there was none."""
    stop = threading.Event()
    sent = []

    def watch():
        while not stop.is_set():
            if ready():
                sent.append(time.monotonic())
                signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)
                return
            time.sleep(0.002)

    watcher = threading.Thread(target=watch, daemon=True)
    watcher.start()
    raised_at = None
    try:
        try:
            z.save(str(source), str(output), '{"jobs": 4}')
        finally:
            stop.set()
            watcher.join()
    except KeyboardInterrupt:
        raised_at = time.monotonic()
    assert sent, "the moment never came: save ended first"
    assert raised_at is not None, "save went on to the end after the signal"
    return raised_at - sent[0]


def old_output(tmp_path):
    output = tmp_path / "out" / "translated.pdf"
    output.parent.mkdir()
    old = b"%PDF-1.4\n% the output of an earlier run\n" + os.urandom(4096)
    output.write_bytes(old)
    return output, old


def assert_left_as_it_was(output, old):
    assert output.read_bytes() == old, "the old output was replaced"
    assert os.listdir(output.parent) == [output.name], "a temporary file was left beside the output"


def test_interrupt_while_requests_wait(long_document, tmp_path, llm_env, sigint_raises):
    llm_env.command({"latency": 20})
    output, old = old_output(tmp_path)
    seconds = save_interrupted(long_document, output, lambda: bool(llm_env.requests()))
    assert seconds < RAISE_WITHIN
    assert_left_as_it_was(output, old)


def test_interrupt_kills_a_hanging_font_child(long_document, tmp_path, llm_env, sigint_raises, child_tmp,
                                              monkeypatch):
    pid_file = tmp_path / "child.pid"
    fake_python(tmp_path, monkeypatch, f"echo $$ > '{pid_file}.tmp'; mv '{pid_file}.tmp' '{pid_file}'\n"
                                       "exec sleep 600\n")
    output, old = old_output(tmp_path)
    seconds = save_interrupted(long_document, output, pid_file.exists)
    assert seconds < RAISE_WITHIN
    assert_left_as_it_was(output, old)
    with pytest.raises(ProcessLookupError):
        os.kill(int(pid_file.read_text()), 0)
    assert child_dirs(child_tmp) == []


def fonts_done(marks, directory):
    """Every font child started so far has ended and its directory is gone."""
    return lambda: bool(os.listdir(marks)) and not child_dirs(directory)


def temp_file_beside(output):
    return lambda: any(name != output.name for name in os.listdir(output.parent))


@pytest.mark.parametrize("moment", ["fonts loaded", "writing"])
def test_interrupt_in_the_rewrite(long_document, tmp_path, llm_env, sigint_raises, child_tmp, monkeypatch,
                                  moment):
    """The real fontTools child, wrapped so that its start is seen."""
    marks = tmp_path / "marks"
    marks.mkdir()
    fake_python(tmp_path, monkeypatch, f"touch '{marks}'/$$\nexec '{sys.executable}' \"$@\"\n")
    output, old = old_output(tmp_path)
    ready = fonts_done(marks, child_tmp) if moment == "fonts loaded" else temp_file_beside(output)
    seconds = save_interrupted(long_document, output, ready)
    assert seconds < RAISE_WITHIN
    assert_left_as_it_was(output, old)
    assert os.listdir(marks), "the fonts were subset in a child"
    assert child_dirs(child_tmp) == []
