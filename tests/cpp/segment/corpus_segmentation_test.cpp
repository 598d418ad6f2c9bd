// Segmentation's lines on the corpus papers: they hold the words pdftotext
// finds, keep the two columns of a journal page apart, and leave rotated
// margin text out.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "api/pdf_files.h"
#include "base/utf8.h"
#include "segment/corpus_paper.h"
#include "segment/attach_passes.h"
#include "segment/glyph_lines.h"
#include "segment/line_text.h"
#include "segment/segmentation.h"
#include "support/pdftotext.h"

namespace zvk {
namespace {

namespace fs = std::filesystem;

using test::kPapers;

struct Segmented {
    ExtractedDocument extraction;
    LineGrouping grouping;
};

std::optional<Segmented> segment_paper(const std::string& name) {
    auto extraction = test::extract_paper(name);
    if (!extraction) return std::nullopt;
    Segmented out;
    out.extraction = std::move(*extraction);
    out.grouping = build_line_groups(group_glyph_lines(out.extraction.glyphs), true, true, out.extraction.regions,
                                     out.extraction.pages, collect_unmapped_glyphs(out.extraction.glyphs));
    return out;
}

// The letter an accented letter is built on (é, and ı as pdftotext writes
// the i under an accent, both read as their plain letter), or the letter
// itself.
char32_t base_letter(char32_t c) {
    if (c == 0x0131) return U'i';
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed;
    if (U_FAILURE(status) || nfd == nullptr || !nfd->getDecomposition(static_cast<UChar32>(c), decomposed)) return c;
    return static_cast<char32_t>(decomposed.char32At(0));
}

// Words of three or more letters (ASCII case folded, accents dropped: our
// lines join an accent drawn as a glyph of its own to its letter, pdftotext
// writes it as a combining mark), counted.
std::map<std::string, long> words_of(const std::string& text) {
    std::map<std::string, long> words;
    std::string word;
    std::size_t letters = 0;
    auto flush = [&] {
        if (letters >= 3) ++words[word];
        word.clear();
        letters = 0;
    };
    // pdftotext spells out the Latin ligatures; the glyphs keep them.
    static const std::map<char32_t, const char*> kLigatures{
        {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB05, "st"}, {0xFB06, "st"}};
    for (Utf8Step step : Utf8Range(text)) {
        char32_t c = step.scalar;
        if (auto lig = kLigatures.find(c); lig != kLigatures.end()) {
            word += lig->second;
            letters += std::char_traits<char>::length(lig->second);
            continue;
        }
        if (step.valid && u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK) continue;
        if (step.valid && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) {
            c = base_letter(c);
            if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
            append_utf8(word, c);
            ++letters;
        } else {
            flush();
        }
    }
    flush();
    return words;
}

// The share of `a`'s words (with their counts) that `b` holds too.
double share_held(const std::map<std::string, long>& a, const std::map<std::string, long>& b) {
    long total = 0;
    long held = 0;
    for (const auto& [word, count] : a) {
        total += count;
        auto it = b.find(word);
        held += std::min(count, it == b.end() ? 0L : it->second);
    }
    return total == 0 ? 1.0 : static_cast<double>(held) / static_cast<double>(total);
}

TEST(CorpusSegmentation, LinesHoldPdftotextsWords) {
    // pdftotext in raw mode: its reading order would join the halves of a
    // word hyphenated at a line end and split small capitals where the size
    // changes, neither of which a line text does. Each threshold is the
    // smaller of the two shares measured for the paper, rounded down. What
    // is left apart: spacing inside formulas (italic corrections, thin
    // spaces) differs from pdftotext's; rotated text is a margin skip
    // (the copyright line of every ephaptic-coupling page, map-reduce's axis
    // labels); accents drawn as glyphs of their own over no letter of the
    // line stay in the word; and ephaptic-coupling's lines that run over
    // both columns, whose gutter the gap rules keep (the rows of
    // GroupGlyphLines.TwoColumnsOnOneBaseline show why).
    struct Case {
        const char* file;
        double threshold;
    } cases[] = {
        {"0807.3577.pdf", 0.99},
        {"1001._0908.0054.pdf", 0.99},
        {"P07-1088.pdf", 0.99},
        {"P14-1059.pdf", 0.99},
        {"agarwal11.pdf", 0.99},
        {"bohnet09.pdf", 0.99},
        {"bug886717.pdf", 0.99},
        {"c921a74c209e720534939dfa191d639e647dd242.pdf", 0.99},
        {"ephaptic-coupling.pdf", 0.98},
        {"gadr.pdf", 0.99},
        {"glia-calcium-waves.pdf", 0.99},
        {"map-reduce.pdf", 0.99},
        {"mono04.pdf", 0.99},
        {"pdkids.pdf", 0.99},
    };
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    for (const Case& c : cases) {
        auto expected = test::pdftotext((kPapers / c.file).string(), test::PdftotextMode::raw);
        if (!expected) GTEST_SKIP() << "pdftotext is not available";
        auto segmented = segment_paper(c.file);
        ASSERT_TRUE(segmented) << c.file;
        std::string ours;
        for (const LineGroup& group : segmented->grouping.groups) {
            for (const TextLine& line : group.lines) ours += line.text + "\n";
        }
        // What the skip passes take out of translation (contents leaders,
        // figure and table text, code, recognition noise such as formulas
        // and reference lines full of numbers and loose accents) was in the
        // lines all the same: each
        // run's glyphs with such a skip count as a line of their own.
        std::set<std::uint32_t> left_out;
        for (const SkippedGlyph& s : segmented->grouping.skipped) {
            if (s.reason != "margin") left_out.insert(s.glyph_id);
        }
        for (const auto& run : group_glyph_lines(segmented->extraction.glyphs)) {
            std::vector<const Glyph*> kept_out;
            for (const Glyph* g : run) {
                if (left_out.contains(g->id)) kept_out.push_back(g);
            }
            if (!kept_out.empty()) ours += line_text_from_glyphs(kept_out) + "\n";
        }
        const auto theirs_words = words_of(*expected);
        const auto our_words = words_of(ours);
        const double held_of_theirs = share_held(theirs_words, our_words);
        const double held_of_ours = share_held(our_words, theirs_words);
        std::printf("%s: %.4f of pdftotext's words in our lines, %.4f of ours in pdftotext's\n", c.file,
                    held_of_theirs, held_of_ours);
        EXPECT_GE(held_of_theirs, c.threshold) << c.file;
        EXPECT_GE(held_of_ours, c.threshold) << c.file;
    }
}

// glia-calcium-waves.pdf sets its body (size 9.48) in columns at x 60–300 and
// 311–551; the gutter of about 11 is barely wider than 1.25 × the body size,
// the column-gap threshold of a run. On file pages 2 to 11 no body line may
// reach over the gutter, and no line group may gather body lines of both
// columns of a page (paragraphs are assembled within groups).
TEST(CorpusSegmentation, GliaCalciumWavesKeepsItsColumnsApart) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    auto segmented = segment_paper("glia-calcium-waves.pdf");
    ASSERT_TRUE(segmented);
    constexpr float kBodySize = 9.48f;
    constexpr float kGutterMiddle = 305.5f;
    std::map<std::uint32_t, std::pair<int, int>> body_lines;  // page: left, right
    std::vector<std::string> crossing;
    std::vector<std::string> mixed_groups;
    for (std::size_t g = 0; g < segmented->grouping.groups.size(); ++g) {
        std::map<std::uint32_t, std::pair<bool, bool>> sides;  // page: left, right
        for (const TextLine& line : segmented->grouping.groups[g].lines) {
            if (line.page_index < 1 || line.page_index > 10 || std::fabs(line.size - kBodySize) > 0.05f) continue;
            const std::string where = "page " + std::to_string(line.page_index + 1) + " y " +
                                      std::to_string(line.y) + ": " + line.text;
            if (line.x0 < kGutterMiddle && line.x1 > kGutterMiddle) {
                crossing.push_back(where);
            } else if (line.x1 <= kGutterMiddle) {
                ++body_lines[line.page_index].first;
                sides[line.page_index].first = true;
            } else {
                ++body_lines[line.page_index].second;
                sides[line.page_index].second = true;
            }
        }
        for (const auto& [page, both] : sides) {
            if (both.first && both.second) {
                mixed_groups.push_back("group " + std::to_string(g) + " on page " + std::to_string(page + 1));
            }
        }
    }
    EXPECT_TRUE(crossing.empty()) << crossing.size() << " body lines over the gutter, first: " << crossing.front();
    EXPECT_TRUE(mixed_groups.empty()) << mixed_groups.size() << " groups hold both columns, first: "
                                      << mixed_groups.front();
    // Seven of the pages hold body text in both columns (page 3 is a figure,
    // pages 10 and 11 end in references of a smaller size), so the checks
    // above have something to hold.
    int two_column_pages = 0;
    for (const auto& [page, counts] : body_lines) {
        if (counts.first >= 20 && counts.second >= 20) ++two_column_pages;
    }
    EXPECT_EQ(two_column_pages, 7);
}

// A script set against the glyph it belongs to stays in that glyph's line,
// where the walk cut the formula into lines at its unmapped accents (P14's
// W with its index 2 across the accent over the v after it) or a lowered
// script split its line (glia's "Vm,"): cut apart, the index opens the next
// segment and is drawn full size on the baseline.
TEST(CorpusSegmentation, ScriptsStayInTheLineOfTheGlyphTheyTouch) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    struct Case {
        const char* paper;
        std::uint32_t page;  // from 0
        const char* first;
        float first_x;  // origin
        const char* second;
        float second_x;
    };
    const Case cases[] = {
        {"P14-1059.pdf", 1, "W", 432.68f, "2", 442.99f},
        {"P14-1059.pdf", 1, "W", 399.15f, "1", 409.46f},
        {"P14-1059.pdf", 1, "R", 353.07f, "(", 359.35f},
        {"glia-calcium-waves.pdf", 5, "m", 504.64f, ",", 509.08f},
    };
    std::map<std::string, Segmented> papers;
    for (const Case& c : cases) {
        if (!papers.contains(c.paper)) {
            auto segmented = segment_paper(c.paper);
            ASSERT_TRUE(segmented) << c.paper;
            papers.emplace(c.paper, std::move(*segmented));
        }
        const Segmented& segmented = papers.at(c.paper);
        auto find = [&](const char* text, float x) -> const Glyph* {
            for (const Glyph& g : segmented.extraction.glyphs) {
                if (g.page_index == c.page && g.unicode == text && std::fabs(g.matrix[4] - x) < 0.05f) return &g;
            }
            return nullptr;
        };
        const Glyph* first = find(c.first, c.first_x);
        const Glyph* second = find(c.second, c.second_x);
        ASSERT_NE(first, nullptr) << c.paper << " " << c.first;
        ASSERT_NE(second, nullptr) << c.paper << " " << c.second;
        const TextLine* home = nullptr;
        const TextLine* other = nullptr;
        for (const LineGroup& group : segmented.grouping.groups) {
            for (const TextLine& line : group.lines) {
                if (std::ranges::find(line.glyphs, first) != line.glyphs.end()) home = &line;
                if (std::ranges::find(line.glyphs, second) != line.glyphs.end()) other = &line;
            }
        }
        ASSERT_NE(home, nullptr) << c.paper << " " << c.first;
        EXPECT_EQ(home, other) << c.paper << " page " << c.page + 1 << ": " << c.first << c.second << " in \""
                               << home->text << "\" and \"" << (other ? other->text : std::string("none")) << "\"";
    }
}

