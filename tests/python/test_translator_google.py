"""Google translators chosen through translate and save: every configuration
fault ends the call during selection, before extraction and before any
request, without quoting a secret. Each test names its kind word, so no test
leaves selection to the keyless probe."""

import json
import os
import subprocess
import sys

import pytest

import zentavolurmix as z
from pdf_fixtures import pages_pdf

SECRET = "sk-google-secret-4242"
NEEDS = ("translation failed: Google Translation v3 needs ZVK_GOOGLE_ACCESS_TOKEN or "
         "ZVK_GOOGLE_CREDENTIALS")
ID_RULE = "may hold only ASCII letters, digits, '-', '.', '_' and ':'"


@pytest.fixture
def simple_pdf(tmp_path):
    path = tmp_path / "simple.pdf"
    path.write_bytes(pages_pdf(["/MediaBox [0 0 300 400]"]))
    return str(path)


def key_file_text(project_id=None):
    key = {"type": "service_account", "client_email": "robot@example.com",
           "private_key": "-----BEGIN PRIVATE KEY-----\n" + SECRET + "\n-----END PRIVATE KEY-----\n",
           "token_uri": "http://127.0.0.1:9/token"}
    if project_id is not None:
        key["project_id"] = project_id
    return json.dumps(key)


def call(name, pdf, tmp_path):
    output = tmp_path / "out.pdf"
    with pytest.raises(RuntimeError) as info:
        if name == "translate":
            z.translate(pdf)
        else:
            z.save(pdf, str(output))
    assert not output.exists()
    return info.value


