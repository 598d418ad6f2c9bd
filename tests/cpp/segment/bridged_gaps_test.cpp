// A list item whose justified lines stretch a word space between formulas,
// or after an abbreviation's full stop, and a paragraph line of two web
// addresses, far past the column-gap measure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "segment/glyph_fixture.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

using test::GlyphSpec;

constexpr float kSize = 10;

// The glyphs of `text` from x, each `width` wide, on the baseline; a blank
// character only advances.
void put(std::vector<GlyphSpec>& out, const std::string& text, float x, float baseline, float width = 5,
         const char* font = "Times-Roman") {
    for (char c : text) {
        if (c != ' ') out.push_back({std::string(1, c), x, x + width, kSize, baseline, font});
        x += width;
    }
}

// A formula: letters in the math italic font, signs in the roman one.
void put_formula(std::vector<GlyphSpec>& out, const std::string& text, float x, float baseline, float width) {
    for (char c : text) {
        const bool letter = c >= 'a' && c <= 'z';
        out.push_back({std::string(1, c), x, x + width, kSize, baseline, letter ? "CMMI10" : "CMR10"});
        x += width;
    }
}

std::vector<std::string> sources(const std::vector<GlyphSpec>& specs) {
    const std::vector<Glyph> glyphs = test::make_glyphs(specs);
    std::vector<std::string> out;
    for (const Segment& s : segment_glyphs(glyphs, false, false, {}, {}).segments) out.push_back(s.source);
    return out;
}

