/*
 * Tests for finding and subsetting CJK fonts: a shared cache of font file bytes keyed by path,
 * trimming of environment values, and load_cjk_font's ordered search through user options,
 * ZVK_CJK_FONT and ZVK_CJK_SANS, CFF files and collections, and TrueType fallbacks. CFF candidates
 * are subset by running python3 from PATH as a child. Several tests therefore put a shell script
 * named python3 first on PATH and point TMPDIR at a temporary directory. The script logs the file
 * and face of each run, so the tests can check which candidates were tried, in what order, and
 * that no temporary files are left. TrueType fonts are built in memory from FontSpec and subset in
 * process, and each result is identified by the set of code points it maps.
 */
#include "font/cjk_fonts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/interrupt.h"
#include "font/cff_subset.h"
#include "font/font_file.h"
#include "font/subset_check.h"
#include "font/truetype_builder.h"
#include "font/truetype_subset.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace zvk::font {
namespace {

namespace fs = std::filesystem;

// A TrueType font mapping the given code points, each to its own glyph.
std::string font_mapping(const std::vector<std::uint32_t>& code_points) {
    // Glyph 0 is a small glyph with advance 500, and each code point gets the next glyph index, so
    // {0x4E00, 0x4E01} maps 0x4E00 to 1 and 0x4E01 to 2.
    test::FontSpec spec;
    spec.glyphs.push_back(test::triangle_glyph(0, 100, 100));
    spec.advances.push_back(500);
    for (std::uint32_t cp : code_points) {
        // The size before the push_back is the index the new glyph will take, which keeps cmap
        // entries and glyphs aligned.
        spec.cmap[cp] = static_cast<std::uint32_t>(spec.glyphs.size());
        spec.glyphs.push_back(test::triangle_glyph(10, 900, 800));
        spec.advances.push_back(1000);
    }
    return test::truetype_font(spec);
}

// Candidates that exist nowhere, with the TrueType fallbacks given.
CjkFontCandidates nowhere(std::vector<std::string> truetype = {}) {
    // Every path lies under /nonexistent, so each CFF step finds no file and no child is started;
    // only the TrueType list passed in can answer.
    return {"/nonexistent/bold-serif.ttc", "/nonexistent/bold.ttc", {"~/nonexistent/serif.otf", "/nonexistent/serif.otf"}, "/nonexistent/serif.ttc",
            "/nonexistent/sans.ttc", std::move(truetype)};
}

// None of these paths is a regular file with content, except the link's target. Opening a FIFO
// with no writer blocks, and /dev/zero never ends, so this test would hang if the reader did not
// refuse them. A symlink is followed to its regular target.
TEST(FontFileCache, ReadsRegularFilesOnly) {
    zvk::test::TempDir dir;
    const std::string fifo = dir.file("fifo");
    // Later cases depend on the FIFO existing, so a failure here stops the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.file("link");
    fs::create_symlink(dir.write("target", "bytes"), link);
    struct Case {
        const char* name;
        std::string path;
        const char* expected;  // null: none
    };
    const std::vector<Case> cases = {
        {"a FIFO with no writer", fifo, nullptr},
        {"an endless device", "/dev/zero", nullptr},
        {"a directory", dir.path().string(), nullptr},
        {"a missing file", dir.file("missing"), nullptr},
        {"an empty file", dir.write("empty", ""), nullptr},
        {"a link to a regular file", link, "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = read_font_file_cached(c.path);
        // Presence is compared first so the dereference below only happens when both sides agree
        // that bytes exist.
        ASSERT_EQ(bytes != nullptr, c.expected != nullptr);
        if (bytes) { EXPECT_EQ(*bytes, c.expected); }
    }
}

// The second argument is an inclusive byte limit: a 1000-byte file passes at 1000 and is refused
// at 999.
TEST(FontFileCache, SizeLimitRefusesLargerFiles) {
    zvk::test::TempDir dir;
    const std::string path = dir.write("font", std::string(1000, 'x'));
    EXPECT_TRUE(read_regular_file(path, 1000));
    EXPECT_FALSE(read_regular_file(path, 999));
}

// The second call must return the very buffer of the first, even after truncation and with a
// doubled slash in the path, so the cache treats both spellings as one key and never rereads
// stored bytes.
TEST(FontFileCache, ReadsOnceAndKeepsTheBytes) {
    zvk::test::TempDir dir;
    const std::string path = dir.write("font.ttf", "first");
    const auto a = read_font_file_cached(path);
    ASSERT_TRUE(a);
    // If the cache read the file again, b would come back empty or null instead of "first".
    std::ofstream(path, std::ios::trunc).close();  // emptied later
    const auto b = read_font_file_cached(dir.path().string() + "//font.ttf");  // the same path, spelled apart
    ASSERT_TRUE(b);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(*b, "first");
    // An empty file is not stored: once it has bytes it is read.
    const std::string later = dir.write("later.ttf", "");
    // The empty read returns null and stores nothing, so the write of "now" below is picked up by
    // the next call.
    EXPECT_FALSE(read_font_file_cached(later));
    dir.write("later.ttf", "now");
    const auto c = read_font_file_cached(later);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, "now");
}

// Eight threads ask for the same file at once; all eight results must point at one buffer, so
// concurrent misses end in a single stored entry.
TEST(FontFileCache, RacingCallsShareOneRead) {
    zvk::test::TempDir dir;
    // 1 << 20 is 1048576 bytes, large enough for the threads' calls to overlap while the file is
    // read.
    const std::string path = dir.write("race.ttf", std::string(1 << 20, 'r'));
    std::vector<SharedFontBytes> got(8);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < got.size(); ++k)
        threads.emplace_back([&, k] { got[k] = read_font_file_cached(path); });
    for (auto& t : threads) t.join();
    ASSERT_TRUE(got[0]);
    for (const auto& g : got) EXPECT_EQ(g.get(), got[0].get());
}

