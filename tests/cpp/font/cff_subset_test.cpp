/*
 * Tests the external CFF subsetter. Pure helpers are checked first: code point filtering, hex
 * formatting, parsing of the child's JSON answer and the time limit. Then a stub python3, first on
 * PATH, runs in place of the real child. It records its working directory, arguments and
 * environment, or writes answer files, so the tests can check several things: the private
 * directory under TMPDIR goes away after every ending, an interrupt kills and reaps the child, and
 * output names carry the pid and a sequence number. The NotoCff cases run the real fontTools only
 * when both the font and fontTools are installed.
 */
#include "font/cff_subset.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "base/interrupt.h"
#include "font/subset_check.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace zvk::font {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotoSans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TEST(CffSubset, CodePointText) {
    // The filter drops 0 and everything above 0xFFFF. It keeps order, duplicates and control
    // characters such as 0x7.
    const std::vector<std::uint32_t> request = {0, 0x20, 0x4E2D, 0xFFFF, 0x10000, 0x1F600, 0x7, 0x4E2D};
    EXPECT_EQ(filter_subset_code_points(request), (std::vector<std::uint32_t>{0x20, 0x4E2D, 0xFFFF, 0x7, 0x4E2D}));
    // Upper-case hex with no padding; 0x10FFFF is formatted even though the filter would drop it.
    const std::vector<std::uint32_t> hex_in = {0x20, 0x4E2D, 0x6587, 0xABCD, 0x7, 0x10FFFF};
    EXPECT_EQ(format_code_points_hex(hex_in),
              (std::vector<std::string>{"20", "4E2D", "6587", "ABCD", "7", "10FFFF"}));
}

struct AnswerCase {
    const char* name;
    const char* json;
    std::optional<std::map<std::uint32_t, SubsetGlyph>> glyphs;
    std::uint16_t units_per_em = 0;
};

