// The contents pass on a paper whose contents lines are each one operation
// (title, leader dots and page number in one TJ): with every title
// translated two characters wide, each line's number is drawn once where it
// was, a line gets one leader run from just after the translation to just
// before its number unless the translation reaches the old dots, and nothing
// an erased operation shows is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "rewrite/placement/toc_rewrite.h"
#include "segment/corpus_paper.h"
#include "segment/glyph_order.h"
#include "toc_fixture.h"

namespace zvk::rewrite {
namespace {

struct ContentsLine {
    std::vector<std::uint32_t> title, dots, number;
    std::string number_text;
};

// An operation that shows letters, then ten or more full stops, then one to
// three digits and nothing else but white space.
std::optional<ContentsLine> contents_line(const std::vector<std::uint32_t>& ids, const std::vector<Glyph>& glyphs) {
    std::size_t last_letter = ids.size();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string& t = glyphs[ids[i]].unicode;
        if (t.size() == 1 && is_ascii_letter(static_cast<unsigned char>(t[0]))) last_letter = i;
    }
    if (last_letter == ids.size()) return std::nullopt;
    ContentsLine line;
    for (std::size_t i = 0; i <= last_letter; ++i) line.title.push_back(ids[i]);
    for (std::size_t i = last_letter + 1; i < ids.size(); ++i) {
        const std::string& t = glyphs[ids[i]].unicode;
        if (t == ".") {
            if (!line.number.empty()) return std::nullopt;
            line.dots.push_back(ids[i]);
        } else if (t.size() == 1 && is_ascii_digit(static_cast<unsigned char>(t[0]))) {
            line.number.push_back(ids[i]);
            line.number_text += t;
        } else if (t.find_first_not_of(' ') != std::string::npos) {
            return std::nullopt;
        }
    }
    if (line.dots.size() < 10 || line.number.empty() || line.number.size() > 3) return std::nullopt;
    return line;
}

TEST(TocRewriteCorpus, OneLeaderAndOneNumberPerContentsLine) {
    auto extraction = zvk::test::extract_paper("bug886717.pdf");
    if (!extraction) GTEST_SKIP() << "corpus paper not available";
    test::TocCall call;
    call.glyphs = std::move(extraction->glyphs);
    for (std::size_t i = 0; i < call.glyphs.size(); ++i) ASSERT_EQ(call.glyphs[i].id, i);
    std::vector<ContentsLine> lines;
    for (const auto& [key, ids] : build_operator_map(call.glyphs)) {
        if (auto line = contents_line(ids, call.glyphs)) lines.push_back(std::move(*line));
    }
    std::sort(lines.begin(), lines.end(), [](const ContentsLine& a, const ContentsLine& b) { return a.dots < b.dots; });
    ASSERT_GE(lines.size(), 40u);
    for (const ContentsLine& line : lines) {
        const Glyph& first = call.glyphs[line.title.front()];
        const float right = glyph_right_edge(call.glyphs[line.title.back()]);
        const float left = glyph_left_edge(first);
        // A translation two characters wide, at most as wide as the source.
        call.translated(line.title, left, std::min(2.0f * first.font_size, right - left), first.matrix[5],
                        first.page_index);
        for (const std::uint32_t id : line.dots) {
            test::keep_as_toc(call.glyphs[id]);
            call.keep_reasons[id] = "toc";
        }
        for (const std::uint32_t id : line.number) {
            test::keep_as_toc(call.glyphs[id]);
            call.keep_reasons[id] = "toc";
        }
    }
    call.fonts.push_back({"ZVKF", test::font_mapping(".0123456789", 278)});
    call.derive_co_drawn();
    call.run();
    test::expect_nothing_lost(call, "bug886717");

    std::vector<std::string> numbers;
    std::size_t fallbacks = 0;
    for (const ContentsLine& line : lines) {
        const Glyph& dot = call.glyphs[line.dots.front()];
        const float s = std::max(dot.font_size, 1.0f);
        // The number: one run, its digits, ending where they ended.
        std::vector<const TextRun*> label;
        for (const TextRun* run : call.new_runs()) {
            if (run->source_glyph_ids == line.number) label.push_back(run);
        }
        ASSERT_EQ(label.size(), 1u) << line.number_text;
        EXPECT_EQ(label[0]->text, line.number_text);
        float number_right = 0.0f;
        float number_left = glyph_left_edge(call.glyphs[line.number.front()]);
        for (const std::uint32_t id : line.number) {
            number_right = std::max(number_right, glyph_right_edge(call.glyphs[id]));
            number_left = std::min(number_left, glyph_left_edge(call.glyphs[id]));
        }
        EXPECT_NEAR(text_run_right_end(*label[0]), number_right, 0.01f) << line.number_text;
        // The leader: one run from 0.75 x size after the translation to 0.35 x
        // size before the number, standing for every dot of the line.
        std::vector<const TextRun*> leaders;
        for (const TextRun* run : call.new_runs()) {
            if (run->text.front() != '.') continue;
            std::vector<std::uint32_t> sorted = run->source_glyph_ids;
            std::sort(sorted.begin(), sorted.end());
            if (sorted == line.dots) leaders.push_back(run);
        }
        ASSERT_EQ(call.runs_drawing(line.title.front()).size(), 1u) << line.number_text;
        const TextRun* translation = call.runs_drawing(line.title.front()).front();
        float row_left = glyph_left_edge(dot);
        for (const std::uint32_t id : line.dots) row_left = std::min(row_left, glyph_left_edge(call.glyphs[id]));
        if (text_run_right_end(*translation) + 1.75f * s >= row_left) {
            // The translation reaches the old dots: each is drawn where it was.
            ++fallbacks;
            for (const std::uint32_t id : line.dots) EXPECT_EQ(call.runs_drawing(id).size(), 1u);
        } else {
            ASSERT_EQ(leaders.size(), 1u) << line.number_text;
            EXPECT_NEAR(leaders[0]->x, text_run_right_end(*translation) + 0.75f * s, 0.01f) << line.number_text;
            EXPECT_NEAR(text_run_right_end(*leaders[0]), number_left - 0.35f * s, 0.05f) << line.number_text;
        }
        for (const std::uint32_t id : line.dots) EXPECT_TRUE(call.erased_ids.contains(id));
        numbers.push_back(line.number_text);
    }
    ASSERT_GE(numbers.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + 5),
              (std::vector<std::string>{"3", "5", "7", "9", "11"}));
    EXPECT_EQ(numbers.back(), "73");
    // Most lines get a new leader.
    EXPECT_LT(fallbacks, lines.size() / 4);
}

}  // namespace
}  // namespace zvk::rewrite
