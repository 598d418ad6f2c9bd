// The in-process CFF subsetter against the fontTools child on Noto Sans CJK
// (a CID-keyed collection) and on a small name-keyed font, the faces the
// library refuses, and the choice between the two ways.
#include "font/hb_subset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "font/cff_subset.h"
#include "font/cff_subset_choice.h"
#include "font/cjk_fonts.h"
#include "font/subset_check.h"
#include "font/truetype_builder.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace zvk::font {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNotoSans = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

using Glyphs = std::map<std::uint32_t, SubsetGlyph>;

// The characters of a paper's translation: ASCII, CJK punctuation and
// ideographs spread over the block (so over the whole CFF program).
std::vector<std::uint32_t> paper_code_points(std::size_t ideographs) {
    std::vector<std::uint32_t> cps;
    for (std::uint32_t cp = 0x20; cp < 0x7F; ++cp) cps.push_back(cp);
    for (std::uint32_t cp : {0x3000u, 0x3001u, 0x3002u, 0xFF0Cu, 0xFF1Au, 0x201Cu, 0x201Du, 0x25A0u}) cps.push_back(cp);
    for (std::uint32_t k = 0; k < ideographs; ++k) cps.push_back(0x4E00 + 37 * k);
    return cps;
}

class NotoBothWays : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kNotoSans)) GTEST_SKIP() << kNotoSans << " absent (install fonts-noto-cjk)";
        if (!cff_subset_in_process_available()) GTEST_SKIP() << "built without libharfbuzz-subset";
        if (!test::have_fonttools()) GTEST_SKIP() << "fontTools absent (scripts/setup installs it)";
    }
};

// Both keep the collection's CIDs, so a page shows the same glyphs whichever
// cut its font; fontTools reads each claim back from the library's file.
TEST_F(NotoBothWays, LibraryAndChildMapTheSameCidsAndAdvances) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> request;
    };
    const std::vector<Case> cases = {
        {"ideographs, punctuation and letters",
         {0x7684, 0x4E2D, 0x6587, 0x41, 0x3001, 0xFF0C, 0x1F600, 0x4E2D, 0x0, 0x10FFFF}},
        {"an empty request still gives the space", {}},
        {"a paper's worth", paper_code_points(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto library = subset_cff_font_in_process(kNotoSans, kNotoCjkScFace, c.request);
        const auto child = subset_cff_font_external(kNotoSans, kNotoCjkScFace, c.request);
        ASSERT_TRUE(library);
        ASSERT_TRUE(child);
        EXPECT_EQ(library->glyphs, child->glyphs);
        EXPECT_EQ(library->units_per_em, child->units_per_em);
        EXPECT_GT(library->glyphs.size(), c.request.size() / 2);
        const auto verdict = test::check_with_fonttools(*library, "cff");
        EXPECT_EQ(verdict.status, 0) << verdict.output;
    }
    // The ids are CIDs, not the subset's glyph indices: U+4E00 is CID 9481
    // in the collection.
    const std::vector<std::uint32_t> one = {0x4E00};
    const auto library = subset_cff_font_in_process(kNotoSans, kNotoCjkScFace, one);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->glyphs.at(0x4E00), (SubsetGlyph{9481, 1000}));
}

TEST_F(NotoBothWays, ConcurrentCallsGiveWhatOneAfterAnotherGives) {
    std::vector<std::vector<std::uint32_t>> requests;
    for (std::size_t n = 0; n < 4; ++n) requests.push_back(paper_code_points(50 + 40 * n));
    std::vector<std::optional<SubsetFont>> alone, together(requests.size());
    for (const auto& request : requests) alone.push_back(subset_cff_font_in_process(kNotoSans, kNotoCjkScFace, request));
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < requests.size(); ++k)
        threads.emplace_back([&, k] { together[k] = subset_cff_font_in_process(kNotoSans, kNotoCjkScFace, requests[k]); });
    for (auto& t : threads) t.join();
    for (std::size_t k = 0; k < requests.size(); ++k) {
        ASSERT_TRUE(alone[k] && together[k]) << k;
        EXPECT_EQ(together[k]->glyphs, alone[k]->glyphs) << k;
        EXPECT_EQ(together[k]->font_bytes, alone[k]->font_bytes) << k;
    }
}

