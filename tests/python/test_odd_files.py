"""save and translate given files that are not plain files: an output that is
a FIFO, a device, a socket or a directory is refused before any request and
left as it was; a symbolic link is followed, its target replaced and the link
kept; a checkpoint that is a FIFO is neither read nor written, and the call
does not wait for it."""

import json
import os
import socket
import stat
import subprocess
import sys
import textwrap

import pytest

import zentavolurmix as z
from pdf_fixtures import build_pdf, stream

HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
SENTENCE = "The quick brown fox jumps over the lazy dog near the river bank, and every reader sees it."
NOT_REGULAR = "failed to open PDF: IO error (output is not a regular file: "


def one_paragraph():
    body = "".join(f"BT /F1 11 Tf 72 {700 - 14 * i} Td ({SENTENCE}) Tj ET\n" for i in range(3))
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                      HELVETICA, stream("", body.encode("latin-1")),
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      "/Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>"])


@pytest.fixture
def paper(tmp_path):
    path = tmp_path / "in.pdf"
    path.write_bytes(one_paragraph())
    return path


def node(path):
    """What identifies the file at `path` itself (links not followed)."""
    info = os.lstat(path)
    return info.st_ino, info.st_mode, info.st_rdev


def make_fifo(path):
    os.mkfifo(path)


def make_socket(path):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.bind(str(path))
    return sock


def make_device(path):
    """A character device of our own with the null device's numbers: refusing
    it is shown without going near /dev."""
    try:
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    except PermissionError:
        pytest.skip("this process may not make device nodes")


def make_directory(path):
    path.mkdir()


def make_fifo_behind_link(path):
    os.mkfifo(path.parent / "real-fifo")
    path.symlink_to("real-fifo")


def make_loop(path):
    path.symlink_to("loop-b")
    (path.parent / "loop-b").symlink_to(path.name)


OUTPUTS = [
    ("fifo", make_fifo, NOT_REGULAR + "a FIFO)"),
    ("socket", make_socket, NOT_REGULAR + "a socket)"),
    ("device", make_device, NOT_REGULAR + "a character device)"),
    ("link to a fifo", make_fifo_behind_link, NOT_REGULAR + "a FIFO)"),
    ("directory", make_directory, "failed to open PDF: Is a directory (os error 21)"),
    ("link loop", make_loop, "failed to open PDF: Too many levels of symbolic links (os error 40)"),
]


@pytest.mark.parametrize("make, message", [o[1:] for o in OUTPUTS], ids=[o[0] for o in OUTPUTS])
def test_an_output_that_is_no_regular_file_fails_before_any_request(tmp_path, paper, llm_env, make, message):
    out_dir = tmp_path / "out"
    out_dir.mkdir()
    output = out_dir / "out.pdf"
    keep = make(output)
    names = sorted(os.listdir(out_dir))
    was = node(output)
    with pytest.raises(RuntimeError) as info:
        z.save(str(paper), str(output))
    assert str(info.value) == message
    assert llm_env.requests() == [], "nothing was translated for an output that cannot be written"
    assert node(output) == was, "the output is what it was"
    assert sorted(os.listdir(out_dir)) == names, "nothing is left beside it"
    if keep is not None:
        keep.close()


def test_dev_null_as_output_is_refused_and_kept(tmp_path, paper, llm_env):
    # Replacing /dev/null would harm the whole machine: the same refusal is
    # first seen on a FIFO of our own, and only then is /dev/null tried.
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    with pytest.raises(RuntimeError, match="not a regular file"):
        z.save(str(paper), str(fifo))
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    was = node("/dev/null")
    with pytest.raises(RuntimeError) as info:
        z.save(str(paper), "/dev/null")
    assert str(info.value) == NOT_REGULAR + "a character device)"
    assert node("/dev/null") == was
    assert stat.S_ISCHR(os.lstat("/dev/null").st_mode)
    assert llm_env.requests() == []


@pytest.mark.parametrize("link_target, target", [("real.pdf", "out/real.pdf"),
                                                 ("../elsewhere/real.pdf", "elsewhere/real.pdf"),
                                                 ("../elsewhere/new.pdf", "elsewhere/new.pdf")],
                         ids=["beside the link", "in another directory", "dangling"])