# (label, kind word, environment, expected message); "{dir}" in a value is the
# test's temporary directory.
CASES = [
    ("v2 without a key", "google-v2", {},
     "translation failed: ZVK_GOOGLE_API_KEY is not set; the Google API key is accepted only "
     "from that environment variable"),
    ("v2 with a blank key", "google", {"ZVK_GOOGLE_API_KEY": " \t"},
     "translation failed: Google Translation v2 requires ZVK_GOOGLE_API_KEY"),
    ("v3 with nothing", "google-v3", {"ZVK_GOOGLE_PROJECT": "p"}, NEEDS),
    ("v3 token, blank project", "google-v3",
     {"ZVK_GOOGLE_ACCESS_TOKEN": SECRET, "ZVK_GOOGLE_PROJECT": "  "},
     "translation failed: Google Translation v3 requires ZVK_GOOGLE_PROJECT"),
    ("v3 token with a line feed", "google-v3",
     {"ZVK_GOOGLE_ACCESS_TOKEN": SECRET + "\nX-Injected: 1", "ZVK_GOOGLE_PROJECT": "p"},
     "translation failed: ZVK_GOOGLE_ACCESS_TOKEN holds a control character (a line break?); "
     "it cannot be sent in a header"),
    ("v3 project holding a slash", "google-v3",
     {"ZVK_GOOGLE_ACCESS_TOKEN": SECRET, "ZVK_GOOGLE_PROJECT": "p/../q"},
     "translation failed: ZVK_GOOGLE_PROJECT " + ID_RULE),
    ("v3 location holding a query", "google-v3",
     {"ZVK_GOOGLE_ACCESS_TOKEN": SECRET, "ZVK_GOOGLE_PROJECT": "p",
      "ZVK_GOOGLE_LOCATION": "us?x=1"},
     "translation failed: ZVK_GOOGLE_LOCATION " + ID_RULE),
    ("v3 empty credentials file", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS": "{dir}/empty.json", "ZVK_GOOGLE_PROJECT": "p"}, NEEDS),
    ("v3 missing credentials file", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS": "{dir}/missing.json", "ZVK_GOOGLE_PROJECT": "p"},
     "translation failed: read ZVK_GOOGLE_CREDENTIALS: No such file or directory"),
    ("v3 credentials directory", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS": "{dir}", "ZVK_GOOGLE_PROJECT": "p"},
     "translation failed: read ZVK_GOOGLE_CREDENTIALS: not a regular file"),
    ("v3 blank JSON variable ignores the file", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS_JSON": "", "ZVK_GOOGLE_CREDENTIALS": "{dir}/key.json"}, NEEDS),
    ("v3 key file not JSON", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS_JSON": "{\"private_key\": \"" + SECRET},
     "translation failed: service account JSON: "),
    ("v3 key without a project", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS": "{dir}/key.json", "ZVK_GOOGLE_PROJECT": " "},
     "translation failed: Google Translation v3 requires a project id"),
    ("v3 key file project holding a slash", "google-v3",
     {"ZVK_GOOGLE_CREDENTIALS": "{dir}/slash.json"},
     "translation failed: the service account's project_id " + ID_RULE),
]


@pytest.mark.parametrize("name", ["translate", "save"])
@pytest.mark.parametrize("label, kind, env, message", CASES, ids=[c[0] for c in CASES])
def test_configuration_faults_end_the_call(tmp_path, simple_pdf, llm_env, monkeypatch, name,
                                           label, kind, env, message):
    (tmp_path / "empty.json").write_text("")
    (tmp_path / "key.json").write_text(key_file_text())
    (tmp_path / "slash.json").write_text(key_file_text("a/b"))
    monkeypatch.setenv("ZVK_TRANSLATOR", kind)
    for key, value in env.items():
        monkeypatch.setenv(key, value.replace("{dir}", str(tmp_path)))
    error = call(name, simple_pdf, tmp_path)
    assert str(error).startswith(message)
    if not message.endswith(": "):
        assert error.args == (message,)
    assert SECRET not in str(error)
    assert "Injected" not in str(error)
    assert llm_env.requests() == []


@pytest.mark.parametrize("kind, env", [
    ("google-v2", {"ZVK_GOOGLE_API_KEY": SECRET}),
    ("google-v3", {"ZVK_GOOGLE_ACCESS_TOKEN": SECRET, "ZVK_GOOGLE_PROJECT": "p-1",
                   "ZVK_GOOGLE_LOCATION": " "}),
    ("google-v3", {"ZVK_GOOGLE_CREDENTIALS": "{dir}/key.json", "ZVK_GOOGLE_PROJECT": "p"}),
])
def test_configured_google_translator_passes_selection(tmp_path, simple_pdf, llm_env,
                                                       monkeypatch, kind, env):
    (tmp_path / "key.json").write_text(key_file_text())
    monkeypatch.setenv("ZVK_TRANSLATOR", kind)
    for key, value in env.items():
        monkeypatch.setenv(key, value.replace("{dir}", str(tmp_path)))
    # Its base URL points at the stand-in: were anything sent, it would show.
    monkeypatch.setenv("ZVK_GOOGLE_BASE_URL", f"http://127.0.0.1:{llm_env.port}")
    result = json.loads(z.translate(simple_pdf))
    assert result["translator"]["backend"] == kind
    assert result["translations"] == []
    assert llm_env.requests() == []


def test_writerless_fifo_credentials_fail_at_once(tmp_path, simple_pdf):
    """A FIFO that nobody writes blocks a plain open forever: run the call in a
    child process, so a relapse fails by the time limit instead of hanging."""
    fifo = tmp_path / "key.fifo"
    os.mkfifo(fifo)
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZVK_")}
    env.update({"ZVK_TRANSLATOR": "google-v3", "ZVK_GOOGLE_CREDENTIALS": str(fifo),
                "ZVK_GOOGLE_PROJECT": "p", "PYTHONPATH": os.pathsep.join(sys.path)})
    script = ("import zentavolurmix as z, sys\n"
              "try:\n    z.translate(sys.argv[1])\n"
              "except RuntimeError as e:\n    print(e.args[0])\n")
    done = subprocess.run([sys.executable, "-c", script, simple_pdf], env=env,
                          capture_output=True, text=True, timeout=30)
    assert done.stdout.strip() == "translation failed: read ZVK_GOOGLE_CREDENTIALS: not a regular file"
    assert done.stderr == ""
