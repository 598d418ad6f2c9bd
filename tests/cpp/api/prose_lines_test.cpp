// Which kept glyphs the coverage warning counts as English prose whatever
// stage kept them: lines that read as running prose of the body, and never
// a references list under its heading, figure labels, a table of figures, a
// listing or English kept on purpose.
#include "api/prose_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "api/coverage.h"
#include "segment/glyph_fixture.h"

namespace zvk {
namespace {

// One line of text a case adds; the defaults put it at the body's left margin, on baseline 700, in
// Times 10 pt. An empty kept marks its glyphs as rewritten, so only lines with a reason are
// candidates for the count.
struct Line {
    std::string text;
    float x = 72;
    float baseline = 700;
    float size = 10;
    std::string font = "Times-Roman";
    std::string kept;  // the keep reason of its glyphs; empty: rewritten
};

// One glyph per character, each 0.5 of the size wide, spaces included.
void add_line(ExtractedDocument& doc, const Line& line, std::uint32_t page = 0) {
    // Glyphs sit edge to edge with no gaps between them: at size 10, w is 5, so a 10-character
    // line spans x 72 to 122.
    float x = line.x;
    const float w = 0.5f * line.size;
    for (char c : line.text) {
        // The glyph index is the count of glyphs already added, so indices stay consecutive across
        // every line and page of the document.
        Glyph g = test::make_glyph({std::string(1, c), x, x + w, line.size, line.baseline, line.font},
                                   static_cast<std::uint32_t>(doc.glyphs.size()), page);
        g.disposition = line.kept.empty() ? GlyphDisposition::rewritten("x") : GlyphDisposition::kept_original(line.kept);
        doc.glyphs.push_back(std::move(g));
        x += w;
    }
}

// The body the document is measured by: a translated paragraph of Times
// 10 pt on its own page, longer than anything a case adds.
ExtractedDocument with_body() {
    ExtractedDocument doc;
    // Twelve lines on page 1, 12 pt apart (baselines 700 down to 568), far more glyphs than any
    // case adds, so Times 10 stays the most common face while case lines go on page 0.
    for (int i = 0; i < 12; ++i) {
        add_line(doc, {"the body paragraph goes on here with its words and more of them, as prose does.", 72,
                       700.0f - 12.0f * static_cast<float>(i), 10, "Times-Roman", ""},
                 1);
    }
    return doc;
}

// Three lines of running prose with lower-case words, and two of them end in a full stop.
const std::vector<std::string> kProse = {
    "We measured the waves in the tissue, and the cells answered with a rise",
    "of calcium that spread along the vessel wall before it faded away again.",
    "The rise was slower in the older animals, which we did not expect at all.",
};

// Lines are set 1.2 times the size apart: at size 10 from top 600, the baselines are 600, 588 and
// 576.
std::vector<Line> paragraph(const std::vector<std::string>& lines, const std::string& kept, float top = 600,
                            float size = 10, const std::string& font = "Times-Roman") {
    std::vector<Line> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.push_back({lines[i], 72, top - 1.2f * size * static_cast<float>(i), size, font, kept});
    }
    return out;
}

// Counts the true flags of kept_glyphs_in_running_prose over the whole document, body glyphs
// included.
std::size_t counted(const ExtractedDocument& doc) {
    std::size_t n = 0;
    for (bool b : kept_glyphs_in_running_prose(doc)) n += b ? 1 : 0;
    return n;
}

// Letters only, because the expected count in the table test takes letters alone, not spaces or
// punctuation.
std::size_t letters_in(const std::vector<Line>& lines) {
    std::size_t n = 0;
    for (const Line& l : lines) {
        for (char c : l.text) n += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    return n;
}

TEST(ProseLines, KeptProseIsCountedWhateverRegionKeptIt) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        bool counted;  // every letter of the kept lines (those with a keep reason), or none
    };
    // The paragraph starts at 580, under a 12 pt bold heading at 610 that carries the same
    // references keep reason.
    std::vector<Line> under_heading = paragraph(kProse, "references", 580);
    under_heading.insert(under_heading.begin(), Line{"References", 72, 610, 12, "Times-Bold", "references"});
    std::vector<Line> table_of_figures;
    for (int r = 0; r < 4; ++r) {
        table_of_figures.push_back({"12.5   13.1   0.82   1,204   77.0   15", 72, 600.0f - 12.0f * r, 10,
                                    "Times-Roman", "table"});
    }
    const std::vector<std::string> cell_phrases = {
        "Interpret and integrate the ideas and information",
        "Examine and evaluate the content, language, and textual elements",
    };
    // A translated paragraph, then a table whose cells are phrases, one
    // line's height below its last line.
    std::vector<Line> under_translated = paragraph(kProse, "");
    // The prose lines sit at 600, 588 and 576, so the table at 600 - 36 = 564 starts one line's
    // height below the last of them.
    for (const Line& l : paragraph(cell_phrases, "table", 600 - 36)) under_translated.push_back(l);
    // A form's paragraph whose middle line a stage kept as figure text.
    std::vector<Line> one_kept = paragraph(kProse, "");
    // Only this middle line has a keep reason, so the expected count is the letters of that line
    // alone.
    one_kept[1].kept = "figure";
    const std::vector<std::string> numbered = {
        "Before you fill in this form, read the notes that come with it on page 2.",
        "Then write the answers in the boxes and send the form back to the office by",
    };
    const Case cases[] = {
        {"prose kept as a figure", paragraph(kProse, "figure"), true},
        {"one kept line of a translated paragraph", one_kept, true},
        {"sentences that end at a number", paragraph(numbered, "figure"), true},
        {"phrases of a table's cells, no sentence ending", paragraph(cell_phrases, "table"), false},
        {"cells of phrases under a translated paragraph", under_translated, false},
        {"prose kept as a table", paragraph(kProse, "table"), true},
        {"prose kept as code", paragraph(kProse, "code"), true},
        {"prose kept as references with no heading above it", paragraph(kProse, "references"), true},
        {"prose kept as a display formula", paragraph(kProse, "math-block"), true},
        {"notes set a little smaller", paragraph(kProse, "table", 600, 8), true},
        {"references under their heading", under_heading, false},
        {"short figure labels", {{"Input", 72, 600, 10, "Times-Roman", "figure"},
                                 {"Loss over time", 72, 588, 10, "Times-Roman", "figure"},
                                 {"the model", 72, 576, 10, "Times-Roman", "figure"}}, false},
        {"a table of figures", table_of_figures, false},
        {"a listing in a fixed-pitch face", paragraph(kProse, "code", 600, 10, "Courier"), false},
        {"a lone line of prose in a figure", paragraph({kProse[0]}, "figure"), false},
        {"a title set far larger than the body", paragraph(kProse, "figure", 600, 16), false},
        {"lines in a face of formulas", paragraph(kProse, "figure", 600, 10, "CMMI10"), false},
        {"English kept on purpose as a name", paragraph(kProse, "name"), false},
        {"capitalised words of a heading list",
         paragraph({"Methods Results Discussion Summary Appendix Tables", "Figures Notes Index Glossary Credits"},
                   "toc"),
         false},
    };
    // A fresh body for each case, so the glyphs of one case never affect the next.
    for (const Case& c : cases) {
        ExtractedDocument doc = with_body();
        for (const Line& l : c.lines) add_line(doc, l);
        // Expected counts take only lines with a keep reason; translated lines of a mixed case add
        // nothing even when it counts.
        std::vector<Line> kept;
        for (const Line& l : c.lines) {
            if (!l.kept.empty()) kept.push_back(l);
        }
        EXPECT_EQ(counted(doc), c.counted ? letters_in(kept) : 0u) << c.name;
    }
}

