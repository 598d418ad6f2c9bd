// A paragraph set on an even pitch with an inline fraction in its first
// line, whose denominator (with an index) hangs further below the baseline
// than the text does, run through the whole save path: the fraction moves
// into its slot in the translation, and the line under the slot stands low
// enough that the fraction does not reach into it. Before, the fraction's
// depth met the Chinese of the next line and the whole paragraph was kept in
// English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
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

std::string line(float y, const std::string& text, float x = 72) {
    return "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

std::string shown(const char* font, float size, float x, float y, const std::string& text) {
    return "BT /" + std::string(font) + " " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
           std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// Helvetica 10 on a pitch of 12, as a word processor sets it whatever the
// line holds. The first line holds a over d1 in the size TeX gives a
// text-style fraction: "a" in CMMI7 3.9 above the baseline, "d" 3.5 below
// it with its index "1" in CMR5 5.5 below, and the bar between them.
const std::string kParagraph =
    line(700, "The error of the estimate is") + shown("F2", 7, 196, 703.9f, "a") + shown("F2", 7, 194, 696.5f, "d") +
    shown("F3", 5, 197.6f, 694.5f, "1") + "194 699.8 6.5 0.4 re f\n" +
    line(700, "times the noise level, which holds for all of the", 203.5f) +
    line(688, "matrices that we draw from the model, whatever their rank and the number") +
    line(676, "of entries that the adversary may change before we observe them in the") +
    line(664, "experiments of this section and of the next one, as the tables show.") +
    line(652, "We give the proof in the appendix and turn to the lower bound here.");

std::string page_pdf() {
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R "
        "/F3 7 0 R >> >> /Contents 4 0 R >>",
        test::pdf_stream("", kParagraph),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI7 /FirstChar 97 /LastChar 100 /Widths [609 556 547 611] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMR5 /FirstChar 49 /LastChar 49 /Widths [681] >>",
    });
}

bool is_formula_font(const Glyph& g) { return g.font_name == "CMMI7" || g.font_name == "CMR5"; }
bool is_ours(const Glyph& g) { return g.font_name.find("ZVKCJK") != std::string::npos; }

TEST(TallSlotLines, LineUnderAFractionLeavesItRoom) {
    auto doc = pdf::Document::from_bytes(page_pdf(), pdf::LoadSettings{});
    ASSERT_TRUE(doc);
    auto extraction = extract_document(*doc, ExtractLimits{});
    ASSERT_TRUE(extraction) << extraction.error().display();

    test::StandInTranslator stand_in;
    // Chinese of a real translation's length, the formula's token kept
    // where the English has it: in the first line.
    stand_in.server().command({{"answer_words", 1.6}});
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();

    ExtractedDocument rewritten = *extraction;
    RewriteOptions options;
    options.output_mode = OutputMode::replace();
    const Result<void> result = rewrite_document(*doc, rewritten, *outcome, options);
    ASSERT_TRUE(result) << result.error().display();
    for (const Diagnostic& d : rewritten.diagnostics) {
        if (d.message == kNoCjkFontMessage) GTEST_SKIP() << "no CJK font on this machine";
    }
    // Nothing of the paragraph keeps its English, the fraction included.
    std::map<std::string, int> kept;
    for (const Glyph& g : rewritten.glyphs) {
        if (g.unicode != " " && g.disposition.state != DispositionState::Rewritten) ++kept[g.disposition.payload];
    }
    EXPECT_EQ(kept, (std::map<std::string, int>{}));

    test::TempDir dir;
    const std::string path = dir.file("out.pdf");
    ASSERT_TRUE(save_pdf_document(*doc, path));
    auto written = load_pdf_document(path, LoadOptions{});
    ASSERT_TRUE(written) << written.error().display();
    auto reread = extract_document(*written, ExtractLimits{});
    ASSERT_TRUE(reread);
    std::vector<const Glyph*> formula;
    std::vector<const Glyph*> chinese;
    for (const Glyph& g : reread->glyphs) {
        if (is_formula_font(g)) formula.push_back(&g);
        if (is_ours(g) && g.unicode != " " && g.unicode != "\u3000") chinese.push_back(&g);
    }
    ASSERT_EQ(formula.size(), 3u);
    ASSERT_FALSE(chinese.empty());
    // The fraction moved into its slot in the translation.
    const auto a = std::find_if(formula.begin(), formula.end(), [](const Glyph* g) { return g->unicode == "a"; });
    ASSERT_NE(a, formula.end());
    EXPECT_GT(std::fabs((*a)->matrix[4] - 196) + std::fabs((*a)->matrix[5] - 703.9f), 1.0f);
    // No Chinese character's box meets a box of the fraction: beside it on
    // its line the slot keeps them apart, above and below the pitch does.
    for (const Glyph* f : formula) {
        for (const Glyph* c : chinese) {
            const float across = std::fmin(f->bbox[2], c->bbox[2]) - std::fmax(f->bbox[0], c->bbox[0]);
            const float up = std::fmin(f->bbox[3], c->bbox[3]) - std::fmax(f->bbox[1], c->bbox[1]);
            EXPECT_FALSE(across > 0.1f && up > 0.1f)
                << f->unicode << " at (" << f->matrix[4] << ", " << f->matrix[5] << ") meets " << c->unicode
                << " at (" << c->matrix[4] << ", " << c->matrix[5] << ")";
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