TEST(CffSubset, ReadsTheChildsAnswer) {
    using Map = std::map<std::uint32_t, SubsetGlyph>;
    // In "low bits are taken", 65537 becomes 1 and 65538 becomes 2, the low 16 bits. An upem of 0
    // is read as 1, and a later entry for the same code point replaces the earlier one.
    const std::vector<AnswerCase> cases = {
        {"plain", R"({"upem":1000,"glyphs":[{"cp":32,"cid":1,"adv":224},{"cp":20013,"cid":1234,"adv":1000}]})",
         Map{{32, {1, 224}}, {20013, {1234, 1000}}}, 1000},
        {"upem 0 gives 1", R"({"upem":0,"glyphs":[{"cp":32,"cid":1,"adv":5}]})", Map{{32, {1, 5}}}, 1},
        {"later entry for a code point wins",
         R"({"upem":2048,"glyphs":[{"cp":32,"cid":1,"adv":5},{"cp":32,"cid":2,"adv":6}]})", Map{{32, {2, 6}}}, 2048},
        {"low bits are taken", R"({"upem":65537,"glyphs":[{"cp":32,"cid":65537,"adv":65538}]})",
         Map{{32, {1, 2}}}, 1},
        {"extra keys are ignored", R"({"upem":1000,"x":1,"glyphs":[{"cp":32,"cid":1,"adv":5,"y":null}]})",
         Map{{32, {1, 5}}}, 1000},
        {"negative advance", R"({"upem":1000,"glyphs":[{"cp":32,"cid":1,"adv":5},{"cp":33,"cid":2,"adv":-1}]})",
         std::nullopt},
        {"fractional advance", R"({"upem":1000,"glyphs":[{"cp":32,"cid":1,"adv":5.5}]})", std::nullopt},
        {"advance as text", R"({"upem":1000,"glyphs":[{"cp":32,"cid":1,"adv":"5"}]})", std::nullopt},
        {"missing cid", R"({"upem":1000,"glyphs":[{"cp":32,"adv":5}]})", std::nullopt},
        {"negative upem", R"({"upem":-1,"glyphs":[{"cp":32,"cid":1,"adv":5}]})", std::nullopt},
        {"glyphs not an array", R"({"upem":1000,"glyphs":{"cp":32,"cid":1,"adv":5}})", std::nullopt},
        {"element not an object", R"({"upem":1000,"glyphs":[7]})", std::nullopt},
        {"no glyphs", R"({"upem":1000,"glyphs":[]})", std::nullopt},
        {"not JSON", R"({"upem":1000,"glyphs":[)", std::nullopt},
        {"not an object", R"([1,2])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = read_cff_subset_answer("FONT", c.json);
        ASSERT_EQ(font.has_value(), c.glyphs.has_value());
        if (!font) continue;
        EXPECT_EQ(font->glyphs, *c.glyphs);
        EXPECT_EQ(font->units_per_em, c.units_per_em);
        EXPECT_EQ(font->font_bytes, "FONT");
    }
}

// A stand-in python3 first on the search path, and TMPDIR pointing into a
// directory of the test, so what the child leaves behind can be seen.
class StubPython {
public:
    // bin_ and tmp_ are declared before the ScopedEnv members, so the directories exist when their
    // paths are read. The environment is also restored before the directories are removed.
    explicit StubPython(const std::string& script)
        : path_("PATH", (bin_.path().string() + ":" + std::getenv("PATH")).c_str()),
          tmpdir_("TMPDIR", tmp_.path().c_str()) {
        // The shebang plus mode 0755 let the PATH search run the stub as python3.
        const std::string stub = bin_.write("python3", "#!/bin/sh\n" + script);
        ::chmod(stub.c_str(), 0755);
    }
    const zvk::test::TempDir& tmp() const { return tmp_; }
    // An empty TMPDIR directory means the child's private directory and everything in it were
    // removed.
    bool tmp_empty() const { return fs::is_empty(tmp_.path()); }

private:
    zvk::test::TempDir bin_, tmp_;
    zvk::test::ScopedEnv path_, tmpdir_;
};

// Everything written to fd 2 while it lives.
class CapturedStderr {
public:
    // dup(2) keeps the real stderr. dup2 then points fd 2 at the file, for this process and any
    // child that inherits it. The opened fd is closed because fd 2 now refers to the same file.
    CapturedStderr() : saved_(::dup(2)) {
        const std::string file = dir_.file("stderr");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    std::string release() {
        ::dup2(saved_, 2);
        ::close(saved_);
        // Marking saved_ as -1 keeps the destructor from restoring and closing a second time.
        saved_ = -1;
        return zvk::test::read_file(dir_.file("stderr"));
    }
    // Restores stderr even when an ASSERT leaves the test before release is called.
    ~CapturedStderr() {
        if (saved_ >= 0) release();
    }

private:
    zvk::test::TempDir dir_;
    int saved_;
};

TEST(CffSubset, ChildRunsInAPrivateDirectoryWithAnAbsoluteFontPath) {
    // Made before TMPDIR moves, so only the child's directory lands there.
    zvk::test::TempDir record_dir, work;
    const std::string record = record_dir.file("record");
    // Started before the call, so the stub's "echo noise >&2" would land in the capture if the
    // child shared the host's stderr.
    CapturedStderr captured;
    // The stub records its cwd, the cwd's mode, $1 and $3 to $6, and PYTHONSAFEPATH. It then
    // writes noise to both streams, creates both output files and fails.
    StubPython stub("{ pwd; stat -c %a .; printf '%s\\n' \"$1\" \"$3\" \"$4\" \"$5\" \"$6\"; "
                    "echo \"$PYTHONSAFEPATH\"; } > '" + record + "'\n"
                    "echo noise >&2; echo more; touch \"$6\" \"$7\"; exit 1\n");
    const fs::path old_cwd = fs::current_path();
    // A relative font path is resolved against this directory, which the check on font_path relies
    // on.
    fs::current_path(work.path());
    const std::vector<std::uint32_t> request = {0x4E2D, 0x1F600};
    const auto font = subset_cff_font_external("fonts/some.otf", 2, request);
    const std::string err = captured.release();
    fs::current_path(old_cwd);
    EXPECT_FALSE(font);
    EXPECT_EQ(err, "") << "the child wrote to the host's stderr";

    std::istringstream lines(zvk::test::read_file(record));
    std::string cwd, mode, dash_c, font_path, face, codes, out_font, safe;
    std::getline(lines, cwd);
    std::getline(lines, mode);
    std::getline(lines, dash_c);
    std::getline(lines, font_path);
    std::getline(lines, face);
    std::getline(lines, codes);
    std::getline(lines, out_font);
    std::getline(lines, safe);
    // canonical is needed because the TMPDIR path may run through symlinks. The child's cwd must
    // sit directly under TMPDIR.
    EXPECT_EQ(fs::path(cwd).parent_path(), fs::canonical(stub.tmp().path()));
    EXPECT_EQ(mode, "700");
    EXPECT_EQ(dash_c, "-c");
    EXPECT_EQ(font_path, (fs::canonical(work.path()) / "fonts/some.otf").string());
    EXPECT_EQ(face, "2");
    // 0x1F600 is above 0xFFFF and dropped, while the space comes first.
    EXPECT_EQ(codes, "20,4E2D");
    EXPECT_EQ(fs::path(out_font).parent_path(), fs::path(cwd));
    EXPECT_TRUE(fs::path(out_font).filename().string().starts_with("zvk-cff-" + std::to_string(::getpid()) + "-"));
    // PYTHONSAFEPATH=1 keeps Python from putting the script's directory on the module path.
    EXPECT_EQ(safe, "1");
    // The failed child's files went with its directory.
    EXPECT_TRUE(stub.tmp_empty());
}

TEST(CffSubset, PrivateDirectoryIsGoneAfterEveryEnding) {
    struct Case {
        const char* name;
        const char* script;
        std::chrono::milliseconds limit;
        ChildEnding ending;
    };
    const std::vector<Case> cases = {
        {"exit 1 after writing both files", "touch \"$6\" \"$7\"; exit 1\n", std::chrono::seconds(30),
         ChildEnding::Ended},
        {"exit 0 with a malformed answer", "echo x > \"$6\"; echo '{' > \"$7\"; exit 0\n", std::chrono::seconds(30),
         ChildEnding::Ended},
        {"exit 0 with no answer at all", "exit 0\n", std::chrono::seconds(30), ChildEnding::Ended},
        {"killed by a signal", "kill -9 $$\n", std::chrono::seconds(30), ChildEnding::Ended},
        {"hangs past the time limit", "touch \"$6\"; exec sleep 30\n", std::chrono::milliseconds(300),
         ChildEnding::TimedOut},
        {"answer that is a FIFO", "mkfifo \"$7\"; echo x > \"$6\"; exit 0\n", std::chrono::seconds(30),
         ChildEnding::Ended},
    };
    const std::vector<std::uint32_t> request = {0x4E2D};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubPython stub(c.script);
        const auto start = std::chrono::steady_clock::now();
        // Starting at Failed shows the call really wrote an ending.
        ChildEnding ending = ChildEnding::Failed;
        EXPECT_FALSE(subset_cff_font_external("/nonexistent.otf", 0, request, c.limit, &ending));
        // The ten-second bound holds for the hanging stub (limit 300 ms, sleep 30) and for the
        // FIFO answer, which must not block the call.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(ending, c.ending);
        EXPECT_TRUE(stub.tmp_empty());
    }
}

// The limit is 60 000 ms plus 20 ms per code point, capped at 300 000. For example, 2 500 code
// points give 110 000, and 11 999 give 299 980. SIZE_MAX checks that the product cannot wrap to a
// small limit.
TEST(CffSubset, TimeLimitGrowsWithTheRequestUpToFiveMinutes) {
    using std::chrono::milliseconds;
    struct Case {
        std::size_t code_points;
        milliseconds limit;
    };
    const std::vector<Case> cases = {
        {0, milliseconds(60'000)},       {1, milliseconds(60'020)},
        {2'500, milliseconds(110'000)},  {11'999, milliseconds(299'980)},
        {12'000, milliseconds(300'000)}, {12'001, milliseconds(300'000)},
        {SIZE_MAX / 2, milliseconds(300'000)}, {SIZE_MAX, milliseconds(300'000)},
    };
    for (const auto& c : cases) EXPECT_EQ(cff_subset_time_limit(c.code_points), c.limit) << c.code_points;
}