TEST(ProseLines, ATranslatedLineKeepingOneCodeWordIsNotCounted) {
    // Identifiers kept in their code face inside a translated paragraph are
    // kept on purpose: the line is mostly translated.
    ExtractedDocument doc = with_body();
    std::vector<Line> lines = paragraph(kProse, "");
    for (const Line& l : lines) add_line(doc, l);
    // At 10 pt each character is 5 wide, so this x starts the kept glyph right after the end of
    // kProse[0], on that line's baseline.
    add_line(doc, {"x", 72 + 5.0f * static_cast<float>(kProse[0].size()), 600, 10, "Times-Roman", "code"});
    EXPECT_EQ(counted(doc), 0u);
}

TEST(ProseLines, WarningNamesTheReasonThatKeptTheProse) {
    ExtractedDocument doc = with_body();
    const std::vector<Line> lines = paragraph(kProse, "figure");
    for (const Line& l : lines) add_line(doc, l);
    // The same n fills all three figures of the message, because every kept glyph of the paragraph
    // is unresolved, lies in the English paragraph and has the one reason "figure".
    const std::size_t n = letters_in(lines);
    EXPECT_EQ(report_incomplete_coverage(doc),
              "coverage incomplete: " + std::to_string(n) + " glyphs unresolved, " + std::to_string(n) +
                  " left in an English body paragraph (by keep reason: \"figure\" " + std::to_string(n) +
                  "); saved the PDF and left those paragraphs unchanged");
}

