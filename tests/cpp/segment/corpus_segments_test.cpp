// Translation segments of the corpus papers: every glyph with text is either
// in one segment or left out with a reason, and on glia-calcium-waves.pdf the
// paragraphs broken by its column and page breaks come back together while
// its running heads and page numbers stay apart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "base/text.h"
#include "segment/corpus_paper.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

namespace fs = std::filesystem;

using test::kPapers;

struct Segmented {
    ExtractedDocument extraction;
    SegmentationResult result;
};

std::optional<Segmented> segment_paper(const fs::path& path) {
    auto extraction = test::extract_paper(path);
    if (!extraction) return std::nullopt;
    Segmented out;
    out.extraction = std::move(*extraction);
    out.result = segment_glyphs(out.extraction.glyphs, true, true, out.extraction.regions, out.extraction.pages);
    return out;
}

TEST(CorpusSegments, EveryGlyphWithTextIsInOneSegmentOrSkipped) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    std::size_t papers = 0;
    for (const auto& entry : fs::directory_iterator(kPapers)) {
        if (entry.path().extension() != ".pdf") continue;
        ++papers;
        const std::string name = entry.path().filename().string();
        auto segmented = segment_paper(entry.path());
        ASSERT_TRUE(segmented) << name;
        const auto& glyphs = segmented->extraction.glyphs;
        std::vector<int> in_segments(glyphs.size(), 0);
        std::vector<bool> skipped(glyphs.size(), false);
        for (const Segment& segment : segmented->result.segments) {
            ASSERT_FALSE(segment.glyph_ids.empty()) << name;
            EXPECT_FALSE(trim_white_space(segment.source).empty()) << name << " segment " << segment.id;
            for (std::uint32_t id : segment.glyph_ids) ++in_segments.at(id);
        }
        for (const SkippedGlyph& s : segmented->result.skipped) skipped.at(s.glyph_id) = true;
        std::size_t lost = 0, doubled = 0, both = 0;
        std::string first_problem;
        for (const Glyph& g : glyphs) {
            if (g.unmapped || trim_white_space(g.unicode).empty()) continue;
            // Text no reader sees (a label a later fill paints over) leaves
            // the lines without a record, on purpose; it must only never be
            // in two places at once.
            if (g.invisible && !skipped[g.id] && in_segments[g.id] == 0) continue;
            const int count = in_segments[g.id];
            const char* problem = nullptr;
            if (skipped[g.id] && count > 0) {
                ++both;
                problem = "segment and skipped";
            } else if (!skipped[g.id] && count == 0) {
                ++lost;
                problem = "neither segment nor skipped";
            } else if (count > 1) {
                ++doubled;
                problem = "in two segments";
            }
            if (problem && first_problem.empty()) {
                first_problem = std::string(problem) + ": glyph " + std::to_string(g.id) + " '" + g.unicode +
                                "' on page " + std::to_string(g.page_index + 1);
            }
        }
        EXPECT_EQ(lost + doubled + both, 0u) << name << ": " << lost << " lost, " << doubled << " doubled, " << both
                                             << " both; first " << first_problem;
        // The ids number the list.
        for (std::size_t i = 0; i < segmented->result.segments.size(); ++i) {
            EXPECT_EQ(segmented->result.segments[i].id, i) << name;
        }
    }
    EXPECT_GE(papers, 14u);
}

// glia-calcium-waves.pdf: body text of size 9.48 in two columns (x 60-300 and
// 311-551) on file pages 2 to 11, a running head and page number on every
// page at baseline 725.
class GliaSegments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(kPapers)) return;
        segmented_ = new std::optional<Segmented>(segment_paper(kPapers / "glia-calcium-waves.pdf"));
    }
    static void TearDownTestSuite() {
        delete segmented_;
        segmented_ = nullptr;
    }
    void SetUp() override {
        if (!segmented_) GTEST_SKIP() << "no corpus at " << kPapers;
        ASSERT_TRUE(segmented_->has_value());
    }
    static const Segmented& paper() { return **segmented_; }

    // The text without white space and with U+FB01 as "fi".
    static std::string folded(std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.substr(i, 3) == "\xEF\xAC\x81") {
                out += "fi";
                i += 2;
            } else if (text[i] != ' ' && text[i] != '\n' && text[i] != '\t') {
                out += text[i];
            }
        }
        return out;
    }

    // The segment whose folded source holds the folded `text`; none when no
    // segment or more than one does.
    static const Segment* segment_holding(std::string_view text) {
        const Segment* found = nullptr;
        const std::string wanted = folded(text);
        for (const Segment& s : paper().result.segments) {
            if (folded(s.source).find(wanted) == std::string::npos) continue;
            if (found) return nullptr;
            found = &s;
        }
        return found;
    }

    static bool is_body_glyph(const Glyph& g) {
        return g.page_index >= 1 && g.page_index <= 10 && std::fabs(g.font_size - 9.48f) < 0.05f &&
               g.matrix[5] < 715.0f;
    }

    static std::optional<Segmented>* segmented_;
};