// The glyphs of `page` turned by about a quarter turn (|b| and |c| well above
// |a| and |d|), in extraction order, and their text.
struct TurnedGlyphs {
    std::vector<const Glyph*> glyphs;
    std::string text;
};

TurnedGlyphs turned_glyphs(const ExtractedDocument& extraction, std::uint32_t page, float min_x, float max_x) {
    TurnedGlyphs out;
    for (const Glyph& g : extraction.glyphs) {
        const float e = g.matrix[4];
        if (g.page_index != page || !(e >= min_x && e <= max_x)) continue;
        if (std::fabs(g.matrix[1]) > 2 * std::fabs(g.matrix[0]) && std::fabs(g.matrix[2]) > 2 * std::fabs(g.matrix[3])) {
            out.glyphs.push_back(&g);
            out.text += g.unicode;
        }
    }
    return out;
}

// ephaptic-coupling.pdf prints its copyright notice upwards in the left
// margin of each of its 8 pages, and labels figure axes upwards ("Ve (mV)").
// Those glyphs are "margin" skips and appear in no line.
TEST(CorpusSegmentation, EphapticCouplingsTurnedTextIsMarginSkips) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    auto segmented = segment_paper("ephaptic-coupling.pdf");
    ASSERT_TRUE(segmented);
    const ExtractedDocument& extraction = segmented->extraction;
    std::map<std::uint32_t, std::string> margin;
    for (const SkippedGlyph& s : segmented->grouping.skipped) margin.emplace(s.glyph_id, s.reason);
    std::set<std::uint32_t> in_lines;
    for (const LineGroup& group : segmented->grouping.groups) {
        for (const TextLine& line : group.lines) {
            for (const Glyph* g : line.glyphs) in_lines.insert(g->id);
        }
    }
    auto expect_margin_skips = [&](const TurnedGlyphs& turned, const std::string& what) {
        for (const Glyph* g : turned.glyphs) {
            auto it = margin.find(g->id);
            EXPECT_TRUE(it != margin.end() && it->second == "margin") << what << ": glyph " << g->id;
            EXPECT_FALSE(in_lines.contains(g->id)) << what << ": glyph " << g->id;
        }
    };
    ASSERT_EQ(extraction.pages.size(), 8u);
    for (std::uint32_t page = 0; page < 8; ++page) {
        TurnedGlyphs notice = turned_glyphs(extraction, page, 0, 40);
        EXPECT_NE(notice.text.find("2011 Nature America, Inc."), std::string::npos) << "page " << page + 1;
        EXPECT_NE(notice.text.find("All rights reserved."), std::string::npos) << "page " << page + 1;
        expect_margin_skips(notice, "copyright of page " + std::to_string(page + 1));
    }
    // Figure 1 (file page 2): the axes of its panels read "Ve (mV)", "Vi (mV)"
    // and "Ve amplitude (mV)".
    TurnedGlyphs axes = turned_glyphs(extraction, 1, 300, 500);
    EXPECT_NE(axes.text.find("Ve amplitude (mV)"), std::string::npos) << axes.text;
    std::size_t units = 0;
    for (std::size_t at = axes.text.find("(mV)"); at != std::string::npos; at = axes.text.find("(mV)", at + 1)) ++units;
    EXPECT_EQ(units, 6u) << axes.text;
    expect_margin_skips(axes, "axis labels of page 2");
}