// A child that would hang for ten minutes under a limit of ten: the caller's
// interrupt flag, raised while it runs (once it has written its pid) or
// before the call, ends the call at once. The child is gone (killed and
// reaped) and so is its directory; a call interrupted before starts none.
TEST(CffSubset, InterruptKillsAHangingChild) {
    zvk::test::TempDir record_dir;
    const std::string pid_file = record_dir.file("pid");
    // The pid is written to a temporary name and moved, so the wait loop never reads a partly
    // written pid.
    StubPython stub("echo $$ > '" + pid_file + ".tmp'; mv '" + pid_file + ".tmp' '" + pid_file +
                    "'; exec sleep 600\n");
    const std::vector<std::uint32_t> request = {0x4E2D};
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "raised before the call" : "raised while the child runs");
        fs::remove(pid_file);
        // The flag starts raised in the "before" round.
        InterruptFlag flag{before};
        std::optional<SubsetFont> font;
        // Starting at Ended shows that Interrupted was really written.
        ChildEnding ending = ChildEnding::Ended;
        std::thread caller([&] {
            // The scope lives on the calling thread for the whole call, which is where the flag
            // must be seen.
            const InterruptScope scope(&flag);
            font = subset_cff_font_external("/x.otf", 0, request, std::chrono::minutes(10), &ending);
        });
        auto raised_at = std::chrono::steady_clock::now();
        if (!before) {
            const auto give_up = raised_at + std::chrono::seconds(30);
            while (!fs::exists(pid_file) && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_TRUE(fs::exists(pid_file)) << "the child never started";
            // Restarted here, so the one-second bound measures only the time after raising.
            raised_at = std::chrono::steady_clock::now();
            flag.store(true);
        }
        caller.join();
        EXPECT_LT(std::chrono::steady_clock::now() - raised_at, std::chrono::seconds(1));
        EXPECT_FALSE(font);
        EXPECT_EQ(ending, ChildEnding::Interrupted);
        EXPECT_TRUE(stub.tmp_empty());
        if (before) {
            EXPECT_FALSE(fs::exists(pid_file)) << "a child was started for an interrupted call";
        } else {
            const pid_t pid = std::stoi(zvk::test::read_file(pid_file));
            // kill with signal 0 still succeeds for an unreaped zombie, so ESRCH shows the child
            // was both killed and reaped.
            EXPECT_EQ(::kill(pid, 0), -1) << "the child is still there";
            EXPECT_EQ(errno, ESRCH);
        }
    }
}

