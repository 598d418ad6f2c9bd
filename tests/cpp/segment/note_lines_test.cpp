// Notes under a table or at a column's foot: which lines open one (a raised
// mark, then a sentence) and which lines below carry its sentence on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "segment/line_fixture.h"
#include "segment/note_lines.h"

namespace zvk {
namespace {

constexpr float kNote = 8.0f;
constexpr float kMark = 5.9f;
constexpr float kRise = 2.9f;

// A line of `text` at 8 units from x 76, after `mark` at x 72: small and
// raised as a note's own mark, or at the line's size on its baseline.
TextLine marked_line(test::LinePool& pool, const std::string& mark, bool raised, const std::string& text, float y) {
    const TextLine body = pool.line(text, 76.0f, y, kNote);
    const float size = raised ? kMark : kNote;
    std::vector<const Glyph*> run{&pool.glyph({mark, 72.0f, 72.0f + 0.5f * size, size, raised ? y + kRise : y})};
    run.insert(run.end(), body.glyphs.begin(), body.glyphs.end());
    return build_text_line(std::move(run));
}

TEST(NoteLines, OpensNote) {
    struct Case {
        const char* name;
        const char* mark;
        bool raised;
        const char* text;
        bool note;
    } cases[] = {
        {"raised number, a sentence with years and pages", "1", true,
         "Readings from 2019 to 2021 were left out, see pages 12-15.", true},
        {"raised dagger, a sentence", "\u2020", true, "The runs were repeated on a second machine.", true},
        {"row number on the baseline: a numbered row", "1", false,
         "Readings from 2019 to 2021 were left out, see pages 12-15.", false},
        {"raised number before a label", "2", true, "Simple Group Classifier", false},
        {"raised number before figures", "3", true, "92.34 0.78 91.06 2.64 82.69", false},
        {"raised number before a name list", "4", true, "Institute of Advanced Study, Princeton", false},
    };
    for (const Case& c : cases) {
        test::LinePool pool;
        EXPECT_EQ(opens_note(marked_line(pool, c.mark, c.raised, c.text, 600.0f)), c.note) << c.name;
    }
}

TEST(NoteLines, NoteBlocks) {
    test::LinePool pool;
    std::vector<TextLine> lines;
    lines.push_back(pool.line("92.34 0.78 91.06 2.64", 72.0f, 640.0f, kNote));
    lines.push_back(marked_line(pool, "1", true, "The simple classifier fails to converge for one run, and", 620.0f));
    lines.push_back(pool.line("we do not report its results for a fair comparison.", 76.0f, 610.0f, kNote));
    lines.push_back(marked_line(pool, "2", true, "When reporting efficiency in other parts of the paper", 600.0f));
    lines.push_back(pool.line("we use this result for its balance of speed.", 76.0f, 590.0f, kNote));
    lines.push_back(pool.line("Table 3: Content extraction performance.", 72.0f, 570.0f, 10.0f));
    const std::vector<std::size_t> page{0, 1, 2, 3, 4, 5};
    const std::vector<char> note = note_lines(lines, page);
    const std::vector<char> expected{0, 1, 1, 1, 1, 0};
    EXPECT_EQ(note, expected);
}

}  // namespace
}  // namespace zvk
