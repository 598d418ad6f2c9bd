// A font's weight read from the stems its program draws: the narrowest ink
// run across the middle of a letter, the lower median of the letters, and
// the fonts of corpus papers whose names hide a bold cut.
#include "font/stem_weight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "font/font_loader.h"
#include "pdf/objects.h"
#include "support/temp_dir.h"

namespace zvk::font {
namespace {

// A contour of straight edges through the corners (in em); reversed, it
// winds the other way and cuts a counter out of the one around it.
OutlineContour polygon(std::initializer_list<std::pair<double, double>> corners, bool reversed = false) {
    OutlineContour contour;
    for (const auto& [x, y] : corners) contour.push_back({x, y, false});
    if (reversed) std::reverse(contour.begin() + 1, contour.end());
    return contour;
}

OutlineContour rectangle(double x0, double y0, double x1, double y1, bool reversed = false) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, reversed);
}

struct RunCase {
    const char* name;
    std::vector<OutlineContour> contours;
    std::optional<double> narrowest;
};

class NarrowestInkRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(NarrowestInkRun, IsTheStemAcrossTheMiddle) {
    const RunCase& c = GetParam();
    const std::optional<double> run = narrowest_ink_run(c.contours);
    ASSERT_EQ(run.has_value(), c.narrowest.has_value());
    if (run) {
        EXPECT_NEAR(*run, *c.narrowest, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Letters, NarrowestInkRun,
    ::testing::Values(
        // An l with a foot serif 0.30 em wide: the stem, not the serif.
        RunCase{"serifed_l",
                {polygon({{0.05, 0.0}, {0.35, 0.0}, {0.35, 0.03}, {0.27, 0.03}, {0.27, 0.70}, {0.13, 0.70},
                          {0.13, 0.03}, {0.05, 0.03}})},
                0.14},
        // An n drawn as overlapping pieces (stems under an arch bar): the
        // pieces join by their winding, and the thinner stem counts.
        RunCase{"n_of_pieces",
                {rectangle(0.0, 0.0, 0.09, 0.45), rectangle(0.30, 0.0, 0.38, 0.40),
                 rectangle(0.0, 0.36, 0.38, 0.45)},
                0.08},
        // A b: a stem overlapping a bowl with its counter cut out; the stem
        // and the bowl's left side make one run, the right side is thinner.
        RunCase{"b_with_counter",
                {rectangle(0.0, 0.0, 0.12, 0.70), rectangle(0.08, 0.0, 0.50, 0.45),
                 rectangle(0.18, 0.08, 0.42, 0.37, true)},
                0.08},
        RunCase{"a_move_alone", {OutlineContour{{0.1, 0.1, false}}}, std::nullopt},
        RunCase{"flat", {rectangle(0.0, 0.2, 0.5, 0.2)}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StemsReadBold, TakeTheLowerMedianAgainstTheBoldStem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::vector<double>, bool>> cases = {
        {{}, false},
        {{0.084, 0.084, 0.084}, false},              // Times Roman
        {{0.139, 0.139, 0.141}, true},               // Times Bold
        {{0.084, 0.139}, false},                     // one heavy letter of two is not enough
        {{0.139, 0.084, 0.139}, true},
        {{kBoldStemEm}, true},
        {{kBoldStemEm - 0.001}, false},
        {{nan, 0.139}, true},                        // a NaN is no measurement
        {{nan}, false},
    };
    for (const auto& [stems, bold] : cases) {
        std::ostringstream shown;
        for (double s : stems) shown << s << ' ';
        EXPECT_EQ(stems_read_bold(stems), bold) << shown.str();
    }
}

TEST(StemLetterNames, AreThePlainLowerCaseUprights) {
    for (const char* name : {"l", "i", "n", "h", "m", "u", "d", "b", "p", "q", "r"}) EXPECT_TRUE(is_stem_letter_name(name)) << name;
    for (const char* name : {"o", "I", "H", "one", "s", "", "lslash", "fi"}) EXPECT_FALSE(is_stem_letter_name(name)) << name;
}

namespace fs = std::filesystem;

// Fonts of corpus papers: the bold cuts whose names say nothing of their
// weight (key-like names, an Arbortext ".B") and regular faces of every kind
// beside them, which must stay regular.
struct CorpusFont {
    const char* paper;
    const char* font;  // the BaseFont after its subset prefix
    bool heavy;
};

constexpr CorpusFont kCorpusFonts[] = {
    {"journal-elsevier.pdf", "AdvPECFD36", true},      // the section headings
    {"journal-elsevier.pdf", "AdvPECFD34", false},
    {"journal-elsevier.pdf", "AdvPECFD32", false},     // the body
    {"journal-elsevier.pdf", "AdvTT5bf2ac07", false},
    {"journal-arbortext.pdf", "AdvTTaf7f9f4f.B", true},
    {"journal-arbortext.pdf", "AdvTT99c4c969", true},  // the abstract's labels
    {"journal-arbortext.pdf", "AdvTTe45e47d2", false},
    {"journal-arbortext.pdf", "AdvTT86d47313", false},
    {"journal-arbortext.pdf", "FrutigerLTStd-Roman", false},
    {"journal-arbortext.pdf", "FrutigerLTStd-Bold", true},
    {"map-reduce.pdf", "Times-Roman~18", false},
    {"map-reduce.pdf", "Times-Bold~1e", true},
    {"map-reduce.pdf", "Courier~2c", false},
    {"ephaptic-coupling.pdf", "MinionPro-Regular", false},
    {"ephaptic-coupling.pdf", "HelveticaLTStd-Roman", false},
    {"ephaptic-coupling.pdf", "TradeGothicLTStd-Bd2", true},
};

TEST(StemWeightCorpus, BoldCutsReadHeavyAndRegularFacesDoNot) {
    const fs::path papers = fs::path(ZVK_CORPUS_DIR) / "papers";
    if (!fs::exists(papers)) GTEST_SKIP() << "no corpus at " << papers;
    for (const CorpusFont& want : kCorpusFonts) {
        auto doc = pdf::Document::from_bytes(test::read_file((papers / want.paper).string()), pdf::LoadSettings{});
        ASSERT_TRUE(doc) << want.paper;
        FontCache cache;
        bool found = false;
        for (const auto& id : doc->page_ids()) {
            const pdf::Object resources = resolve_object(*doc, doc->object(id).get("Resources"));
            if (!resources.is_dictionary()) continue;
            for (const auto& [name, entry] : read_resource_category(*doc, resources, "Font")) {
                const auto font = cache.font_for(*doc, name, entry);
                const std::string& base = font->base_font;
                const std::size_t plus = base.find('+');
                if ((plus == std::string::npos ? base : base.substr(plus + 1)) != want.font) continue;
                found = true;
                EXPECT_EQ(font->heavy_stems, want.heavy) << want.paper << " " << base;
            }
        }
        EXPECT_TRUE(found) << want.paper << " " << want.font;
    }
}

}  // namespace
}  // namespace zvk::font
