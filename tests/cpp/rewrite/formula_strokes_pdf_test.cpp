// An inline fraction whose bar is a path of the page's content: when the
// fraction moves into its slot in the translation, the bar moves with it by
// the same offset, and nothing of it is left to strike through the Chinese
// set where the fraction stood. Over an overlay the fraction stays, and so
// does its bar.
#include <gtest/gtest.h>

#include <cmath>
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

// Three lines of Times-Roman 10 on a 12 pitch; the second holds the fraction
// ab/cd in CMMI7, ab raised 3.5 and cd lowered 4 from its baseline, with the bar
// a filled rectangle drawn under a scaled transformation (as TeX's drivers
// and Quartz draw rules) between them, and a closing box the page draws as
// a stroked frame beside the text, which is no rule of any formula.
const std::string kContent =
    "BT /F1 10 Tf 72 700 Td (When the sample is drawn with replacement, the chance that a given item) Tj ET\n"
    "BT /F1 10 Tf 72 688 Td (is missed equals ) Tj ET\n"
    "BT /F2 7 Tf 148 691.5 Td (ab) Tj ET BT /F2 7 Tf 148 684 Td (cd) Tj ET\n"
    "q 0.1 0 0 0.1 0 0 cm 1475 6898 80 4 re f Q\n"
    "BT /F1 10 Tf 156 688 Td ( for every draw, so the whole sample misses it with the) Tj ET\n"
    "BT /F1 10 Tf 72 676 Td (product of these chances, which shrinks quickly as the sample grows.) Tj ET\n"
    "q 0.5 w 560 600 8 8 re S Q\n";

std::string fraction_pdf() {
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>",
        test::pdf_stream("", kContent),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /CMMI7 /FirstChar 97 /LastChar 100 /Widths [529 429 433 520] >>",
    });
}

const Glyph* find_glyph(const ExtractedDocument& d, std::string_view text, std::string_view font) {
    for (const Glyph& g : d.glyphs) {
        if (g.unicode == text && g.font_name == font) return &g;
    }
    return nullptr;
}

// The thin level paths of the page: the bar wherever it is drawn.
std::vector<Box> bars(const ExtractedDocument& d) {
    std::vector<Box> out;
    for (const Region& r : d.regions) {
        if (r.kind == "path" && r.bbox[3] - r.bbox[1] < 1.0f && r.bbox[2] - r.bbox[0] > 3.0f) out.push_back(r.bbox);
    }
    return out;
}

TEST(FormulaStrokesPdf, TheBarOfAFractionMovesWithIt) {
    auto doc = pdf::Document::from_bytes(fraction_pdf(), pdf::LoadSettings{});
    ASSERT_TRUE(doc);
    auto extraction = extract_document(*doc, ExtractLimits{});
    ASSERT_TRUE(extraction) << extraction.error().display();
    const Glyph* a = find_glyph(*extraction, "a", "CMMI7");
    ASSERT_NE(a, nullptr);
    const std::vector<Box> source_bars = bars(*extraction);
    ASSERT_EQ(source_bars.size(), 1u);
    const Box bar = source_bars[0];

    test::StandInTranslator stand_in;
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();

    for (const OutputMode mode : {OutputMode::replace(), OutputMode::bilingual(BilingualLayout::Overlay)}) {
        const bool overlay = !mode.is_replace();
        SCOPED_TRACE(overlay ? "overlay" : "replace");
        auto document = pdf::Document::from_bytes(fraction_pdf(), pdf::LoadSettings{});
        ASSERT_TRUE(document);
        RewriteOptions options;
        options.output_mode = mode;
        ExtractedDocument rewritten = *extraction;
        const Result<void> result = rewrite_document(*document, rewritten, *outcome, options);
        ASSERT_TRUE(result) << result.error().display();
        for (const Diagnostic& d : rewritten.diagnostics) {
            if (d.message == kNoCjkFontMessage) GTEST_SKIP() << "no CJK font on this machine";
        }
        test::TempDir dir;
        const std::string path = dir.file("out.pdf");
        ASSERT_TRUE(save_pdf_document(*document, path));
        auto written = load_pdf_document(path, LoadOptions{});
        ASSERT_TRUE(written) << written.error().display();
        auto reread = extract_document(*written, ExtractLimits{});
        ASSERT_TRUE(reread);
        const Glyph* moved_a = find_glyph(*reread, "a", "CMMI7");
        ASSERT_NE(moved_a, nullptr);
        const float dx = moved_a->matrix[4] - a->matrix[4];
        const float dy = moved_a->matrix[5] - a->matrix[5];
        // Replace moves the fraction into the translation; overlay leaves it.
        EXPECT_EQ(std::fabs(dx) + std::fabs(dy) > 1.0f, !overlay);
        // One bar, where the fraction now is, none where it was.
        const std::vector<Box> drawn = bars(*reread);
        ASSERT_EQ(drawn.size(), 1u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(drawn[0][k], bar[k] + (k % 2 == 0 ? dx : dy), 0.05f) << k;
        }
        // The frame beside the text is no rule of the fraction: it stays.
        bool frame = false;
        for (const Region& r : reread->regions) {
            frame = frame || (r.kind == "path" && std::fabs(r.bbox[0] - 560) < 0.05f && std::fabs(r.bbox[1] - 600) < 0.05f);
        }
        EXPECT_TRUE(frame);
    }
}

}  // namespace
}  // namespace zvk::rewrite
