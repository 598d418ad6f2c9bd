"""docs/options.md is the users' reference: it must hold every key and alias
of the option table the parsers read (src/api/option_keys.h), every
environment variable the sources read, every keep reason of
src/base/keep_reasons.h with whether the coverage warning counts it, the
messages it quotes exactly as the module gives them, and its examples of a
warning and of a checkpoint line in the module's own form. The first three read
the sources, so a key, variable or reason added to the code and not to the
document fails here, and so does one the document names that the code no
longer has."""

import json
import re
from pathlib import Path

import pytest

import zentavolurmix as z

ROOT = Path(__file__).resolve().parents[2]
SRC = ROOT / "src"
DOC = ROOT / "docs" / "options.md"

OPTION_ROW = re.compile(r'\{OptionKey::(\w+),\s*"([^"]*)",\s*"([^"]*)",\s*"([^"]*)"\}')
KEEP_ROW = re.compile(r'\{KeepReason::(\w+),\s*"([^"]+)",\s*(true|false),\s*"(\w+)"\}')
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A name followed by "*" is a family of names in prose, not a variable.
ZVK_NAME = re.compile(r"\b(ZVK_[A-Z0-9_]+)(\*?)")
GETENV = re.compile(r'\bgetenv\(\s*"([^"]+)"\s*\)')
CODE_CELL = re.compile(r"`([^`]+)`")


def enumerators(header: str, enum: str) -> list:
    """The members of `enum class {enum}` before Count, so that a row the
    pattern fails to read is a failure, never a row quietly skipped."""
    body = re.search(r"enum class " + enum + r"\b[^{]*\{(.*?)\bCount\b", header, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return [name.strip() for name in body.split(",") if name.strip()]


def option_table():
    header = (SRC / "api" / "option_keys.h").read_text(encoding="utf-8")
    rows = OPTION_ROW.findall(header)
    assert [r[0] for r in rows] == enumerators(header, "OptionKey"), "a row of kOptionKeys was not read"
    return [(key, alias, call) for _, key, alias, call in rows]


def keep_table():
    header = (SRC / "base" / "keep_reasons.h").read_text(encoding="utf-8")
    rows = KEEP_ROW.findall(header)
    assert [r[0] for r in rows] == enumerators(header, "KeepReason"), "a row of kKeepReasons was not read"
    return [(word, not_prose == "true", stage) for _, word, not_prose, stage in rows]


def environment_variables():
    """Every ZVK_ name in a string literal of the sources, and every name
    given to getenv as a literal."""
    names = set()
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".inc"}:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for literal in STRING_LITERAL.findall(text):
            names.update(name for name, star in ZVK_NAME.findall(literal) if not star)
        names.update(GETENV.findall(text))
    return names


def sections():
    """The document's "## " sections by heading (each with its "###" parts)."""
    parts = re.split(r"^## +(.+)$", DOC.read_text(encoding="utf-8"), flags=re.M)
    return dict(zip(parts[1::2], parts[2::2]))


def table_rows(*texts):
    """The body rows of the tables in `texts`, keyed by the single code word
    of their first cell."""
    rows = {}
    for text in texts:
        for line in text.splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not line.startswith("|") or len(cells) < 2:
                continue
            word = re.fullmatch(r"`([^`]+)`", cells[0])
            if word:
                rows.setdefault(word.group(1), cells)
    return rows


def section(title_word):
    found = [text for title, text in sections().items() if title_word in title.lower()]
    assert found, f"docs/options.md has no section on {title_word}"
    return found


def test_every_option_key_and_alias_is_documented():
    rows = table_rows(*section("options"))
    table = option_table()
    missing = [key for key, _, _ in table if key not in rows]
    assert not missing, f"docs/options.md lists no row for the option keys {missing}"
    for key, alias, call in table:
        documented = CODE_CELL.findall(rows[key][1])
        assert documented == ([alias] if alias else []), (
            f"the alias of `{key}` ({call}) is {alias or 'none'} in the code, {documented or 'none'} in docs/options.md")
    unknown = sorted(set(rows) - {key for key, _, _ in table})
    assert not unknown, f"docs/options.md documents option keys the code does not read: {unknown}"


def test_every_environment_variable_is_documented():
    rows = table_rows(*section("environment"))
    names = environment_variables()
    # The pattern must see the variables the translator and the run read.
    assert {"ZVK_TRANSLATOR", "ZVK_TRANSLATE_JOBS", "ZVK_LLM_API_KEY", "ZVK_STAGE_TIMES"} <= names
    missing = sorted(names - set(rows))
    assert not missing, f"docs/options.md does not list the environment variables {missing}"
    unknown = sorted(set(rows) - names)
    assert not unknown, f"docs/options.md lists environment variables the code does not read: {unknown}"


def test_every_keep_reason_is_documented_with_its_count():
    rows = table_rows(*section("keep reasons"))
    table = keep_table()
    missing = [word for word, _, _ in table if word not in rows]
    assert not missing, f"docs/options.md does not explain the keep reasons {missing}"
    for word, not_prose, stage in table:
        counted, set_by = rows[word][1], rows[word][2]
        assert counted == ("no" if not_prose else "yes"), (
            f"`{word}`: the coverage warning {'does not count' if not_prose else 'counts'} it, the document says "
            f"{counted!r}")
        assert set_by == stage, f"`{word}` is set by {stage}, the document says {set_by}"
    unknown = sorted(set(rows) - {word for word, _, _ in table})
    assert not unknown, f"docs/options.md explains keep reasons the code does not have: {unknown}"


