#include "rewrite/output/fallback_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zvk::rewrite {
namespace {

font::SubsetFont face_of(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& chars) {
    font::SubsetFont f;
    f.units_per_em = 1000;
    for (const auto& [c, id] : chars) f.glyphs[c] = {id, 1000};
    return f;
}

// The group's face maps the ideographs and the digits; the fallback face
// the fraction slash and the s with comma.
std::vector<FontEntry> entries() {
    return {FontEntry{"ZVK0", face_of({{0x6BCF, 10}, {'1', 11}, {'4', 14}})},
            FontEntry{"ZVK1", face_of({{0x2044, 5}, {0x0219, 6}})}};
}

TextRun run_of(std::string text, std::vector<float> advances, std::vector<float> gaps = {}) {
    TextRun run;
    run.font_resource = "ZVK0";
    run.text = std::move(text);
    run.advances = std::move(advances);
    run.gap_adjustments = std::move(gaps);
    run.x = 100;
    run.baseline = 700;
    run.font_size = 10;
    run.source_glyph_ids = {7, 8};
    return run;
}

struct Piece {
    std::string resource;
    std::string text;
    float x;
    std::vector<std::uint16_t> ids;
};

// A run is cut around each character its face lacks and the fallback maps,
// every piece at the x the run's advances and gaps give it; what the
// fallback cannot draw, a run already in the fallback face and a run whose
// advances do not number its characters stay whole.
TEST(FallbackRuns, LackingCharactersAreCutOutIntoTheFallbackFace) {
    struct Case {
        const char* name;
        TextRun run;
        std::string fallback;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases = {
        {"between digits", run_of("\u6bcf1\u20444\u6bcf", {10, 5, 10, 5, 10}), "ZVK1",
         {{"ZVK0", "\u6bcf1", 100, {10, 11}}, {"ZVK1", "\u2044", 115, {5}}, {"ZVK0", "4\u6bcf", 125, {14, 10}}}},
        {"gaps count", run_of("1\u2044\u02194", {5, 10, 10, 5}, {1, 2, 3}), "ZVK1",
         {{"ZVK0", "1", 100, {11}}, {"ZVK1", "\u2044\u0219", 106, {5, 6}}, {"ZVK0", "4", 131, {14}}}},
        {"nothing lacking", run_of("\u6bcf14", {10, 5, 5}), "ZVK1", {{"ZVK0", "\u6bcf14", 100, {}}}},
        {"the fallback lacks it too", run_of("1\u22154", {5, 10, 5}), "ZVK1", {{"ZVK0", "1\u22154", 100, {}}}},
        {"no fallback entry", run_of("1\u20444", {5, 10, 5}), "", {{"ZVK0", "1\u20444", 100, {}}}},
        {"advances short", run_of("1\u20444", {5, 10}), "ZVK1", {{"ZVK0", "1\u20444", 100, {}}}},
    };
    for (const Case& c : cases) {
        std::vector<TextRun> runs = {c.run};
        const std::vector<FontEntry> fonts = entries();
        draw_lacking_chars_from_fallback(runs, fonts, c.fallback);
        ASSERT_EQ(runs.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].font_resource, c.pieces[i].resource) << c.name << " " << i;
            EXPECT_EQ(runs[i].text, c.pieces[i].text) << c.name << " " << i;
            EXPECT_FLOAT_EQ(runs[i].x, c.pieces[i].x) << c.name << " " << i;
            EXPECT_EQ(runs[i].baseline, 700.0f) << c.name << " " << i;
            EXPECT_EQ(runs[i].source_glyph_ids, (std::vector<std::uint32_t>{7, 8})) << c.name << " " << i;
            // A run left whole keeps the ids it came with (none here).
            EXPECT_EQ(runs[i].output_glyph_ids, c.pieces[i].ids) << c.name << " " << i;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