TEST(CffSubset, StubAnswerIsReadBack) {
    StubPython stub("printf 'OTTOfont' > \"$6\"; "
                    "echo '{\"upem\":1000,\"glyphs\":[{\"cp\":20013,\"cid\":7,\"adv\":1000}]}' > \"$7\"\n");
    const std::vector<std::uint32_t> request = {0x4E2D};
    const auto font = subset_cff_font_external("/x.otf", 0, request);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->font_bytes, "OTTOfont");
    EXPECT_EQ(font->glyphs, (std::map<std::uint32_t, SubsetGlyph>{{0x4E2D, {7, 1000}}}));
    // Empty even after success, so the answer files are read before the directory is removed.
    EXPECT_TRUE(stub.tmp_empty());
}

TEST(CffSubset, SuccessiveCallsTakeSuccessiveSequenceNumbers) {
    zvk::test::TempDir log_dir;
    const std::string log = log_dir.file("names");
    StubPython stub("basename \"$6\" >> '" + log + "'; basename \"$7\" >> '" + log + "'; exit 1\n");
    const std::vector<std::uint32_t> request = {0x4E2D};
    EXPECT_FALSE(subset_cff_font_external("/x.otf", 0, request));
    EXPECT_FALSE(subset_cff_font_external("/x.otf", 0, request));
    std::istringstream names(zvk::test::read_file(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(names, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    const std::string prefix = "zvk-cff-" + std::to_string(::getpid()) + "-";
    ASSERT_TRUE(lines[0].starts_with(prefix));
    // n is the part between the prefix and the four characters of ".otf".
    const std::string n = lines[0].substr(prefix.size(), lines[0].size() - prefix.size() - 4);
    EXPECT_EQ(lines[0], prefix + n + ".otf");
    EXPECT_EQ(lines[1], prefix + n + ".json");
    // The second call's number is one more, and each call's .otf and .json share it.
    EXPECT_EQ(lines[2], prefix + std::to_string(std::stoull(n) + 1) + ".otf");
    EXPECT_EQ(lines[3], prefix + std::to_string(std::stoull(n) + 1) + ".json");
}

// Face 2 of Noto Sans CJK (Simplified Chinese) through the real fontTools.
class NotoCff : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kNotoSans)) GTEST_SKIP() << kNotoSans << " absent (install fonts-noto-cjk)";
        if (!test::have_fonttools()) GTEST_SKIP() << "fontTools absent (scripts/setup installs it)";
    }
};