def test_a_link_as_output_is_kept_and_its_target_replaced(tmp_path, paper, llm_env, link_target, target):
    (tmp_path / "out").mkdir()
    (tmp_path / "elsewhere").mkdir()
    target = tmp_path / target
    existed = not target.name.startswith("new")
    if existed:
        target.write_bytes(b"%PDF-1.4\nthe earlier file\n")
        target.chmod(0o640)
    link = tmp_path / "out" / "out.pdf"
    link.symlink_to(link_target)
    assert z.save(str(paper), str(link)) is None
    assert link.is_symlink() and os.readlink(link) == link_target
    data = target.read_bytes()
    assert data.startswith(b"%PDF-") and b"the earlier file" not in data
    assert subprocess.run(["qpdf", "--check", str(target)], capture_output=True).returncode == 0
    if existed:
        assert target.stat().st_mode & 0o777 == 0o640
    left = sorted(p.name for d in ("out", "elsewhere") for p in (tmp_path / d).iterdir())
    assert left == sorted(["out.pdf", target.name]), "no temporary file is left"


# The checkpoint call in a child process, so that a call that hangs on the
# FIFO is ended by the test's time limit rather than hanging the suite.
CHILD = textwrap.dedent("""
    import json, sys
    import zentavolurmix as z
    result = json.loads(z.translate(sys.argv[1], sys.argv[2]))
    print(json.dumps({"translated": [t["translated"] for t in result["translations"]]}))
""")


def test_a_fifo_as_checkpoint_is_neither_read_nor_written(tmp_path, paper, llm_env):
    checkpoint = tmp_path / "checkpoint"
    os.mkfifo(checkpoint)
    # A reader of our own: a line written into the FIFO would show, and a
    # call that opens it for reading waits for a writer that never comes.
    reader = os.open(checkpoint, os.O_RDONLY | os.O_NONBLOCK)
    was = node(checkpoint)
    env = dict(os.environ, ZVK_TRANSLATE_CHECKPOINT=str(checkpoint))
    try:
        # Two jobs: the pool appends each finished batch to the checkpoint.
        child = subprocess.run([sys.executable, "-c", CHILD, str(paper), json.dumps({"jobs": 2})],
                               env=env, capture_output=True, text=True, timeout=60)
    except subprocess.TimeoutExpired:
        pytest.fail("translate waited on the checkpoint FIFO")
    finally:
        try:
            leaked = os.read(reader, 1 << 16)
        except BlockingIOError:
            leaked = b""
        os.close(reader)
    assert child.returncode == 0, child.stderr[-2000:]
    assert json.loads(child.stdout)["translated"], "the paragraph was translated"
    assert llm_env.requests(), "the answers came from the service"
    assert leaked == b"", "no line went into the FIFO"
    assert node(checkpoint) == was


# A link planted in a shared sticky directory (/tmp) by another user is not
# followed, as the kernel's fs.protected_symlinks would not follow it: a run
# as root must not replace a root-owned file that the link points at. The
# caller's own links there, and links in a directory that is not shared,
# are followed as ever. Handing a link to another user takes root.
OTHER_UID = 65534
PLANTED = [
    # (directory mode, link given to another user, refused)
    pytest.param(0o1777, True, True, id="another user's link in a sticky shared directory"),
    pytest.param(0o1777, False, False, id="the caller's own link there"),
    pytest.param(0o755, True, False, id="another user's link in an ordinary directory"),
]


@pytest.mark.parametrize("mode, given_away, refused", PLANTED)
def test_a_link_planted_in_a_sticky_directory_is_not_followed(tmp_path, paper, llm_env, mode, given_away,
                                                              refused):
    if os.geteuid() != 0:
        pytest.skip("handing a link to another user takes root")
    shared = tmp_path / "shared"
    shared.mkdir()
    shared.chmod(mode)
    secret = tmp_path / "secret.pdf"
    secret.write_bytes(b"%PDF-1.4\nroot's own file\n")
    secret.chmod(0o600)
    link = shared / "out.pdf"
    link.symlink_to(secret)
    if given_away:
        os.lchown(link, OTHER_UID, OTHER_UID)
    if refused:
        with pytest.raises(RuntimeError) as info:
            z.save(str(paper), str(link))
        assert str(info.value) == (
            f"failed to open PDF: cannot write the output '{link}': the symbolic link '{link}' lies in a sticky "
            "world-writable directory and belongs to neither this user nor the directory's owner, so it is "
            "not followed (Permission denied (os error 13))")
        assert secret.read_bytes() == b"%PDF-1.4\nroot's own file\n", "the target is unchanged"
        assert llm_env.requests() == [], "refused before anything was translated"
    else:
        assert z.save(str(paper), str(link)) is None
        assert secret.read_bytes().startswith(b"%PDF-") and b"root's own file" not in secret.read_bytes()
    assert link.is_symlink() and os.readlink(link) == str(secret)
    assert sorted(os.listdir(shared)) == ["out.pdf"] and sorted(os.listdir(tmp_path)) == \
        ["in.pdf", "secret.pdf", "shared"], "no temporary file is left"


