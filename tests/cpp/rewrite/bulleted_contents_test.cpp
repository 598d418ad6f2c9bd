// A bulleted list of contents on a reportlab page (a bullet, then entries
// each with a title and its page number, one title wrapped onto a second
// line), through
// extraction and translation against the stand-in service: the rewrite's
// block analysis sees one block with the entries top-down and their
// numbers, the wrapped entry one item, and the output font then covers the
// items' characters and the marks a re-flow may set between items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "base/utf8.h"
#include "font/subset_check.h"
#include "rewrite/output/rewrite_document.h"
#include "rewrite/structure/segment_blocks.h"
#include "support/temp_dir.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

using font::test::run_command;

struct Entry {
    std::vector<std::string> lines;  // the title's lines
    std::string number;
};

const std::vector<Entry> kEntries = {
    {{"Introduction and motivation"}, "3"},
    {{"Related work on document translation"}, "7"},
    {{"The layout engine that sets translated text back into", "the lines of its source paragraphs"}, "12"},
    {{"Evaluation on scholarly papers"}, "25"},
};

// Helvetica 11 on a 14 pitch; one bullet at 72 before the first entry, the
// titles at 86, each number 13 after its entry's last line.
bool make_source(const std::string& path) {
    std::string script =
        "from reportlab.pdfgen import canvas\n"
        "c = canvas.Canvas('" + path + "', pagesize=(612, 792))\n"
        "c.setFont('Helvetica-Bold', 16)\n"
        "c.drawString(72, 720, 'Contents')\n"
        "c.setFont('Helvetica', 11)\n"
        "y = 680\n";
    script += "c.drawString(72, y, '\\u2022')\n";
    for (const Entry& e : kEntries) {
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            script += "c.drawString(86, y, '" + e.lines[i] + "')\n";
            if (i + 1 == e.lines.size()) {
                // The number a little more than a size after the title.
                script += "c.drawString(86 + c.stringWidth('" + e.lines[i] + "', 'Helvetica', 11) + 13, y, '" +
                          e.number + "')\n";
            }
            script += "y -= 14\n";
        }
    }
    script += "c.showPage()\nc.save()\n";
    zvk::test::TempDir dir;
    const std::string script_path = dir.write("make.py", script);
    return run_command(std::string(ZVK_PYTHON3) + " '" + script_path + "'").status == 0;
}

bool have_reportlab() { return run_command(std::string(ZVK_PYTHON3) + " -c 'import reportlab'").status == 0; }

TEST(BulletedContents, OneBlockWhoseItemsTheOutputFontCovers) {
    if (!have_reportlab()) GTEST_SKIP() << "reportlab missing";
    zvk::test::TempDir dir;
    const std::string source_path = dir.file("contents.pdf");
    ASSERT_TRUE(make_source(source_path));
    auto document = load_pdf_document(source_path, LoadOptions{});
    ASSERT_TRUE(document) << document.error().display();
    auto extraction = extract_document_default_limits(*document);
    ASSERT_TRUE(extraction) << extraction.error().display();

    test::StandInTranslator stand_in;
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();

    const GlyphIdIndex index(extraction->glyphs);
    const std::vector<SegmentBlock> blocks = analyse_segment_blocks(outcome->translations, extraction->glyphs, index, {});
    ASSERT_EQ(blocks.size(), 1u);
    const SegmentBlock& block = blocks.front();
    EXPECT_EQ(block.bullet_glyph_ids.size(), 1u);
    ASSERT_EQ(block.items.size(), kEntries.size());
    float last_top = 1e9f;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const BlockItem& item = block.items[i];
        SCOPED_TRACE(kEntries[i].lines.front());
        EXPECT_LT(item.top_y, last_top);  // top-down
        last_top = item.top_y;
        EXPECT_EQ(item.run_text, kEntries[i].number);
        EXPECT_EQ(item.run_glyph_ids.size(), kEntries[i].number.size());
        EXPECT_FALSE(item.text.empty());
        EXPECT_FALSE(item.text.starts_with("\u2022"));
        // Every title glyph of the entry, both lines of the wrapped one.
        std::size_t letters = 0;
        for (const std::string& line : kEntries[i].lines) {
            letters += static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) { return c != ' '; }));
        }
        std::size_t item_letters = 0;
        for (const std::uint32_t id : item.glyph_ids) {
            const std::string& text = extraction->glyphs[*index.position(id)].unicode;
            item_letters += !text.empty() && text != " " && text != "\u2022";
        }
        EXPECT_EQ(item_letters, letters);
    }

    // The output font of the entries covers the items and the three marks.
    const RewriteOptions options;
    Result<RewriteState> begun = begin_rewrite(*extraction, *outcome, options);
    ASSERT_TRUE(begun) << begun.error().display();
    load_rewrite_fonts(*document, *extraction, *outcome, options, *begun);
    if (begun->font_entries.empty()) GTEST_SKIP() << "no CJK font found";
    for (const BlockItem& item : block.items) {
        const std::string drawn = item.text + item.run_text;
        const FontEntry* covering = nullptr;
        for (const FontEntry& entry : begun->font_entries) {
            bool all = true;
            for (const Utf8Step step : Utf8Range(drawn)) {
                all = all && (step.scalar == ' ' || entry.font.glyphs.contains(static_cast<std::uint32_t>(step.scalar)));
            }
            if (all) covering = &entry;
        }
        EXPECT_NE(covering, nullptr) << item.text;
    }
    for (const char32_t mark : {U'\u25A0', U'\u2022', U'\u25AA'}) {
        EXPECT_TRUE(std::ranges::any_of(begun->font_entries, [&](const FontEntry& entry) {
            return entry.font.glyphs.contains(static_cast<std::uint32_t>(mark));
        })) << static_cast<std::uint32_t>(mark);
    }
}

}  // namespace
}  // namespace zvk::rewrite
