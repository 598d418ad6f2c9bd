// The body's running text in columns: which lines of a page are the body
// set in columns beside each other, and a table's area that stops where that
// text resumes under the table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "segment/body_columns.h"
#include "segment/caption_areas.h"
#include "segment/font_names.h"
#include "segment/line_fixture.h"

namespace zvk {
namespace {

constexpr const char* kSerif = "Times-Roman";
constexpr const char* kSans = "Helvetica";

const std::vector<std::string> kLeft{
    "as diabetes, which varies across the groups we",
    "studied, and the state of residence at death may",
    "not reflect where the person lived for most of",
    "the years that led to the disease in question.",
};
const std::vector<std::string> kRight{
    "the proposed objectives for heart disease were",
    "developed to prevent early death from the disease",
    "by keeping the risk low, treating heart attacks",
    "and strokes, and reducing disability after them.",
};

struct Spec {
    std::string text;
    float x0, y, size;
    const char* font;
};

// Two columns (x 60 and 320) of `left` and `right`, a line pitch of 1.2
// sizes from y 300 down.
std::vector<Spec> columns(const std::vector<std::string>& left, const std::vector<std::string>& right, float size,
                          const char* font) {
    std::vector<Spec> specs;
    auto column = [&](const std::vector<std::string>& texts, float x0) {
        for (std::size_t k = 0; k < texts.size(); ++k) {
            specs.push_back({texts[k], x0, 300.0f - 1.2f * size * k, size, font});
        }
    };
    column(left, 60.0f);
    column(right, 320.0f);
    return specs;
}

TEST(BodyColumns, BodyColumnLines) {
    const std::vector<std::string> labels{
        "Coronary Heart Disease Deaths By Region",
        "Stroke Deaths Among Adults By State Group",
        "Hispanic And Non Hispanic Adults By Sex",
        "Rates Per Hundred Thousand Of Population",
    };
    const BodyStyle body{font_family_key(kSerif), 10.0f};
    struct Case {
        const char* what;
        std::vector<Spec> lines;
        bool body;
    } cases[] = {
        {"two columns of sentences in the body's face and size", columns(kLeft, kRight, 10.0f, kSerif), true},
        {"one column, nothing beside it across a gutter", columns(kLeft, {}, 10.0f, kSerif), false},
        {"two columns set smaller than the body: notes", columns(kLeft, kRight, 8.0f, kSerif), false},
        {"two columns in another face", columns(kLeft, kRight, 10.0f, kSans), false},
        {"two columns of labels in title words", columns(labels, labels, 10.0f, kSerif), false},
        {"two lines to a column", columns({kLeft[0], kLeft[1]}, {kRight[0], kRight[1]}, 10.0f, kSerif), false},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        std::vector<TextLine> lines;
        std::vector<std::size_t> page;
        for (const Spec& s : c.lines) {
            page.push_back(lines.size());
            lines.push_back(pool.line(s.text, s.x0, s.y, s.size, 0, s.font));
        }
        const std::vector<char> flags = body_column_lines(lines, page, body);
        EXPECT_EQ(flags, std::vector<char>(lines.size(), c.body ? 1 : 0)) << c.what;
    }
}

TEST(BodyColumns, DocumentBodyStyle) {
    test::LinePool pool;
    std::vector<TextLine> lines;
    // Few long lines in the sans face, more in the serif at 10, some at 8.
    lines.push_back(pool.line("Table 3. Number of deaths and rates for heart disease by age", 60, 700, 9, 0, kSans));
    for (const std::string& t : kLeft) lines.push_back(pool.line(t, 60, 500, 10, 1, kSerif));
    lines.push_back(pool.line(kRight[0], 60, 300, 8, 1, kSerif));
    const BodyStyle body = document_body_style(lines);
    EXPECT_EQ(body.family, font_family_key(kSerif));
    EXPECT_FLOAT_EQ(body.size, 10.0f);
    EXPECT_EQ(document_body_style({}).family, "");
}

// The texts of the lines whose glyphs all carry a "table" skip.
std::vector<std::string> table_lines(const std::vector<TextLine>& lines, const std::vector<SkippedGlyph>& skipped) {
    std::vector<std::string> out;
    for (const TextLine& line : lines) {
        std::size_t n = 0;
        for (const Glyph* g : line.glyphs) {
            for (const SkippedGlyph& s : skipped) n += s.glyph_id == g->id && s.reason == "table" ? 1 : 0;
        }
        if (n == line.glyphs.size()) out.push_back(line.text);
    }
    return out;
}

// A full-width table of figures in a sans face under its long caption, with
// its note, and the serif body resuming in two columns under it. The
// caption's long line is the only long one of the page outside the table's
// reach, so the page's own body font is the table's face: the body's face
// and size over the document tell the body.
TEST(BodyColumns, TableAreaEndsWhereTheBodyResumes) {
    test::LinePool pool;
    std::vector<TextLine> lines;
    lines.push_back(pool.line("Table 3. Number of deaths and death rates for heart disease, by age group and sex", 60,
                              700, 9, 0, kSans));
    const std::vector<std::vector<std::pair<std::string, float>>> rows{
        {{"45-54", 60}, {"345", 140}, {"15.5", 220}, {"5,663", 300}, {"28.7", 380}},
        {{"55-64", 60}, {"806", 140}, {"60.9", 220}, {"12,273", 300}, {"81.6", 380}},
        {{"65-74", 60}, {"1,512", 140}, {"199.2", 220}, {"22,270", 300}, {"234.7", 380}},
        {{"Total", 60}, {"9,369", 140}, {"190.0", 220}, {"189,314", 300}, {"344.1", 380}},
    };
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        lines.push_back(pool.pieces(rows[k], 680.0f - 11.0f * k, 8, 0, kSans));
        expected.push_back(lines.back().text);
    }
    lines.push_back(pool.line("Abbreviation: CI = confidence interval.", 60, 630, 8, 0, kSans));
    expected.push_back(lines.back().text);
    for (const Spec& s : columns(kLeft, kRight, 10.0f, kSerif)) {
        lines.push_back(pool.line(s.text, s.x0, s.y + 300.0f, s.size, 0, s.font));
    }
    std::vector<SkippedGlyph> skipped;
    caption_areas(lines, false, true, skipped);
    EXPECT_EQ(table_lines(lines, skipped), expected);
}

}  // namespace
}  // namespace zvk