# A checkpoint that cannot be written costs the next run its answers, not
# this one its file: the save goes on and warns once, however many batches
# tried to append.
SAVE_CHILD = textwrap.dedent("""
    import json, sys, warnings
    import zentavolurmix as z
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        z.save(sys.argv[1], sys.argv[2], sys.argv[3])
    print(json.dumps([str(w.message) for w in caught]))
""")


def several_paragraphs():
    words = ["The quick brown fox jumps over the lazy dog near the river bank, and every reader sees it.",
             "A second paragraph tells of the weather on the hill, where rain fell for most of the week.",
             "The third paragraph counts the boats that came into the harbour before the storm began."]
    body = "".join(f"BT /F1 11 Tf 72 {700 - 90 * p - 14 * i} Td ({text}) Tj ET\n"
                   for p, text in enumerate(words) for i in range(3))
    return build_pdf(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
                      HELVETICA, stream("", body.encode("latin-1")),
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                      "/Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>"])


def directory_checkpoint(directory):
    (directory / "cp.jsonl").mkdir()
    return directory / "cp.jsonl"


def missing_folder_checkpoint(directory):
    return directory / "missing-folder" / "cp.jsonl"


def read_only_checkpoint(directory):
    (directory / "cp.jsonl").write_bytes(b"")
    (directory / "cp.jsonl").chmod(0o444)
    return directory / "cp.jsonl"


UNWRITABLE_CHECKPOINTS = [
    pytest.param(directory_checkpoint, "not a regular file: a directory", id="a directory"),
    pytest.param(missing_folder_checkpoint, "No such file or directory (os error 2)", id="a missing folder"),
    pytest.param(read_only_checkpoint, "Permission denied (os error 13)", id="read-only"),
]


@pytest.mark.parametrize("make, reason", UNWRITABLE_CHECKPOINTS)
def test_an_unwritable_checkpoint_warns_once_and_the_save_goes_on(tmp_path, llm_env, make, reason):
    # In a child without the privileges that override file modes, so that a
    # read-only file refuses root too.
    from test_save_files import drop_dac_capabilities
    source = tmp_path / "in.pdf"
    source.write_bytes(several_paragraphs())
    checkpoint = make(tmp_path)
    probe = subprocess.run([sys.executable, "-c", f"open({str(checkpoint)!r}, 'a')"], capture_output=True,
                           preexec_fn=drop_dac_capabilities)
    if probe.returncode == 0:
        pytest.skip("file modes do not bind this process")
    output = tmp_path / "out.pdf"
    env = dict(os.environ, ZVK_TRANSLATE_CHECKPOINT=str(checkpoint))
    # Each paragraph is a batch of its own: several appends fail, one warning.
    child = subprocess.run([sys.executable, "-c", SAVE_CHILD, str(source), str(output), '{"batch_size": 1}'],
                           env=env, capture_output=True, text=True, timeout=120,
                           preexec_fn=drop_dac_capabilities)
    assert child.returncode == 0, child.stderr[-2000:]
    messages = json.loads(child.stdout)
    expected = (f"the checkpoint file '{checkpoint}' cannot be written ({reason}): "
                "the answers of this run are not kept for the next")
    assert [m for m in messages if "checkpoint" in m] == [expected], messages
    assert len(llm_env.requests()) >= 3, "every paragraph was asked for"
    assert output.read_bytes().startswith(b"%PDF-"), "the save wrote its file"
    assert subprocess.run(["qpdf", "--check", str(output)], capture_output=True).returncode == 0