TEST_F(NotoCff, MapsExactlyTheRequestedCodePointsPlusSpace) {
    zvk::test::TempDir tmp;
    // Points TMPDIR at a directory of the test so that leftovers from the real child show.
    zvk::test::ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    struct Case {
        const char* name;
        std::vector<std::uint32_t> request;
        std::set<std::uint32_t> expected;
    };
    // The expected sets drop 0x1F600, merge the duplicate 0x4E2D and add the space.
    const std::vector<Case> cases = {
        {"CJK with a composite-free mix", {0x7684, 0x4E2D, 0x6587, 0x41, 0x1F600, 0x4E2D},
         {0x20, 0x41, 0x4E2D, 0x6587, 0x7684}},
        {"an empty request still gives the space", {}, {0x20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = subset_cff_font_external(kNotoSans, 2, c.request);
        ASSERT_TRUE(font);
        EXPECT_EQ(test::code_points_of(*font), c.expected);
        EXPECT_EQ(font->units_per_em, 1000);
        for (const auto& [cp, glyph] : font->glyphs)
            if (cp >= 0x4E00) { EXPECT_EQ(glyph.advance, 1000) << cp; }  // ideographs are full width
        const auto verdict = test::check_with_fonttools(*font, "cff");
        EXPECT_EQ(verdict.status, 0) << verdict.output;
        // fc-query is optional; when present it must see the same code points.
        if (test::have_fc_query()) { EXPECT_EQ(test::fc_query_charset(font->font_bytes), c.expected); }
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
}

TEST_F(NotoCff, AJsonModuleInTheCallersDirectoryIsNeverImported) {
    zvk::test::TempDir work, marks;
    const std::string mark = marks.file("imported");
    // If either module were imported from the cwd it would leave the mark and exit 3, so success
    // with no mark shows neither was loaded.
    work.write("json.py", "open('" + mark + "', 'w').write('x')\nraise SystemExit(3)\n");
    work.write("fontTools.py", "open('" + mark + "', 'w').write('x')\nraise SystemExit(3)\n");
    const fs::path old_cwd = fs::current_path();
    fs::current_path(work.path());
    const std::vector<std::uint32_t> request = {0x4E2D};
    const auto font = subset_cff_font_external(kNotoSans, 2, request);
    fs::current_path(old_cwd);
    EXPECT_TRUE(font);
    EXPECT_FALSE(fs::exists(mark));
}

TEST_F(NotoCff, FacesBeyondTheCollectionGiveNone) {
    const std::vector<std::uint32_t> request = {0x4E2D};
    // Face 99 lies beyond the collection's faces, and a missing file gives none as well.
    EXPECT_FALSE(subset_cff_font_external(kNotoSans, 99, request));
    EXPECT_FALSE(subset_cff_font_external("/nonexistent/font.otf", 0, request));
}

}  // namespace
}  // namespace zvk::font