// A name-keyed CFF font as fontTools builds one: glyphs .notdef, space, A,
// uni4E2D, uni6587, B, each outline a triangle set further out than the one
// before, so the whole font's box is wider than any subset's.
constexpr const char* kNameKeyedFontProgram = R"PY(import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
names = [".notdef", "space", "A", "uni4E2D", "uni6587", "B"]
advances = {".notdef": 500, "space": 250, "A": 600, "uni4E2D": 1000, "uni6587": 1000, "B": 650}
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x4E2D: "uni4E2D", 0x6587: "uni6587", 0x42: "B"})
strings = {}
for i, name in enumerate(names):
    pen = T2CharStringPen(advances[name], None)
    if name != "space":
        pen.moveTo((10 * i, -10 * i))
        pen.lineTo((400 + 10 * i, 0))
        pen.lineTo((10 * i, 700 + 10 * i))
        pen.closePath()
    strings[name] = pen.getCharString()
fb.setupCFF("ZvkNameKeyed", {"FullName": "ZvkNameKeyed"}, strings, {})
fb.setupHorizontalMetrics({name: (advances[name], 10 * i) for i, name in enumerate(names)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "ZvkNameKeyed", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1])
)PY";

TEST(HbSubset, NameKeyedFontShowsGlyphIndices) {
    if (!cff_subset_in_process_available()) GTEST_SKIP() << "built without libharfbuzz-subset";
    if (!test::have_fonttools()) GTEST_SKIP() << "fontTools absent (scripts/setup installs it)";
    zvk::test::TempDir dir;
    const std::string script = dir.write("build.py", kNameKeyedFontProgram);
    const std::string path = dir.file("named.otf");
    const auto built = test::run_command(std::string(ZVK_PYTHON3) + " '" + script + "' '" + path + "'");
    ASSERT_EQ(built.status, 0) << built.output;
    const std::vector<std::uint32_t> request = {0x6587, 0x41, 0x4E01};
    const auto library = subset_cff_font_in_process(path, 0, request);
    ASSERT_TRUE(library);
    // .notdef, space, A, uni6587 in the subset, in the font's order.
    EXPECT_EQ(library->glyphs, (Glyphs{{0x20, {1, 250}}, {0x41, {2, 600}}, {0x6587, {3, 1000}}}));
    const auto child = subset_cff_font_external(path, 0, request);
    ASSERT_TRUE(child);
    EXPECT_EQ(library->glyphs, child->glyphs);
    const auto verdict = test::check_with_fonttools(*library, "cff");
    EXPECT_EQ(verdict.status, 0) << verdict.output;
}

TEST(HbSubset, FacesTheLibraryDoesNotCutGiveNone) {
    if (!cff_subset_in_process_available()) GTEST_SKIP() << "built without libharfbuzz-subset";
    test::FontSpec truetype_spec;
    truetype_spec.glyphs = {test::triangle_glyph(0, 100, 100), test::triangle_glyph(10, 900, 800)};
    truetype_spec.advances = {500, 1000};
    truetype_spec.cmap[0x4E2D] = 1;
    const std::string truetype = test::truetype_font(truetype_spec);
    const std::string noto = fs::exists(kNotoSans) ? zvk::test::read_file(kNotoSans) : std::string();
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t face;
    };
    std::vector<Case> cases = {
        {"no bytes", "", 0},
        {"not a font", std::string(4096, 'x'), 0},
        {"a TrueType font, which has no CFF table", truetype, 0},
        {"the head of a CFF font cut off", "OTTO" + std::string(12, '\0'), 0},
    };
    if (!noto.empty()) {
        cases.push_back({"a face past the collection's end", noto, 99});
        cases.push_back({"a collection cut in half", noto.substr(0, noto.size() / 2), kNotoCjkScFace});
    }
    const std::vector<std::uint32_t> request = {0x4E2D, 0x41};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(subset_cff_face_in_process(c.bytes, c.face, request));
    }
    EXPECT_FALSE(subset_cff_font_in_process("/nonexistent/font.otf", 0, request));
}