TEST(ProseLines, ReadsAsProseLine) {
    // With a body of 10 pt, the size bounds the cases probe are 0.7 × 10 = 7 and 1.15 × 10 = 11.5.
    const BodyFace body{"times", 10};
    auto line = [](float size, std::size_t words, std::size_t lower, std::size_t face, std::size_t mono,
                   std::size_t math) {
        ProseLineFacts f;
        f.size = size;
        f.words = words;
        f.lower_words = lower;
        // Letters stay at 40, so the face counts read as fractions: 19 of 40 in the body face is
        // below half, 20 fixed-pitch is half and 10 in a formula's face is a quarter.
        f.letters = 40;
        f.body_face_letters = face;
        f.fixed_pitch_letters = mono;
        f.math_letters = math;
        return f;
    };
    struct Case {
        const char* name;
        ProseLineFacts facts;
        bool prose;
    };
    // Lower-case share is measured against the word count: 4 of 8 passes, while 4 of 9 falls under
    // half.
    const Case cases[] = {
        {"a line of the body", line(10, 10, 8, 40, 0, 0), true},
        {"half its words lower-case", line(10, 8, 4, 40, 0, 0), true},
        {"fewer than half lower-case", line(10, 9, 4, 40, 0, 0), false},
        {"three words", line(10, 3, 3, 40, 0, 0), false},
        {"a note at 0.7 of the body", line(7, 10, 8, 40, 0, 0), true},
        {"below 0.7 of the body", line(6.9f, 10, 8, 40, 0, 0), false},
        {"a heading above 1.15 of the body", line(11.6f, 10, 8, 40, 0, 0), false},
        {"another face", line(10, 10, 8, 19, 0, 0), false},
        {"half fixed-pitch", line(10, 10, 8, 40, 20, 0), false},
        {"a quarter in a formula's face", line(10, 10, 8, 40, 0, 10), false},
        {"a line whose place broke down", [&] {
             ProseLineFacts f = line(10, 10, 8, 40, 0, 0);
             // The facts are otherwise those of a body line, so a NaN y alone must turn it down.
             f.y = std::numeric_limits<float>::quiet_NaN();
             return f;
         }(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(reads_as_prose_line(c.facts, body), c.prose) << c.name;
}

TEST(ProseLines, BodyFaceIsTheMostCommonFamilyAndSizeOfLetters) {
    ExtractedDocument doc = with_body();
    // One 14 pt Helvetica-Bold line has far fewer letters than the twelve body lines, so it cannot
    // become the body face.
    add_line(doc, {"Results of the large heading", 72, 300, 14, "Helvetica-Bold", "figure"});
    const BodyFace body = find_body_face(doc.glyphs);
    EXPECT_EQ(body.family, "times");  // the style word is no part of the family
    EXPECT_FLOAT_EQ(body.size, 10.0f);
}

}  // namespace
}  // namespace zvk