// Unset, empty or all-whitespace values give nullopt; outer whitespace is trimmed while an inner
// space is kept.
TEST(CjkFontDiscovery, EnvironmentValuesAreTrimmed) {
    struct Case {
        const char* value;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {nullptr, std::nullopt},     {"", std::nullopt},           {" \t\n", std::nullopt},
        {" /a/b.ttf ", "/a/b.ttf"}, {"\xFF/b.ttf", std::nullopt}, {"/a b.ttf", "/a b.ttf"},
    };
    for (const auto& c : cases) {
        zvk::test::ScopedEnv env("ZVK_TEST_FONT_VALUE", c.value);
        EXPECT_EQ(env_nonempty_trimmed("ZVK_TEST_FONT_VALUE"), c.expected) << (c.value ? c.value : "unset");
    }
}

// Styles against the fonts they end in, with every CFF candidate missing so
// no child runs: which of the user font, ZVK_CJK_FONT and the TrueType
// fallback answers shows which steps were taken.
TEST(CjkFontDiscovery, StylesTakeTheirSteps) {
    zvk::test::CleanZvkEnv clean;
    zvk::test::TempDir dir;
    const std::string user_serif = dir.write("user-serif.ttf", font_mapping({0x4E00}));
    const std::string user_sans = dir.write("user-sans.ttf", font_mapping({0x4E01}));
    const std::string env_font = dir.write("env.ttf", font_mapping({0x4E02}));
    const std::string fallback = dir.write("fallback.ttf", font_mapping({0x4E03}));
    test::FontSpec no_cmap;
    no_cmap.glyphs.push_back(test::triangle_glyph(0, 100, 100));
    no_cmap.with_cmap = false;
    // Both faces of this collection lack a cmap, so the file can be read but maps nothing and
    // cannot answer any request.
    const std::string unusable = dir.write("unusable.ttc", test::collection({"ttf", "ttf"}, {no_cmap, no_cmap}));
    // Each of the four fonts maps exactly one of these code points, so the single code point in
    // the result tells which font answered.
    const std::vector<std::uint32_t> request = {0x4E00, 0x4E01, 0x4E02, 0x4E03};
    struct Case {
        const char* name;
        FontNameStyle style;
        CjkFontOptions options;
        const char* zvk_cjk_font;
        const char* zvk_cjk_sans;
        std::vector<std::string> truetype;
        std::optional<std::uint32_t> answer;  // the one code point the chosen font maps
    };
    // Sans uses the second option and ZVK_CJK_SANS, serif uses the first option and ZVK_CJK_FONT,
    // and italic changes nothing. Bold skips the user options and tries ZVK_CJK_FONT before the
    // system files. An option beats the environment. An unusable ZVK_CJK_FONT ends the search with
    // none, and an unusable first readable fallback does the same.
    const std::vector<Case> cases = {
        {"no font anywhere", 0, {}, nullptr, nullptr, {}, std::nullopt},
        {"no font anywhere, serif", kFontStyleSerif, {}, nullptr, nullptr, {}, std::nullopt},
        {"sans takes cjk_sans", 0, {user_serif, user_sans}, nullptr, nullptr, {fallback}, 0x4E01},
        {"serif takes cjk_font", kFontStyleSerif, {user_serif, user_sans}, nullptr, nullptr, {fallback}, 0x4E00},
        {"italic does not count", kFontStyleItalic, {user_serif, user_sans}, nullptr, nullptr, {fallback}, 0x4E01},
        {"bold ignores the user fonts", kFontStyleBold | kFontStyleSerif, {user_serif, user_sans}, nullptr, nullptr,
         {fallback}, 0x4E03},
        {"serif takes ZVK_CJK_FONT without an option", kFontStyleSerif, {}, env_font.c_str(), nullptr, {fallback},
         0x4E02},
        {"sans takes ZVK_CJK_SANS without an option", 0, {}, nullptr, user_sans.c_str(), {fallback}, 0x4E01},
        {"the option beats the environment", 0, {std::nullopt, user_sans}, nullptr, env_font.c_str(), {fallback},
         0x4E01},
        {"bold falls back on ZVK_CJK_FONT before the system files", kFontStyleBold, {}, env_font.c_str(), nullptr,
         {fallback}, 0x4E02},
        {"an unusable ZVK_CJK_FONT ends the search with none", kFontStyleSerif, {}, unusable.c_str(), nullptr,
         {fallback}, std::nullopt},
        {"a missing user font moves on", 0, {std::nullopt, dir.file("missing.ttf")}, nullptr, nullptr, {fallback},
         0x4E03},
        {"only the first readable fallback is tried", 0, {}, nullptr, nullptr,
         {dir.file("missing.ttf"), unusable, fallback}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvk::test::ScopedEnv font_env("ZVK_CJK_FONT", c.zvk_cjk_font);
        zvk::test::ScopedEnv sans_env("ZVK_CJK_SANS", c.zvk_cjk_sans);
        // Because of nowhere, the outcome depends only on the options, the two variables and the
        // TrueType list.
        const auto font = load_cjk_font(c.style, request, c.options, nowhere(c.truetype));
        ASSERT_EQ(font.has_value(), c.answer.has_value());
        if (font) { EXPECT_EQ(test::code_points_of(*font), std::set<std::uint32_t>{*c.answer}); }
    }
}

// The user font maps two code points but only 0x4E01 is requested, and the result maps only that
// one. No PATH is set up here because TrueType is subset without a child.
TEST(CjkFontDiscovery, UserFontThatIsTrueTypeIsSubsetInProcess) {
    zvk::test::TempDir dir;
    const std::string path = dir.write("user.ttf", font_mapping({0x4E00, 0x4E01}));
    const std::vector<std::uint32_t> request = {0x4E01};
    const auto font = load_user_cjk_font(path, request);
    ASSERT_TRUE(font);
    EXPECT_EQ(test::code_points_of(*font), std::set<std::uint32_t>{0x4E01});
    EXPECT_FALSE(load_user_cjk_font(dir.file("missing.ttf"), request));
}

// A CFF collection header: `faces` faces, the first an "OTTO" font.
std::string cff_collection(std::uint32_t faces) {
    // Layout: the "ttcf" tag, version 0x00010000, the face count, then one 32-bit offset per face.
    // All offsets point just past the table, where "OTTO" begins. For 3 faces the header is 12
    // bytes plus 12 bytes of offsets, so every offset is 24.
    test::Be ttc;
    ttc.raw("ttcf").u32(0x00010000).u32(faces);
    for (std::uint32_t k = 0; k < faces; ++k) ttc.u32(12 + 4 * faces);
    ttc.raw("OTTO");
    return ttc.data;
}

// A CFF user font goes to fontTools once per face it has (a lone font once),
// never six times regardless.
TEST(CjkFontDiscovery, CffUserFontRunsOnlyItsFaces) {
    zvk::test::TempDir bin, tmp, dir, log_dir;
    const std::string log = log_dir.file("runs");
    // Answers with the face number as the space's advance.
    const std::string stub = bin.write("python3", "#!/bin/sh\necho \"$4\" >> '" + log + "'\nprintf OTTO > \"$6\"\n" +
                                                      R"(echo "{\"upem\":1000,\"glyphs\":[{\"cp\":32,\"cid\":1,\"adv\":$4}]}" > "$7")" +
                                                      "\n");
    ::chmod(stub.c_str(), 0755);
    // Prepending bin makes python3 resolve to the script, and TMPDIR keeps the children's
    // temporary files in a directory of this test.
    zvk::test::ScopedEnv path_env("PATH", (bin.path().string() + ":" + std::getenv("PATH")).c_str());
    zvk::test::ScopedEnv tmp_env("TMPDIR", tmp.path().c_str());
    test::Be ttc;
    // This header is built by hand and matches cff_collection(3): three offsets, each 24.
    ttc.raw("ttcf").u32(0x00010000).u32(3).u32(24).u32(24).u32(24).raw("OTTO");
    struct Case {
        const char* name;
        std::string bytes;
        std::string runs;
    };
    // A lone font runs once as face 0; a collection runs once per face, but forty faces stop after
    // faces 0 to 5.
    const std::vector<Case> cases = {
        {"a lone CFF font", "OTTO" + std::string(20, '\0'), "0\n"},
        {"a collection of three", ttc.data, "0\n1\n2\n"},
        {"a collection of forty stops at six", cff_collection(40), "0\n1\n2\n3\n4\n5\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied per case so each comparison sees only that case's runs.
        std::ofstream(log, std::ios::trunc).close();
        const std::string path = dir.write("user" + std::to_string(n++) + ".otf", c.bytes);
        const std::vector<std::uint32_t> request = {0x4E00};
        const auto font = load_user_cjk_font(path, request);
        ASSERT_TRUE(font);
        EXPECT_EQ(zvk::test::read_file(log), c.runs);
        // Every face ties (one entry each): the first face's answer wins.
        EXPECT_EQ(font->glyphs.at(0x20).advance, 0);
    }
}

// A fontTools stand-in that hangs on any font whose file name starts with
// "hang" and answers for the others with the font's file name as the font
// bytes; every run is logged as "name:face".
class HangingChild {
public:
    // The directories are declared before the ScopedEnv members, so they exist when the
    // initializers read their paths. Destruction runs in reverse, so PATH and TMPDIR are restored
    // before the directories are removed.
    HangingChild()
        : path_env_("PATH", (bin_.path().string() + ":" + std::getenv("PATH")).c_str()),
          tmp_env_("TMPDIR", tmp_.path().c_str()) {
        // name is the basename of the third argument, and every run logs "name:face". A name
        // starting with hang execs sleep 600, so the child itself sleeps and killing it ends the
        // sleep. Other names write their own file name as the font bytes and map 19968 (0x4E00)
        // with advance 1000.
        const std::string stub = bin_.write(
            "python3", "#!/bin/sh\nname=$(basename \"$3\")\necho \"$name:$4\" >> '" + log() + "'\n" +
                           "case \"$name\" in hang*) exec sleep 600;; esac\n" + "printf '%s' \"$name\" > \"$6\"\n" +
                           R"(echo '{"upem":1000,"glyphs":[{"cp":19968,"cid":1,"adv":1000}]}' > "$7")" + "\n");
        ::chmod(stub.c_str(), 0755);
    }
    std::string log() const { return log_dir_.file("runs"); }
    // The log does not exist until the first run, so runs() reports "" before any child has
    // started.
    std::string runs() const { return fs::exists(log()) ? zvk::test::read_file(log()) : ""; }
    // Tests use this to check that a killed child's temporary files are still removed.
    bool tmp_empty() const { return fs::is_empty(tmp_.path()); }

private:
    zvk::test::TempDir bin_, tmp_, log_dir_;
    zvk::test::ScopedEnv path_env_, tmp_env_;
};

// A child still running at its time limit is killed and the next candidate
// is tried: the next serif file, the system collection after a user font
// (whose further faces are not tried once one hung), the TrueType fallback
// after the last collection.
TEST(CjkFontDiscovery, ChildOutOfTimeMovesOnToTheNextCandidate) {
    zvk::test::CleanZvkEnv clean;
    zvk::test::TempDir dir;
    HangingChild child;
    const std::string hang_serif = dir.write("hang-serif.otf", "OTTO");
    const std::string good_serif = dir.write("good-serif.otf", "OTTO");
    const std::string hang_collection = dir.write("hang-collection.ttc", cff_collection(3));
    const std::string good_collection = dir.write("good-collection.ttc", cff_collection(3));
    const std::string fallback = dir.write("fallback.ttf", font_mapping({0x4E03}));
    const std::vector<std::uint32_t> request = {0x4E00, 0x4E03};
    struct Case {
        const char* name;
        FontNameStyle style;
        CjkFontOptions options;
        std::vector<std::string> serif_files;
        std::string bold_collection, serif_collection;
        const char* runs;
        const char* answer;  // the chosen file's name, or "fallback"
    };
    // The expected runs show that a hung user collection is tried only at face 0 before the system
    // serif collection, which is tried at face 2. The bold collection is also tried at face 2
    // before the TrueType fallback answers.
    const std::vector<Case> cases = {
        {"the next serif file", kFontStyleSerif, {}, {hang_serif, good_serif}, "", "",
         "hang-serif.otf:0\ngood-serif.otf:0\n", "good-serif.otf"},
        {"the system collection after a user collection, its other faces untried", kFontStyleSerif,
         {hang_collection, std::nullopt}, {}, "", good_collection,
         "hang-collection.ttc:0\ngood-collection.ttc:2\n", "good-collection.ttc"},
        {"the TrueType fallback after the bold collection", kFontStyleBold, {}, {}, hang_collection, "",
         "hang-collection.ttc:2\n", "fallback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(child.log(), std::ios::trunc).close();
        CjkFontCandidates candidates = nowhere({fallback});
        candidates.serif_files = c.serif_files;
        if (!c.bold_collection.empty()) candidates.bold_collection = c.bold_collection;
        if (!c.serif_collection.empty()) candidates.serif_collection = c.serif_collection;
        // With a 300 ms limit, the 10 s bound below shows that the sleeping child was killed
        // rather than waited for.
        candidates.subset_time_limit = std::chrono::milliseconds(300);
        const auto start = std::chrono::steady_clock::now();
        const auto font = load_cjk_font(c.style, request, c.options, candidates);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(child.runs(), c.runs);
        ASSERT_TRUE(font);
        if (std::string_view(c.answer) == "fallback") {
            EXPECT_EQ(test::code_points_of(*font), std::set<std::uint32_t>{0x4E03});
        } else {
            // The script writes the file name as the font bytes, so font_bytes names the candidate
            // that answered.
            EXPECT_EQ(font->font_bytes, c.answer);
        }
        // A killed or finished child must leave nothing behind in TMPDIR.
        EXPECT_TRUE(child.tmp_empty());
    }
}

// Bold text keeps its family where the bold face of it is installed: bold
// serif takes the bold serif collection, and the bold sans one only when that
// is missing, yields nothing or runs out of time; bold sans never tries the
// serif one.
TEST(CjkFontDiscovery, BoldKeepsItsFamily) {
    zvk::test::CleanZvkEnv clean;
    zvk::test::TempDir dir;
    HangingChild child;
    const std::string bold_serif = dir.write("bold-serif.ttc", cff_collection(3));
    const std::string bold_sans = dir.write("bold-sans.ttc", cff_collection(3));
    const std::string hang_serif = dir.write("hang-bold-serif.ttc", cff_collection(3));
    const std::vector<std::uint32_t> request = {0x4E00};
    struct Case {
        const char* name;
        FontNameStyle style;
        std::string bold_serif_collection;
        const char* runs;
        const char* answer;  // the chosen file's name
    };
    const std::vector<Case> cases = {
        {"bold serif takes the bold serif face", kFontStyleBold | kFontStyleSerif, bold_serif,
         "bold-serif.ttc:2\n", "bold-serif.ttc"},
        {"so does bold serif italic", kFontStyleBold | kFontStyleSerif | kFontStyleItalic, bold_serif,
         "bold-serif.ttc:2\n", "bold-serif.ttc"},
        {"bold sans never tries the serif face", kFontStyleBold, bold_serif, "bold-sans.ttc:2\n", "bold-sans.ttc"},
        {"without a bold serif face, the bold sans one", kFontStyleBold | kFontStyleSerif, dir.file("missing.ttc"),
         "bold-sans.ttc:2\n", "bold-sans.ttc"},
        {"a bold serif face out of time leaves the bold sans one", kFontStyleBold | kFontStyleSerif, hang_serif,
         "hang-bold-serif.ttc:2\nbold-sans.ttc:2\n", "bold-sans.ttc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(child.log(), std::ios::trunc).close();
        // nowhere() is given no TrueType fallback here, so every case must be answered by one of
        // the two bold collections.
        CjkFontCandidates candidates = nowhere();
        candidates.bold_serif_collection = c.bold_serif_collection;
        candidates.bold_collection = bold_sans;
        candidates.subset_time_limit = std::chrono::milliseconds(300);
        const auto font = load_cjk_font(c.style, request, {}, candidates);
        EXPECT_EQ(child.runs(), c.runs);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->font_bytes, c.answer);
        EXPECT_TRUE(child.tmp_empty());
    }
}

// Once the caller's interrupt flag rises, the hanging child is killed and no
// further candidate is tried, not even the in-process fallback.
TEST(CjkFontDiscovery, InterruptEndsTheSearch) {
    zvk::test::CleanZvkEnv clean;
    zvk::test::TempDir dir;
    HangingChild child;
    // If the interrupt were ignored, any of good-serif.otf, the collection or this fallback could
    // answer; the test expects none of them.
    CjkFontCandidates candidates = nowhere({dir.write("fallback.ttf", font_mapping({0x4E00}))});
    candidates.serif_files = {dir.write("hang-serif.otf", "OTTO"), dir.write("good-serif.otf", "OTTO")};
    candidates.serif_collection = dir.write("good-collection.ttc", cff_collection(3));
    const std::vector<std::uint32_t> request = {0x4E00};
    InterruptFlag flag{false};
    std::optional<SubsetFont> font;
    // The load runs in its own thread under an InterruptScope on flag, so the main thread can
    // raise the flag while a child hangs.
    std::thread caller([&] {
        const InterruptScope scope(&flag);
        font = load_cjk_font(kFontStyleSerif, request, {}, candidates);
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Wait until the hanging child has logged its run (up to 30 s), so the flag rises while that
    // child is running.
    while (child.runs().empty() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto raised_at = std::chrono::steady_clock::now();
    flag.store(true);
    caller.join();
    // Returning within 1 s shows the child was killed at once and not left to its 600 s sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - raised_at, std::chrono::seconds(1));
    EXPECT_FALSE(font);
    // Only the hanging file ran; the next serif file and the collection were never started.
    EXPECT_EQ(child.runs(), "hang-serif.otf:0\n");
    EXPECT_TRUE(child.tmp_empty());
}

// The fonts this machine's Debian packages install, as scripts/setup sets
// them up: each style ends in the face the discovery promises.
TEST(CjkFontDiscovery, DebianFontsAreFound) {
    const char* noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const char* wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    if (!fs::exists(noto)) GTEST_SKIP() << noto << " absent (install fonts-noto-cjk)";
    if (!fs::exists(wqy)) GTEST_SKIP() << wqy << " absent (install fonts-wqy-microhei)";
    // CFF faces need fontTools to subset, so without it no style could be checked.
    if (!test::have_fonttools()) GTEST_SKIP() << "fontTools absent (scripts/setup installs it)";
    zvk::test::CleanZvkEnv clean;
    zvk::test::ScopedEnv home("HOME", "/nonexistent");
    const std::vector<std::uint32_t> request = {0x7684, 0x4E2D};
    struct Case {
        const char* name;
        FontNameStyle style;
        const char* postscript_name;  // name 6 of the face, kept in the subset's name table
    };
    const std::vector<Case> cases = {
        {"bold", kFontStyleBold, "NotoSansCJKsc-Bold"},
        {"bold serif", kFontStyleBold | kFontStyleSerif, "NotoSerifCJKsc-Bold"},
        {"serif", kFontStyleSerif, "NotoSerifCJKsc-Regular"},
        {"sans", 0, "NotoSansCJKsc-Regular"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = load_cjk_font(c.style, request, {});
        ASSERT_TRUE(font);
        std::string utf16;  // the name table's Windows records are UTF-16BE
        // Each ASCII character becomes a NUL byte followed by the character, so "Ab" becomes 00 41
        // 00 62.
        for (const char* p = c.postscript_name; *p != '\0'; ++p) utf16 += std::string{'\0', *p};
        EXPECT_NE(font->font_bytes.find(utf16), std::string::npos);
        // Code point 0x20 is in the result although only two code points were requested.
        EXPECT_EQ(test::code_points_of(*font), (std::set<std::uint32_t>{0x20, 0x4E2D, 0x7684}));
    }
    // With no CFF candidate, the TrueType fallback is wqy-microhei.
    CjkFontCandidates truetype_only = nowhere(default_cjk_font_candidates().truetype_fallbacks);
    const auto font = load_cjk_font(0, request, {}, truetype_only);
    ASSERT_TRUE(font);
    const auto direct = subset_truetype_font(zvk::test::read_file(wqy), request);
    ASSERT_TRUE(direct);
    // The result must be byte-identical to subsetting that file directly with the same request.
    EXPECT_EQ(font->font_bytes, direct->font_bytes);
}

}  // namespace
}  // namespace zvk::font