// An item of four lines, 12 apart, in a column from x 80 (its label) and 94
// (its text) to 300. Its second line names two formulas and nothing else, so
// TeX stretched the one word space between them to 27; its third line sets
// "etc." and a space of 15 after its full stop before "in". The lines over
// and under each such space run across it with their words: it is a word
// space, and the item is one paragraph. Where the lines over and under keep
// the same stretch free (two columns side by side), the cut stays.
TEST(BridgedGaps, AnItemsJustifiedLinesOfFormulasStayOneParagraph) {
    const struct {
        const char* name;
        bool columns;  // the other lines leave x 160..186 free too
        bool one_paragraph;
    } cases[] = {
        {"words run across the stretched spaces", false, true},
        {"the lines over and under leave the gap free", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        put(specs, "Beside this, the list below shows what we did to", 72, 724, 228.0f / 49.0f);
        put(specs, "2.", 80, 712);
        if (c.columns) {
            put(specs, "We store the", 94, 712);
            put(specs, "vectors for it", 186, 712, 114.0f / 14.0f);
        } else {
            put(specs, "We store the feature vectors for", 94, 712, 206.0f / 32.0f);
        }
        put_formula(specs, "f(label,x,y),", 94, 700, 5);
        put_formula(specs, "f(label,x,y,z),", 186, 700, 114.0f / 15.0f);
        put_formula(specs, "f(label,x,y,z)", 94, 688, 5);
        if (c.columns) {
            put(specs, "in a compressed", 186, 688, 114.0f / 15.0f);
            put(specs, "file since", 94, 676, 6);
            put(specs, "it becomes slow.", 186, 676, 114.0f / 16.0f);
        } else {
            put(specs, "etc.", 170, 688);
            put(specs, "in a compressed", 205, 688, 95.0f / 15.0f);
            put(specs, "file since otherwise it becomes slow.", 94, 676, 206.0f / 37.0f);
        }
        const std::vector<std::string> got = sources(specs);
        bool whole = false;
        bool formulas_apart = true;
        for (const std::string& s : got) {
            if (s.starts_with("2. We store") && s.ends_with("slow.") && s.find("compressed") != std::string::npos &&
                s.find("f(label,x,y,z),") != std::string::npos) {
                whole = true;
            }
            if (s.find("f(label,x,y),") != std::string::npos && s.find("f(label,x,y,z),") != std::string::npos) {
                formulas_apart = false;
            }
        }
        EXPECT_EQ(whole, c.one_paragraph) << ::testing::PrintToString(got);
        EXPECT_EQ(formulas_apart, !c.one_paragraph) << ::testing::PrintToString(got);
    }
}


// `text` spread evenly over [x0, x1].
void spread(std::vector<GlyphSpec>& out, const std::string& text, float x0, float x1, float baseline) {
    put(out, text, x0, baseline, (x1 - x0) / static_cast<float>(text.size()));
}

// A paragraph in a column from x 80 to 293, lines 12 apart. Its third line
// holds two web addresses and the one space between them, which TeX
// stretched to 16 since neither address can break. Where the lines over and
// under run across that space, the second address goes on with its
// paragraph; where they keep it free too (two columns side by side), the
// words beside the space are no addresses, or the line's other spaces are
// not stretched alike (a name set flush right), the cut stays.
TEST(BridgedGaps, ALineOfTwoAddressesStaysInItsParagraph) {
    const struct {
        const char* name;
        bool columns;
        const char* left;
        const char* right;
        bool one_paragraph;
    } cases[] = {
        {"words run across the space between two addresses", false, "http://news.yahoo.com/,",
         "http://news.google.com", true},
        {"an address beside a word", false, "repositories,", "www.example.org", true},
        {"the lines over and under leave the gap free", true, "http://news.yahoo.com/,",
         "http://news.google.com", false},
        {"no address beside the space", false, "uncharacteristically,", "counterrevolutionary", false},
        // Only the one space stretched, those of the name are not: the
        // name is set apart, flush right.
        {"a name after the space, its own spaces narrow", false, "http://news.yahoo.com/,", "Franz Josef Och",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        spread(specs, "We began by identifying sets of clustered pages that", 80, 293, 724);
        if (c.columns) {
            spread(specs, "point to news articles on", 80, 175, 712);
            spread(specs, "the Web, from sites", 200, 293, 712);
        } else {
            spread(specs, "point to news articles on the Web, from sites such as", 80, 293, 712);
        }
        spread(specs, c.left, 80, 179.6f, 700);
        spread(specs, c.right, 196.1f, 293, 700);
        if (c.columns) {
            spread(specs, "and some more of", 80, 175, 688);
            spread(specs, "them. Their tools", 200, 293, 688);
        } else {
            spread(specs, "and some more of them. Their clustering tools read", 80, 293, 688);
        }
        spread(specs, "the full text of each article.", 80, 190, 676);
        const std::vector<std::string> got = sources(specs);
        bool whole = false;
        for (const std::string& s : got) {
            const std::string both = std::string(c.left) + " " + c.right;
            if (s.starts_with("We began") && s.ends_with("article.") && s.find(both) != std::string::npos) whole = true;
        }
        EXPECT_EQ(whole, c.one_paragraph) << ::testing::PrintToString(got);
    }
}

// A paragraph in a column from x 92 to 288, lines 12 apart. Its third line
// holds three long words only, so its two spaces are stretched alike to 20
// each, past the column-gap measure. The line over it runs the measure with
// its words across both spaces, the one under it is the paragraph's last
// line (or a full one): the spaces are word spaces and the paragraph stays
// whole. Where the lines over and under keep the same stretches white (a
// table of three columns), where only one space of the line is so wide,
// or where the words after the spaces start a new sentence, the cuts stay.
TEST(BridgedGaps, AJustifiedLineOfFewWordsStaysInItsParagraph) {
    const struct {
        const char* name;
        bool columns;    // the lines over and under leave the gaps white
        bool last_line;  // the line under ends short of the measure
        const char* middle;
        const char* right;
        float right_from;
        bool one_paragraph;
    } cases[] = {
        {"a last line under it", false, true, "transparency", "and", 272, true},
        {"a full line under it", false, false, "transparency", "and", 272, true},
        {"the lines over and under leave the gaps white", true, true, "transparency", "and", 272, false},
        {"one space stretched, the other narrow", false, true, "transparency", "and", 257, false},
        {"capitals after the spaces", false, true, "Transparency", "And", 272, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphSpec> specs;
        spread(specs, "These identifying values are correlated with", 92, 288, 736);
        if (c.columns) {
            spread(specs, "correctness,", 92, 170, 724);
            spread(specs, "impartiality", 194, 250, 724);
            spread(specs, "its", 274, 288, 724);
        } else {
            spread(specs, "general principles such as correctness, impartiality,", 92, 288, 724);
        }
        put(specs, "confidentiality,", 92, 712);
        put(specs, c.middle, 192, 712);
        put(specs, c.right, c.right_from, 712);
        if (c.columns) {
            spread(specs, "completeness", 92, 170, 700);
            spread(specs, "of", 194, 204, 700);
            spread(specs, "it", 274, 282, 700);
        } else if (c.last_line) {
            spread(specs, "completeness of information.", 92, 232, 700);
        } else {
            spread(specs, "completeness of information, and they are shared.", 92, 288, 700);
        }
        const std::vector<std::string> got = sources(specs);
        bool whole = false;
        for (const std::string& s : got) {
            const std::string line = std::string("confidentiality, ") + c.middle + " " + c.right + " completeness";
            if (s.starts_with("These identifying") && s.find(line) != std::string::npos) whole = true;
        }
        EXPECT_EQ(whole, c.one_paragraph) << ::testing::PrintToString(got);
    }
}

}  // namespace
}  // namespace zvk
