// Prose of a corpus paper whose formulas must reach the translator as
// placeholders: set with scripts, relations, norms and Greek capitals of the
// text font on the first pages, where prose that only borrows a math font
// goes as it is.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/segment_restructure.h"
#include "segment/corpus_paper.h"
#include "segment/line_joins.h"
#include "segment/segmentation.h"

namespace zvk::geometry {
namespace {

// The text with every placeholder token taken out.
std::string outside_tokens(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("\u27e6", at);
        if (open == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        const std::size_t close = text.find("\u27e7", open);
        if (close == std::string::npos) break;
        at = close + std::string("\u27e7").size();
    }
    return out;
}

TEST(CorpusFormulaText, FormulasOfTheFirstPagesAreTokens) {
    const auto extraction = test::extract_paper("agarwal11.pdf");
    if (!extraction) GTEST_SKIP() << "no corpus at " << test::kPapers;
    std::vector<Segment> segments =
        segment_glyphs(extraction->glyphs, true, true, extraction->regions, extraction->pages).segments;
    segments = restructure_segments_for_translation(std::move(segments), extraction->glyphs);

    struct Row {
        std::uint32_t page;
        const char* phrase;                 // finds the segment
        std::vector<std::string> formula;  // none of it may be left as text
    };
    const std::vector<Row> rows = {
        // R^{d1×d2}: its indices came back at body size on the baseline.
        {3, "a norm-based regularizer", {"\u2286", "\u00d7", "\u22a5", "\u2208", "d1", "d2"}},
        {1, "is the Frobe", {"|", "\u00b7", "\u03bb", "\u00b5"}},
        {2, "for some", {"\u03d5", "\u0398", "\u2264"}},
        // |||Θ|||_F and ‖Θ‖_∞: the capital between the bars of its norm.
        {2, "serves to control", {"\u0398"}},
        // Ψ²(M(S); ·)
        {4, "we have used the fact that", {"\u03a8"}},
    };
    for (const Row& row : rows) {
        const Segment* found = nullptr;
        for (const Segment& s : segments) {
            if (s.page_index == row.page && s.source.find(row.phrase) != std::string::npos) found = &s;
        }
        ASSERT_NE(found, nullptr) << row.phrase;
        EXPECT_NE(found->source.find("\u27e6"), std::string::npos) << found->source;
        const std::string text = outside_tokens(found->source);
        for (const std::string& piece : row.formula) {
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << " left in: " << found->source;
        }
    }
}

// Text rebuilt around placeholders joins words broken at a line-final
// hyphen as a paragraph without formulas does: every "letter- letter" left in
// it is one the paragraph rule also leaves apart.
TEST(CorpusFormulaText, LineEndHyphensJoinAsInPlainText) {
    for (const char* paper : {"agarwal11.pdf", "P14-1059.pdf"}) {
        const auto extraction = test::extract_paper(paper);
        if (!extraction) GTEST_SKIP() << "no corpus at " << test::kPapers;
        std::vector<Segment> segments =
            segment_glyphs(extraction->glyphs, true, true, extraction->regions, extraction->pages).segments;
        segments = restructure_segments_for_translation(std::move(segments), extraction->glyphs);
        std::size_t with_tokens = 0;
        for (const Segment& s : segments) {
            if (s.source.find("\u27e6") == std::string::npos) continue;
            ++with_tokens;
            const std::string& t = s.source;
            for (std::size_t i = 1; i + 2 < t.size(); ++i) {
                if (t[i] != '-' || t[i + 1] != ' ' || !std::isalpha(static_cast<unsigned char>(t[i - 1])) ||
                    !std::isalpha(static_cast<unsigned char>(t[i + 2]))) {
                    continue;
                }
                RunningText before;
                before.assign(std::string_view(t).substr(0, i + 1));
                EXPECT_NE(before.plan(std::string_view(t).substr(i + 2)).join, LineJoin::drop_hyphen)
                    << paper << " page " << s.page_index << ": " << t.substr(i < 30 ? 0 : i - 30, 60);
            }
        }
        EXPECT_GT(with_tokens, 10u) << paper;
    }
}

}  // namespace
}  // namespace zvk::geometry
