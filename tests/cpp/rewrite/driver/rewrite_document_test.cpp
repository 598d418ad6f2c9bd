// The rewrite stage as `save` runs it: over a corpus paper translated by the
// stand-in service, and its refusals. Checked by independent readers of the
// written file (qpdf --check, pdftotext).
#include "rewrite/driver/rewrite_document.h"

#include <gtest/gtest.h>

#include "rewrite/disposition_print.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/text.h"
#include "base/utf8.h"
#include "api/pdf_files.h"
#include "font/subset_check.h"
#include "support/pdf_builder.h"
#include "support/pdftotext.h"
#include "support/temp_dir.h"
#include "translate/stand_in_translator.h"
#include "translate/translation_run.h"

namespace zvk::rewrite {
namespace {

using font::test::run_command;

const std::string kPaper = std::string(ZVK_CORPUS_DIR) + "/papers/glia-calcium-waves.pdf";

bool have_tools() {
    return run_command("command -v qpdf").status == 0 && run_command("command -v pdftotext").status == 0;
}

RewriteOptions options_for(OutputMode mode) {
    RewriteOptions options;
    options.output_mode = mode;
    return options;
}

std::map<DispositionState, std::size_t> count_states(const ExtractedDocument& extraction) {
    std::map<DispositionState, std::size_t> counts;
    for (const Glyph& g : extraction.glyphs) ++counts[g.disposition.state];
    return counts;
}

TEST(RewriteOptionsFromSave, CopiesTheFontsSizesAndMode) {
    TranslateOptions options;
    options.cjk_font = "/fonts/serif.ttf";
    options.cjk_sans = "/fonts/sans.otf";
    options.cjk_size_scale = 0.9f;
    options.cjk_leading = 1.4f;
    options.output_mode = OutputMode::bilingual(BilingualLayout::Overlay);
    const RewriteOptions built = build_rewrite_options(options);
    EXPECT_EQ(built.cjk_font, options.cjk_font);
    EXPECT_EQ(built.cjk_sans, options.cjk_sans);
    EXPECT_EQ(built.cjk_size_scale, 0.9f);
    EXPECT_EQ(built.cjk_leading, 1.4f);
    EXPECT_EQ(built.output_mode, options.output_mode);
    const RewriteOptions defaults = build_rewrite_options(TranslateOptions{});
    EXPECT_FALSE(defaults.cjk_font);
    EXPECT_EQ(defaults.cjk_size_scale, 0.0f);
    EXPECT_TRUE(defaults.output_mode.is_replace());
}

struct LetterCounts {
    std::size_t ideographs = 0;
    std::size_t ascii_letters = 0;
};

LetterCounts count_letters(std::string_view text) {
    LetterCounts counts;
    for (const Utf8Step step : Utf8Range(text)) {
        counts.ideographs += is_cjk_ideograph(step.scalar) ? 1 : 0;
        counts.ascii_letters += is_ascii_letter(step.scalar) ? 1 : 0;
    }
    return counts;
}

// The paper translated by the stand-in (Chinese filler) is drawn anew where
// it was placed: no glyph is left undecided, at least half the translated
// glyphs are rewritten (in overlay, or kept for want of room between the
// lines), the file is sound, and most of the English text is gone (overlay
// keeps it under the translation). A machine without CJK fonts
// writes the source unchanged and says so.
TEST(RewriteDocument, TranslatedPaperIsDrawnInChineseWhereItWasPlaced) {
    if (!std::filesystem::exists(kPaper)) GTEST_SKIP() << "corpus missing";
    if (!have_tools()) GTEST_SKIP() << "qpdf or pdftotext missing";
    auto document = load_pdf_document(kPaper, LoadOptions{});
    ASSERT_TRUE(document) << document.error().display();
    auto extraction = extract_document(*document, ExtractLimits{});
    ASSERT_TRUE(extraction);
    test::StandInTranslator stand_in;
    // Chinese of a translation's length that keeps every number, as a
    // translator does: a paragraph whose answer lost one ("IP3" of the
    // filler's dropped words) keeps its English.
    stand_in.server().command({{"answer_words", 1.6}});
    stand_in.server().command({{"keep_numbers", true}});
    TranslateOptions translate_options;
    translate_options.model = "m";
    const auto outcome = translate_document(*extraction, translate_options, stand_in.translator(), 4);
    ASSERT_TRUE(outcome) << outcome.error().display();
    std::size_t translated = 0;
    for (const Glyph& g : extraction->glyphs) {
        translated += g.disposition.state == DispositionState::TranslatedPendingRewrite;
    }
    ASSERT_GT(translated, 1000u);
    const std::string source_text = test::pdftotext(kPaper).value_or("");
    const LetterCounts source = count_letters(source_text);

    for (const OutputMode mode : {OutputMode::replace(), OutputMode::bilingual(BilingualLayout::Overlay)}) {
        SCOPED_TRACE(static_cast<int>(mode.value));
        const bool overlay = mode == OutputMode::bilingual(BilingualLayout::Overlay);
        auto doc = load_pdf_document(kPaper, LoadOptions{});
        ASSERT_TRUE(doc);
        ExtractedDocument copy = *extraction;
        const Result<void> rewritten = rewrite_document(*doc, copy, *outcome, options_for(mode));
        ASSERT_TRUE(rewritten) << rewritten.error().display();

        const auto states = count_states(copy);
        EXPECT_EQ(states.count(DispositionState::Pending), 0u);
        EXPECT_EQ(states.count(DispositionState::TranslatedPendingRewrite), 0u);
        for (std::size_t i = 0; i < copy.glyphs.size(); ++i) {
            if (extraction->glyphs[i].disposition.is_final()) {
                EXPECT_EQ(copy.glyphs[i].disposition, extraction->glyphs[i].disposition) << i;
            }
        }

        test::TempDir dir;
        const std::string output = dir.file("out.pdf");
        ASSERT_TRUE(save_pdf_document(*doc, output));
        const auto check = run_command("qpdf --check '" + output + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        const std::string output_text = test::pdftotext(output).value_or("");

        const bool no_font = std::ranges::any_of(copy.diagnostics,
                                                 [](const Diagnostic& d) { return d.message == kNoCjkFontMessage; });
        if (no_font) {
            EXPECT_EQ(states.count(DispositionState::Rewritten), 0u);
            EXPECT_EQ(output_text, source_text);
            continue;
        }
        const std::size_t rewritten_glyphs =
            states.contains(DispositionState::Rewritten) ? states.at(DispositionState::Rewritten) : 0;
        if (overlay) {
            // This paper is set too densely for readable Chinese between its
            // lines: a paragraph's translation is drawn, or it keeps its
            // English for want of room, never for another reason.
            const std::size_t no_room = static_cast<std::size_t>(std::ranges::count_if(copy.glyphs, [](const Glyph& g) {
                return g.disposition.state == DispositionState::KeptOriginal &&
                       g.disposition.payload == "no room between the lines";
            }));
            EXPECT_GT(no_room, 0u);
            EXPECT_GE(rewritten_glyphs + no_room, translated / 2);
        } else {
            EXPECT_GE(rewritten_glyphs, translated / 2);
        }
        const LetterCounts written = count_letters(output_text);
        if (overlay) {
            // The English stays under the Chinese.
            EXPECT_GE(written.ascii_letters, source.ascii_letters * 9 / 10);
        } else {
            EXPECT_LE(written.ascii_letters, source.ascii_letters / 2);
        }
        EXPECT_GT(written.ideographs, 0u);
    }
}

const std::string kEmptyPage = test::single_page_pdf("/MediaBox [0 0 612 792]", "");

// Three open glyphs (ordinary, invisible, clipped) and no translations.
ExtractedDocument three_glyphs() {
    ExtractedDocument extraction;
    extraction.glyphs.resize(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        extraction.glyphs[i].id = i;
        extraction.glyphs[i].unicode = "a";
    }
    extraction.glyphs[1].invisible = true;
    extraction.glyphs[2].clipped = true;
    return extraction;
}

TEST(RewriteDocument, EmptyRecordListSettlesEveryGlyphByItsClass) {
    for (const OutputMode mode : {OutputMode::replace(), OutputMode::bilingual(BilingualLayout::Overlay)}) {
        auto doc = pdf::Document::from_bytes(kEmptyPage, pdf::LoadSettings{});
        ASSERT_TRUE(doc);
        ExtractedDocument extraction = three_glyphs();
        RewriteOptions options = options_for(mode);
        options.target_lang = "fr";
        ASSERT_TRUE(rewrite_document(*doc, extraction, TranslationOutcome{}, options));
        EXPECT_EQ(extraction.glyphs[0].disposition, GlyphDisposition::kept_original("kept"));
        EXPECT_EQ(extraction.glyphs[1].disposition, GlyphDisposition::non_text("invisible"));
        EXPECT_EQ(extraction.glyphs[2].disposition, GlyphDisposition::kept_original("clipped"));
    }
}

// English left over is "untranslated" when the translation goes into a CJK
// language, whatever the answers hold: a service that answered in English
// (or in nothing but Chinese for another target) does not change what the
// caller asked for.
TEST(RewriteDocument, TargetLanguageDecidesWhatLeftOverEnglishIs) {
    struct Case {
        const char* target;
        bool chinese_answer;
        const char* word;
    };
    const Case cases[] = {
        {"zh", false, "untranslated"}, {"zh-TW", false, "untranslated"}, {"ja", false, "untranslated"},
        {"ko", true, "untranslated"},  {"fr", true, "kept"},             {"en", false, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto doc = pdf::Document::from_bytes(kEmptyPage, pdf::LoadSettings{});
        ASSERT_TRUE(doc);
        ExtractedDocument extraction = three_glyphs();
        TranslationOutcome outcome;
        // A record of no glyph: its answer is read, nothing is placed.
        if (c.chinese_answer) outcome.translations.push_back({7, 0, {}, "Hello world", "\u4F60\u597D"});
        RewriteOptions options = options_for(OutputMode::replace());
        options.target_lang = c.target;
        ASSERT_TRUE(rewrite_document(*doc, extraction, outcome, options));
        EXPECT_EQ(extraction.glyphs[0].disposition, GlyphDisposition::kept_original(c.word));
    }
    TranslateOptions japanese;
    japanese.target_lang = "ja";
    EXPECT_EQ(build_rewrite_options(japanese).target_lang, "ja");
    EXPECT_EQ(build_rewrite_options(TranslateOptions{}).target_lang, "zh");
}

TEST(RewriteDocument, BilingualLayoutsSettleEveryGlyphAndComposeThePages) {
    for (const BilingualLayout layout : {BilingualLayout::SideBySide, BilingualLayout::Alternating}) {
        auto doc = pdf::Document::from_bytes(kEmptyPage, pdf::LoadSettings{});
        ASSERT_TRUE(doc);
        ExtractedDocument extraction = three_glyphs();
        const Result<void> result =
            rewrite_document(*doc, extraction, TranslationOutcome{}, options_for(OutputMode::bilingual(layout)));
        ASSERT_TRUE(result) << result.error().display();
        // Left over in a translation into Chinese, the default target.
        EXPECT_EQ(extraction.glyphs[0].disposition, GlyphDisposition::kept_original("untranslated"));
        EXPECT_EQ(extraction.glyphs[2].disposition, GlyphDisposition::kept_original("clipped"));
        const std::vector<pdf::ObjectId> pages = doc->page_ids();
        if (layout == BilingualLayout::SideBySide) {
            ASSERT_EQ(pages.size(), 1u);
            const pdf::Object box = doc->object(pages[0]).get("MediaBox");
            EXPECT_EQ(box.array_at(2).as_f32(), 1224.0f);
        } else {
            EXPECT_EQ(pages.size(), 2u);
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
