// A formula flanked by brackets that have no text (a symbol font without a
// character map, as TeX's angle brackets in CMSY10 come out): when the
// formula moves, into its slot in a translated paragraph or down with its
// line below a paragraph that grew, the brackets go with it. The written
// file is read back and the brackets must stand beside the moved formula,
// once each, and nowhere else.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "rewrite/driver/rewrite_document.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"
#include "translate/outcome.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

// Three lines of Helvetica 10 on a 12 pitch; the second holds the formula
// "uvw" in CMMI10 between the codes h and i of ZZSYMBOLS, whose encoding
// names glyphs no reader can map to text.
const std::string kContent =
    "BT /F1 10 Tf 72 700 Td (The reduce function concatenates the list of all source) Tj ET\n"
    "BT /F1 10 Tf 72 688 Td (pages associated with a given target page and emits the pair ) Tj "
    "/F3 10 Tf (h) Tj /F2 10 Tf (uvw) Tj /F3 10 Tf (i) Tj /F1 10 Tf ( for each) Tj ET\n"
    "BT /F1 10 Tf 72 676 Td (target. The pairs are sorted by key before they are merged.) Tj ET\n";

std::string formula_pdf() {
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
        "/F3 7 0 R >> >> /Contents 4 0 R >>",
        test::pdf_stream("", kContent),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI10 /FirstChar 117 /LastChar 119 /Widths [500 500 500] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZZSYMBOLS /FirstChar 104 /LastChar 105 /Widths [389 389] "
        "/Encoding << /Differences [104 /zzleft /zzright] >> >>",
    });
}

// The translation keeps the formula's placeholder in the middle of its text.
const std::string kTranslated =
    "归约函数把所有指向同一目标页面的源页面列表连接起来，并输出二元组\u27e60\u27e7，"
    "每个目标一组。这些二元组在合并之前先按键排序，然后依次写入输出文件。";

struct Placed {
    float x;
    float y;
};

// The origins of the glyphs of `font` in the extraction, in glyph order.
std::vector<Placed> origins_in(const ExtractedDocument& d, std::string_view font) {
    std::vector<Placed> out;
    for (const Glyph& g : d.glyphs) {
        if (g.font_name == font) out.push_back({g.matrix[4], g.matrix[5]});
    }
    return out;
}

TEST(FormulaSymbols, BracketsWithoutTextMoveIntoTheSlotWithTheirFormula) {
    auto doc = pdf::Document::from_bytes(formula_pdf(), pdf::LoadSettings{});
    ASSERT_TRUE(doc);
    auto extraction = extract_document(*doc, ExtractLimits{});
    ASSERT_TRUE(extraction) << extraction.error().display();
    TranslationRecord record;
    std::vector<std::uint32_t> brackets;
    for (const Glyph& g : extraction->glyphs) {
        if (g.unicode.empty()) {
            brackets.push_back(g.id);
        } else {
            record.glyph_ids.push_back(g.id);
            record.source += g.unicode;
        }
    }
    ASSERT_EQ(brackets.size(), 2u);
    record.translated = kTranslated;
    TranslationOutcome outcome;
    outcome.translations.push_back(record);
    const std::vector<Placed> source_formula = origins_in(*extraction, "CMMI10");
    const std::vector<Placed> source_brackets = origins_in(*extraction, "ZZSYMBOLS");
    ASSERT_EQ(source_formula.size(), 3u);
    ASSERT_EQ(source_brackets.size(), 2u);

    RewriteOptions options;
    options.output_mode = OutputMode::replace();
    ExtractedDocument rewritten = *extraction;
    const Result<void> result = rewrite_document(*doc, rewritten, outcome, options);
    ASSERT_TRUE(result) << result.error().display();
    for (const Diagnostic& d : rewritten.diagnostics) {
        if (d.message == kNoCjkFontMessage) GTEST_SKIP() << "no CJK font on this machine";
    }
    // Symbols without text, drawn anew: no text that was kept or translated.
    for (const std::uint32_t id : brackets) {
        EXPECT_EQ(rewritten.glyphs[id].disposition, GlyphDisposition::non_text("unmapped")) << id;
    }

    test::TempDir dir;
    const std::string path = dir.file("out.pdf");
    ASSERT_TRUE(save_pdf_document(*doc, path));
    auto written = load_pdf_document(path, LoadOptions{});
    ASSERT_TRUE(written) << written.error().display();
    auto reread = extract_document(*written, ExtractLimits{});
    ASSERT_TRUE(reread) << reread.error().display();
    const std::vector<Placed> formula = origins_in(*reread, "CMMI10");
    const std::vector<Placed> symbols = origins_in(*reread, "ZZSYMBOLS");
    ASSERT_EQ(formula.size(), 3u);
    // The formula moved into its slot in the translation.
    const float dx = formula[0].x - source_formula[0].x;
    const float dy = formula[0].y - source_formula[0].y;
    ASSERT_GT(std::fabs(dx) + std::fabs(dy), 1.0f);
    // Each bracket once, moved with it: none blanked, none left behind.
    ASSERT_EQ(symbols.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(symbols[i].x, source_brackets[i].x + dx, 0.01f) << i;
        EXPECT_NEAR(symbols[i].y, source_brackets[i].y + dy, 0.01f) << i;
    }
}