std::optional<Segmented>* GliaSegments::segmented_ = nullptr;

TEST_F(GliaSegments, ParagraphsBrokenByColumnsAndPagesAreOneSegment) {
    // Texts compare without spaces and with the fi ligature spelt out: the
    // paper sets some lines so tightly that their words run together
    // ("mediatesintercellularcommunication", file page 8), and it prints
    // "field" with the ligature.
    struct Case {
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        // page 2, the foot of the left column on into the right one, past the
        // running head "CHARLES" at the top of the right column, and on past
        // "2.57 ± .97 (n = 12", whose "±" and "=" have no Unicode mapping
        {"Rapid perfusion of the extracellular medium", "cally stimulated during rapid medium perfusion"},
        {"Rapid perfusion of the extracellular medium", "higher rate in the direction of perfusion"},
        {"Rapid perfusion of the extracellular medium", "usually to the edge of the imaged field."},
        // pages 7 to 8
        {"is the messenger that", "mediates intercellular communication"},
        // pages 8 to 9: the foot of page 8's right column goes on at the top
        // of page 9's left column; the foot's last words follow a "Ca2+"
        // whose "+" has no Unicode mapping and cut its line in two
        {"raise the possibility that glial", "waves are involved"},
        {"glial Ca\u00b2 waves are involved", "in patterns of signaling"},
        // page 8, a word hyphenated across the columns
        {"signaling suggesting", "signaling suggesting"},
    };
    for (const Case& c : cases) {
        const Segment* segment = segment_holding(c.first);
        ASSERT_NE(segment, nullptr) << "no single segment holds \"" << c.first << "\"";
        EXPECT_NE(folded(segment->source).find(folded(c.second)), std::string::npos)
            << "\"" << c.first << "\" and \"" << c.second << "\" apart; segment: " << segment->source;
    }
}

TEST_F(GliaSegments, JoinsGoOnToTheNextColumnInReadingOrder) {
    const auto& glyphs = paper().extraction.glyphs;
    std::vector<std::string> wrong;
    for (const Segment& s : paper().result.segments) {
        std::optional<std::pair<std::uint32_t, int>> previous;  // page, column
        for (std::uint32_t id : s.glyph_ids) {
            const Glyph& g = glyphs.at(id);
            if (!is_body_glyph(g)) continue;
            const std::pair<std::uint32_t, int> here{g.page_index, g.matrix[4] < 305.5f ? 0 : 1};
            if (previous && here != *previous) {
                const bool next_column = here.first == previous->first && previous->second == 0 && here.second == 1;
                const bool next_page = here.first == previous->first + 1 && previous->second == 1 && here.second == 0;
                if (!next_column && !next_page) {
                    wrong.push_back("segment " + std::to_string(s.id) + " goes from page " +
                                    std::to_string(previous->first + 1) + " column " +
                                    std::to_string(previous->second) + " to page " + std::to_string(here.first + 1) +
                                    " column " + std::to_string(here.second) + ": " + s.source.substr(0, 80));
                }
            }
            previous = here;
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " joins out of order, first: " << wrong.front();
}

TEST_F(GliaSegments, RunningHeadsAndPageNumbersStayOutOfBodySegments) {
    const auto& glyphs = paper().extraction.glyphs;
    std::vector<std::string> wrong;
    std::size_t head_segments = 0;
    for (const Segment& s : paper().result.segments) {
        bool body = false;
        bool head = false;
        for (std::uint32_t id : s.glyph_ids) {
            const Glyph& g = glyphs.at(id);
            body = body || is_body_glyph(g);
            head = head || (g.page_index >= 1 && g.matrix[5] > 720.0f);
        }
        if (head) ++head_segments;
        if (body && head) wrong.push_back(s.source.substr(0, 80));
        if (body) {
            EXPECT_EQ(s.source.find("CHARLES"), std::string::npos) << s.source.substr(0, 80);
            EXPECT_EQ(s.source.find("CALCIUM WAVES IN GLIA"), std::string::npos) << s.source.substr(0, 80);
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " body segments hold a head, first: " << wrong.front();
    // Heads and page numbers are segments of their own (ten heads and ten
    // numbers; a head and its number may share a line).
    EXPECT_GE(head_segments, 10u);
}

}  // namespace
}  // namespace zvk