// The choice, with both ways stood in for: which ran, and whose answer came.
TEST(CffSubsetChoice, TheChildAnswersWhenTheLibraryDoesNot) {
    zvk::test::CleanZvkEnv clean;
    SubsetFont from_library, from_child;
    from_library.glyphs[0x4E2D] = {1, 1000};
    from_child.glyphs[0x4E2D] = {2, 1000};
    struct Case {
        const char* name;
        bool library_answers;
        bool child_answers;
        const char* setting;  // ZVK_CFF_SUBSETTER
        std::string ran;
        std::optional<std::uint16_t> answer;  // the glyph id of the answer
    };
    const std::vector<Case> cases = {
        {"the library's subset is taken", true, true, nullptr, "library ", 1},
        {"a face the library refuses goes to the child", false, true, nullptr, "library child ", 2},
        {"neither gives one", false, false, nullptr, "library child ", std::nullopt},
        {"fonttools asks for the child alone", true, true, "fonttools", "child ", 2},
        {"with spaces around it", true, true, " fonttools\n", "child ", 2},
        {"another value changes nothing", true, true, "harfbuzz", "library ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvk::test::ScopedEnv setting("ZVK_CFF_SUBSETTER", c.setting);
        std::string ran;
        auto way = [&](const char* name, bool answers, const SubsetFont& font) {
            // The child's time limit and ending ride along unused.
            return [&ran, name, answers, &font](const std::string& path, std::uint32_t face,
                                                std::span<const std::uint32_t> code_points, auto&&...) {
                ran += std::string(name) + " ";
                EXPECT_EQ(path, "/fonts/a.ttc");
                EXPECT_EQ(face, 2u);
                EXPECT_EQ(std::vector<std::uint32_t>(code_points.begin(), code_points.end()),
                          (std::vector<std::uint32_t>{0x4E2D}));
                return answers ? std::optional<SubsetFont>(font) : std::nullopt;
            };
        };
        const CffSubsetters subsetters{way("library", c.library_answers, from_library),
                                       way("child", c.child_answers, from_child)};
        const std::vector<std::uint32_t> request = {0x4E2D};
        const auto font = subset_cff_font("/fonts/a.ttc", 2, request, {}, nullptr, subsetters);
        EXPECT_EQ(ran, c.ran);
        ASSERT_EQ(font.has_value(), c.answer.has_value());
        if (font) { EXPECT_EQ(font->glyphs.at(0x4E2D).glyph_id, *c.answer); }
    }
}

// The real ways: a face only the child can open (the library refusing it is
// stood in for) still gives fontTools' subset.
TEST_F(NotoBothWays, ARefusedFaceIsCutByTheChild) {
    zvk::test::CleanZvkEnv clean;
    const CffSubsetters refusing{[](const std::string&, std::uint32_t, std::span<const std::uint32_t>) {
                                     return std::optional<SubsetFont>();
                                 },
                                 default_cff_subsetters().child};
    const std::vector<std::uint32_t> request = {0x4E2D, 0x6587};
    const auto font = subset_cff_font(kNotoSans, kNotoCjkScFace, request, {}, nullptr, refusing);
    const auto child = subset_cff_font_external(kNotoSans, kNotoCjkScFace, request);
    ASSERT_TRUE(font && child);
    EXPECT_EQ(font->glyphs, child->glyphs);
    // fontTools keeps the layout closure and recalculates head: its file is
    // not the library's.
    const auto library = subset_cff_font(kNotoSans, kNotoCjkScFace, request);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->glyphs, child->glyphs);
    EXPECT_NE(library->font_bytes, font->font_bytes);
}

}  // namespace
}  // namespace zvk::font