// map-reduce.pdf, page 2: the line "⟨target, list(source)⟩" under a
// translated paragraph. Wherever the structure pass leaves the line (down
// when the paragraph above takes more lines than its source, in place when
// it keeps to its room), its angle brackets stand with it, once each.
TEST(FormulaSymbols, BracketsMoveWithTheirLineInACorpusPaper) {
    const std::string paper = std::string(ZVK_CORPUS_DIR) + "/papers/map-reduce.pdf";
    if (!std::filesystem::exists(paper)) GTEST_SKIP() << "corpus missing";
    auto doc = load_pdf_document(paper, LoadOptions{});
    ASSERT_TRUE(doc) << doc.error().display();
    auto extraction = extract_document(*doc, ExtractLimits{});
    ASSERT_TRUE(extraction);
    test::StandInTranslator stand_in;
    stand_in.server().command({{"answer_scale", 2}});
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 4);
    ASSERT_TRUE(outcome) << outcome.error().display();

    // The line's glyphs on page 2 (index 1), baseline 211.92: the brackets
    // at x 315.0 and 417.54 and the "t" of "target" between them.
    const auto on_line = [](const Glyph& g, float y) {
        return g.page_index == 1 && std::fabs(g.matrix[5] - y) < 0.05f;
    };
    const auto find = [](const ExtractedDocument& d, auto test) -> const Glyph* {
        for (const Glyph& g : d.glyphs) {
            if (test(g)) return &g;
        }
        return nullptr;
    };
    std::vector<const Glyph*> brackets;
    for (const float x : {315.0f, 417.54f}) {
        brackets.push_back(find(*extraction, [&](const Glyph& g) {
            return on_line(g, 211.92f) && g.unicode.empty() && std::fabs(g.matrix[4] - x) < 0.05f;
        }));
        ASSERT_NE(brackets.back(), nullptr) << x;
    }
    const Glyph* t = find(*extraction, [&](const Glyph& g) {
        return on_line(g, 211.92f) && g.unicode == "t" && std::fabs(g.matrix[4] - 318.84f) < 0.05f;
    });
    ASSERT_NE(t, nullptr);

    RewriteOptions options;
    options.output_mode = OutputMode::replace();
    ExtractedDocument rewritten = *extraction;
    const Result<void> result = rewrite_document(*doc, rewritten, *outcome, options);
    ASSERT_TRUE(result) << result.error().display();
    for (const Diagnostic& d : rewritten.diagnostics) {
        if (d.message == kNoCjkFontMessage) GTEST_SKIP() << "no CJK font on this machine";
    }

    test::TempDir dir;
    const std::string path = dir.file("out.pdf");
    ASSERT_TRUE(save_pdf_document(*doc, path));
    auto written = load_pdf_document(path, LoadOptions{});
    ASSERT_TRUE(written);
    auto reread = extract_document(*written, ExtractLimits{});
    ASSERT_TRUE(reread);
    // The "t" where its line stands now, in its own font: in place or
    // drawn anew lower down.
    const Glyph* moved_t = find(*reread, [&](const Glyph& g) {
        return g.page_index == 1 && g.font_name == t->font_name && g.unicode == "t" &&
               std::fabs(g.matrix[4] - 318.84f) < 0.05f && g.matrix[5] < 212.0f && g.matrix[5] > 180.0f;
    });
    ASSERT_NE(moved_t, nullptr);
    const float dy = moved_t->matrix[5] - t->matrix[5];
    const bool moved = dy < -0.05f;
    for (const Glyph* b : brackets) {
        EXPECT_EQ(rewritten.glyphs[b->id].disposition,
                  moved ? GlyphDisposition::non_text("unmapped") : GlyphDisposition::kept_original("unmapped"))
            << b->id;
    }
    std::size_t at_old_place = 0;
    for (const Glyph& g : reread->glyphs) at_old_place += g.font_name == brackets[0]->font_name && on_line(g, 211.92f);
    EXPECT_EQ(at_old_place, moved ? 0u : 2u);
    for (const Glyph* b : brackets) {
        const Glyph* drawn = find(*reread, [&](const Glyph& g) {
            return g.font_name == b->font_name && g.char_code == b->char_code && on_line(g, b->matrix[5] + dy) &&
                   std::fabs(g.matrix[4] - b->matrix[4]) < 0.05f;
        });
        EXPECT_NE(drawn, nullptr) << b->matrix[4];
    }
}

}  // namespace
}  // namespace zvk::rewrite