// None of the papers is scanned, and none sets rule columns, stroke lines or
// letters stacked at the page edge: on every paper no page loses all its
// glyphs as "ocr" (only single lines do: formulas, number-heavy lines), and
// every "margin" skip is a glyph turned sideways.
TEST(CorpusSegmentation, PapersLoseNoPageToRecognitionNoiseAndOnlyTurnedGlyphsToTheMargin) {
    if (!fs::exists(kPapers)) GTEST_SKIP() << "no corpus at " << kPapers;
    std::size_t ocr_lines = 0;
    for (const auto& entry : fs::directory_iterator(kPapers)) {
        if (entry.path().extension() != ".pdf") continue;
        const std::string name = entry.path().filename().string();
        auto segmented = segment_paper(name);
        ASSERT_TRUE(segmented) << name;
        const ExtractedDocument& extraction = segmented->extraction;
        std::map<std::uint32_t, std::size_t> page_glyphs;  // of the glyph lines
        std::set<std::uint32_t> ocr;
        for (const GlyphRun& run : group_glyph_lines(extraction.glyphs)) {
            page_glyphs[run.front()->page_index] += run.size();
        }
        std::map<std::uint32_t, std::size_t> ocr_on_page;
        for (const SkippedGlyph& s : segmented->grouping.skipped) {
            const Glyph& g = extraction.glyphs.at(s.glyph_id);
            if (s.reason == "ocr") {
                ++ocr_on_page[g.page_index];
                ocr.insert(s.glyph_id);
            } else if (s.reason == "margin") {
                EXPECT_TRUE(std::fabs(g.matrix[1]) > 1 && std::fabs(g.matrix[2]) > 1)
                    << name << ": glyph " << s.glyph_id << " \"" << g.unicode << "\" on page " << g.page_index + 1;
            }
        }
        for (const auto& [page, count] : ocr_on_page) {
            EXPECT_LT(count, page_glyphs[page]) << name << ": page " << page + 1 << " went whole";
        }
        for (const GlyphRun& run : group_glyph_lines(extraction.glyphs)) {
            ocr_lines += std::any_of(run.begin(), run.end(), [&](const Glyph* g) { return ocr.contains(g->id); });
        }
    }
    // The garbled-line rule takes about a hundred runs on the fourteen
    // papers (formulas, reference lines with loose accents, lines of
    // numbers and units); a change that takes pages or paragraphs shows here.
    EXPECT_GT(ocr_lines, 50u);
    EXPECT_LT(ocr_lines, 150u);
}

}  // namespace
}  // namespace zvk
