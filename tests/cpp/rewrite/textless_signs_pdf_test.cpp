// Greek letters of an inline formula set in a font the document gives no
// character map for (its encoding names glyphs no reader maps to text): the
// text sent for translation holds a placeholder for each, and the letters
// are drawn once each in their own font, moved into their slots in the
// translation (or, in overlay, left where they stand under it), never lost.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/pdf_files.h"
#include "rewrite/driver/rewrite_document.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"
#include "translate/outcome.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"
#include "translator/placeholder_token.h"

namespace zvk::rewrite {
namespace {

// Three lines of Times-Roman 10 on a 12 pitch; the second holds
// "(ν – κ – 1)/(ν – κ)" and "κ" with ν and κ the codes a and b of ZZGREEK.
const std::string kContent =
    "BT /F1 10 Tf 72 700 Td (We estimate the probability that a random sample is accepted by the test as the) Tj "
    "ET\n"
    "BT /F1 10 Tf 72 688 Td (ratio \\() Tj /F2 10 Tf (a) Tj /F1 10 Tf ( \\226 ) Tj /F2 10 Tf (b) Tj "
    "/F1 10 Tf ( \\226 1\\)/\\() Tj /F2 10 Tf (a) Tj /F1 10 Tf ( \\226 ) Tj /F2 10 Tf (b) Tj "
    "/F1 10 Tf (\\) if there are ) Tj /F2 10 Tf (b) Tj /F1 10 Tf ( or more items in the set, and as zero) Tj ET\n"
    "BT /F1 10 Tf 72 676 Td (otherwise. The estimate is computed once for every window of the stream and stored.) "
    "Tj ET\n";

std::string greek_pdf() {
    return test::build_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>",
        test::pdf_stream("", kContent),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZZGREEK /FirstChar 97 /LastChar 98 /Widths [520 550] "
        "/Encoding << /Differences [97 /zznu /zzkappa] >> >>",
    });
}

struct Place {
    float x;
    float y;
};

std::vector<Place> greek_in(const ExtractedDocument& d) {
    std::vector<Place> out;
    for (const Glyph& g : d.glyphs) {
        if (g.font_name == "ZZGREEK") out.push_back({g.matrix[4], g.matrix[5]});
    }
    return out;
}

std::size_t count_tokens(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(kOpenMark); at != std::string_view::npos; at = text.find(kOpenMark, at + 1)) ++n;
    return n;
}

TEST(TextlessSignsPdf, GreekLettersWithoutTextAreCarriedNeverLost) {
    auto doc = pdf::Document::from_bytes(greek_pdf(), pdf::LoadSettings{});
    ASSERT_TRUE(doc);
    auto extraction = extract_document(*doc, ExtractLimits{});
    ASSERT_TRUE(extraction) << extraction.error().display();
    const std::vector<Place> source = greek_in(*extraction);
    ASSERT_EQ(source.size(), 5u);
    for (const Glyph& g : extraction->glyphs) {
        if (g.font_name == "ZZGREEK") {
            ASSERT_TRUE(g.unmapped);
        }
    }

    test::StandInTranslator stand_in;
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 1);
    ASSERT_TRUE(outcome) << outcome.error().display();
    // One paragraph, each letter a placeholder of its own where it stands.
    ASSERT_EQ(outcome->translations.size(), 1u);
    const TranslationRecord& record = outcome->translations.front();
    EXPECT_EQ(count_tokens(record.source), 5u) << record.source;
    EXPECT_NE(record.source.find("there are \u27e64\u27e7 or more"), std::string::npos) << record.source;

    for (const OutputMode mode : {OutputMode::replace(), OutputMode::bilingual(BilingualLayout::Overlay)}) {
        const bool overlay = !mode.is_replace();
        SCOPED_TRACE(overlay ? "overlay" : "replace");
        auto document = pdf::Document::from_bytes(greek_pdf(), pdf::LoadSettings{});
        ASSERT_TRUE(document);
        RewriteOptions options;
        options.output_mode = mode;
        ExtractedDocument rewritten = *extraction;
        const Result<void> result = rewrite_document(*document, rewritten, *outcome, options);
        ASSERT_TRUE(result) << result.error().display();
        for (const Diagnostic& d : rewritten.diagnostics) {
            if (d.message == kNoCjkFontMessage) GTEST_SKIP() << "no CJK font on this machine";
        }
        // The paragraph is translated, not kept for its formula.
        std::size_t written = 0;
        for (const Glyph& g : rewritten.glyphs) written += g.disposition.state == DispositionState::Rewritten;
        EXPECT_GT(written, 100u);

        test::TempDir dir;
        const std::string path = dir.file("out.pdf");
        ASSERT_TRUE(save_pdf_document(*document, path));
        auto reread_doc = load_pdf_document(path, LoadOptions{});
        ASSERT_TRUE(reread_doc) << reread_doc.error().display();
        auto reread = extract_document(*reread_doc, ExtractLimits{});
        ASSERT_TRUE(reread);
        const std::vector<Place> drawn = greek_in(*reread);
        // Each letter once: none lost, none drawn twice.
        ASSERT_EQ(drawn.size(), 5u);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const bool at_source = std::fabs(drawn[i].x - source[i].x) < 0.05f &&
                                   std::fabs(drawn[i].y - source[i].y) < 0.05f;
            // Overlay leaves the source drawn under the translation; replace
            // moves the letters into the translation's slots.
            EXPECT_EQ(at_source, overlay) << i;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