# The text of the PDF matters not: every row fails before a request is sent.
@pytest.fixture
def one_line_pdf(tmp_path):
    from reportlab.pdfgen import canvas
    path = tmp_path / "one-line.pdf"
    c = canvas.Canvas(str(path))
    c.drawString(72, 720, "A paragraph of English prose for the translator.")
    c.save()
    return str(path)


# (name, options_json, environment: None removes a variable, the message).
MESSAGES = [
    ("not JSON", "{", {}, "invalid options: EOF while parsing an object at line 1 column 1"),
    ("jobs 0", '{"jobs": 0}', {}, "invalid options: jobs must be at least 1"),
    ("translate_jobs text 0", '{"translate_jobs": "0"}', {}, "invalid options: jobs must be at least 1"),
    ("unknown mode word", '{"output_mode": "Foo_Bar"}', {},
     "invalid options: unknown output mode `foo-bar`; use replace, side-by-side, alternating, or overlay"),
    ("unknown layout word", '{"mode": "bilingual", "layout": "up down"}', {},
     "invalid options: unknown bilingual layout `up down`; use side-by-side, alternating, or overlay"),
    ("batch_size 0", '{"batch_size": 0}', {}, "invalid options: batch_size must be at least 1"),
    ("ZVK_TRANSLATE_JOBS not a number", "", {"ZVK_TRANSLATE_JOBS": "abc"},
     "invalid options: ZVK_TRANSLATE_JOBS must be a positive integer, got `abc`"),
    ("unknown translator", '{"translator": "Foo"}', {},
     "translation failed: unknown translator `foo`; expected tervox, openai, google-v2, google-v3, or "
     "google-unofficial"),
    ("LLM without a key", '{"translator": "tervox"}', {"ZVK_LLM_API_KEY": None},
     "translation failed: ZVK_LLM_API_KEY is not set; the API key is accepted only from that environment variable"),
    ("LLM key blank", '{"translator": "tervox"}', {"ZVK_LLM_API_KEY": "  "},
     "translation failed: ZVK_LLM_API_KEY is empty"),
    ("LLM key with a line break", '{"translator": "tervox"}', {"ZVK_LLM_API_KEY": "sk-a\nb"},
     "translation failed: ZVK_LLM_API_KEY holds a control character (a line break?); it cannot be sent in a header"),
    ("Google v2 without a key", '{"translator": "google-v2"}', {},
     "translation failed: ZVK_GOOGLE_API_KEY is not set; the Google API key is accepted only from that environment "
     "variable"),
    ("Google v3 without credentials", '{"translator": "google-v3"}', {},
     "translation failed: Google Translation v3 needs ZVK_GOOGLE_ACCESS_TOKEN or ZVK_GOOGLE_CREDENTIALS"),
    ("Google v3 token without a project", '{"translator": "google-v3"}', {"ZVK_GOOGLE_ACCESS_TOKEN": "ya29.x"},
     "translation failed: Google Translation v3 requires ZVK_GOOGLE_PROJECT"),
]


@pytest.mark.parametrize("options, environment, message", [row[1:] for row in MESSAGES],
                         ids=[row[0] for row in MESSAGES])
def test_quoted_messages_are_the_modules(monkeypatch, one_line_pdf, options, environment, message):
    for name, value in environment.items():
        if value is None:
            monkeypatch.delenv(name, raising=False)
        else:
            monkeypatch.setenv(name, value)
    with pytest.raises(RuntimeError) as failure:
        z.translate(one_line_pdf, options)
    assert str(failure.value) == message
    assert message in DOC.read_text(encoding="utf-8"), "docs/options.md does not quote the message as it is"


def test_quoted_api_key_warning_is_the_modules(llm_env, one_line_pdf):
    warnings = json.loads(z.translate(one_line_pdf, '{"api_key": "sk-x"}'))["warnings"]
    assert len(warnings) == 1
    assert warnings[0] in DOC.read_text(encoding="utf-8")


def word_form(text):
    """A warning's words: its numbers and the quoted beginnings of
    paragraphs, which depend on the document, made alike."""
    return re.sub(r'"[^"]*\.\.\."', '"…"', re.sub(r"\d+", "N", text))


def test_warning_example_has_the_modules_form(llm_env, tmp_path):
    from reportlab.pdfgen import canvas
    source = tmp_path / "two-paragraphs.pdf"
    c = canvas.Canvas(str(source))
    c.drawString(72, 720, "The first paragraph is translated as usual by the stand-in service here.")
    c.drawString(72, 680, "The second paragraph comes back in English every time it is asked for.")
    c.save()
    llm_env.command({"keep_english": "The second paragraph"})
    with pytest.warns(UserWarning) as caught:
        z.save(str(source), str(tmp_path / "out.pdf"), "")
    [warning] = [str(w.message) for w in caught]
    example = re.search(r"^Example[^\n]*:\n\n```\n(.+?)\n```", DOC.read_text(encoding="utf-8"), re.M | re.S).group(1)
    assert word_form(warning) == word_form(example)


def line_form(line):
    """A JSON line with its values made alike: its keys, their order and its
    spacing are what is left."""
    return re.sub(r':(?:"(?:[^"\\]|\\.)*"|[-0-9.e]+)', ":V", line.strip())


def test_checkpoint_line_example_has_the_modules_form(llm_env, monkeypatch, one_line_pdf, tmp_path):
    checkpoint = tmp_path / "answers.jsonl"
    monkeypatch.setenv("ZVK_TRANSLATE_CHECKPOINT", str(checkpoint))
    z.translate(one_line_pdf, "")
    [line] = checkpoint.read_text(encoding="utf-8").splitlines()
    example = re.search(r"^## Checkpoint file\n.*?```\n(.+?)\n```", DOC.read_text(encoding="utf-8"), re.M | re.S)
    assert line_form(line) == line_form(example.group(1))
