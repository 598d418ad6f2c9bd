// Answer merging and outcome assembly: which answer a unit keeps, what a
// one-word unit borrows from the others, and which glyphs take their unit's
// answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "translate/outcome.h"

namespace zvk {
namespace {

// A run of distinct ideographs from `first` on, so two such runs from
// disjoint ranges share no piece by accident.
std::string ideographs_from(char32_t first, std::size_t count) {
    // One code point is appended per step, so the result holds count distinct characters. For
    // example, ideographs_from(0x8000, 12) gives 12 ideographs, 36 bytes.
    std::string out;
    for (std::size_t i = 0; i < count; ++i) append_utf8(out, first + static_cast<char32_t>(i));
    return out;
}

// When expected is nullopt, the function must report no unique longest shared run.
struct SharedCase {
    const char* name;
    std::vector<std::string> answers;
    std::optional<std::string> expected;
};

std::vector<SharedCase> shared_cases() {
    // The filler ranges run from 0x4E00, 0x5400, 0x6000 and 0x7000, each 1500 long (0x5DC). For
    // example, 0x4E00 to 0x53DB is the first. The ranges are disjoint from each other and from
    // 0x8000 to 0x800B, so the only run the two long answers share is piece.
    const std::string piece = ideographs_from(0x8000, 12);
    // Runs are made of CJK ideographs only, and kana or full-width letters end a run. A shared run
    // must be in every answer and at least two ideographs long. Two different runs of the same
    // longest length give nullopt, but one run repeated is still unique.
    return {
        {"longest piece of two answers", {"这个变换器模型很好。", "我们的变换器模型更快"}, "变换器模型"},
        {"every answer must hold it", {"甲乙丙丁", "甲乙丙丁", "乙丙x"}, "乙丙"},
        {"a tie changes nothing", {"甲乙，丙丁", "丙丁和甲乙"}, std::nullopt},
        {"kana ends a run", {"甲乙の丙丁", "甲乙丙丁"}, std::nullopt},
        {"a piece after kana still counts", {"甲乙の丙", "甲乙丙"}, "甲乙"},
        {"one piece seen twice is no tie", {"模型和模型", "新模型"}, "模型"},
        {"one ideograph in common is too short", {"甲乙", "甲丙"}, std::nullopt},
        {"nothing in common", {"甲乙", "丙丁"}, std::nullopt},
        {"one answer alone", {"甲乙丙"}, std::nullopt},
        {"extension A and compatibility ideographs", {"x㐀㐁豈y", "㐀㐁豈"}, "㐀㐁豈"},
        {"full-width letters end a run", {"甲乙Ａ丙丁戊", "甲乙丙丁戊"}, "丙丁戊"},
        // Answers of thousands of ideographs: building every substring of
        // each would take cubic time and memory here.
        {"long answers",
         {ideographs_from(0x4E00, 1500) + piece + ideographs_from(0x5400, 1500),
          ideographs_from(0x6000, 1500) + piece + ideographs_from(0x7000, 1500)},
         piece},
    };
}

TEST(UniqueLongestSharedIdeographs, Cases) {
    for (const SharedCase& c : shared_cases()) {
        // The views point into c.answers, which outlives the call.
        const std::vector<std::string_view> views(c.answers.begin(), c.answers.end());
        EXPECT_EQ(unique_longest_shared_ideographs(views), c.expected) << c.name;
    }
}

// Ids start at 10, so unit 1 has id 11, which is the number the missing-answer error reports.
// Pages alternate between 0 and 1.
std::vector<Segment> units_of(const std::vector<std::string>& sources) {
    std::vector<Segment> units(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        units[i].source = sources[i];
        units[i].id = static_cast<std::uint32_t>(10 + i);
        units[i].page_index = static_cast<std::uint32_t>(i % 2);
    }
    return units;
}

struct BorrowCase {
    const char* name;
    // (source, answer) per unit; unit 0 is the one that may borrow.
    std::vector<std::pair<std::string, std::string>> units;
    std::string expected;  // unit 0's final answer
};

// The result has count words: "the transformer" plus count−2 copies of "word". words(14) and
// words(15) therefore sit on either side of the witness length limit.
std::string words(std::size_t count) {
    std::string out = "the transformer";
    for (std::size_t i = 2; i < count; ++i) out += " word";
    return out;
}

// Unit 0's source is one word whose answer is still in roman letters. It borrows the unique
// longest ideograph run shared by the witness answers, and keeps its own outer white space around
// that run. A witness source must contain the word, be more than the word alone, and have at most
// 14 words, and its answer must not keep the word in roman letters. Two witnesses are needed. An
// answer with no two ideographs in a row is skipped rather than breaking the shared run. The
// source "Mix" borrows nothing, even though both witnesses share 混合物.
const std::vector<BorrowCase> kBorrowCases = {
    {"borrows the shared run with the answer's white space",
     {{"Transformer", " transformer\n"},
      {"The transformer model is fast.", "这个变换器模型很快。"},
      {"A transformer layer.", "一层变换器模型。"}},
     " 变换器模型\n"},
    {"one other answer is not enough",
     {{"Transformer", "transformer"}, {"The transformer model is fast.", "这个变换器模型很快。"}},
     "transformer"},
    {"a tie changes nothing",
     {{"Transformer", "transformer"},
      {"The transformer is fast.", "甲乙很好丙丁"},
      {"A transformer layer.", "丙丁和甲乙"}},
     "transformer"},
    {"roman letters are left alone",
     {{"Mix", "mix"}, {"The mix is fast.", "混合物很快"}, {"A mix of things.", "一种混合物"}},
     "mix"},
    {"two words are left alone",
     {{"Transformer model", "transformer model"},
      {"The transformer model is fast.", "这个变换器模型很快。"},
      {"A transformer model layer.", "一层变换器模型。"}},
     "transformer model"},
    {"an answer that was translated is kept",
     {{"Transformer", "变压器"},
      {"The transformer model is fast.", "这个变换器模型很快。"},
      {"A transformer layer.", "一层变换器模型。"}},
     "变压器"},
    {"an answer keeping the word is no witness",
     {{"Transformer", "transformer"},
      {"The transformer model is fast.", "这个transformer变换器模型很快。"},
      {"A transformer layer.", "一层变换器模型。"}},
     "transformer"},
    {"a source of the word alone is no witness",
     {{"Transformer", "transformer"}, {"transformer ", "变换器模型"}, {"A transformer layer.", "一层变换器模型。"}},
     "transformer"},
    {"a source without the word is no witness",
     {{"Transformer", "transformer"}, {"The model is fast.", "这个变换器模型很快。"}, {"A transformer layer.", "一层变换器模型。"}},
     "transformer"},
    {"fourteen words still count",
     {{"Transformer", "transformer"}, {words(14), "这个变换器模型很快。"}, {words(14), "一层变换器模型。"}},
     "变换器模型"},
    {"fifteen words are too many",
     {{"Transformer", "transformer"}, {words(15), "这个变换器模型很快。"}, {words(14), "一层变换器模型。"}},
     "transformer"},
    {"an answer without two ideographs in a row is no candidate",
     {{"Transformer", "transformer"},
      {"The transformer model is fast.", "这个变换器模型很快。"},
      {"A transformer layer.", "一层变换器模型。"},
      {"My transformer.", "变 器"}},
     "变换器模型"},
};

TEST(AssembleTranslationOutcome, OneWordBorrowing) {
    for (const BorrowCase& c : kBorrowCases) {
        std::vector<std::string> sources;
        AnswerList answers;
        for (const auto& [source, answer] : c.units) {
            sources.push_back(source);
            answers.emplace_back(answer);
        }
        const std::vector<Segment> units = units_of(sources);
        std::vector<Glyph> glyphs;
        // The empty glyph list and empty reference set make this test depend on answers alone.
        // Calls and cache hits are zero.
        const Result<TranslationOutcome> outcome = assemble_translation_outcome(glyphs, units, {}, answers, 0, 0);
        ASSERT_TRUE(outcome.has_value()) << c.name;
        ASSERT_EQ(outcome->translations.size(), c.units.size()) << c.name;
        EXPECT_EQ(outcome->translations[0].translated, c.expected) << c.name;
        // Only unit 0 may change, and every witness keeps its answer exactly.
        for (std::size_t k = 1; k < c.units.size(); ++k) {
            EXPECT_EQ(outcome->translations[k].translated, c.units[k].second) << c.name << " unit " << k;
        }
    }
}

// The unicode value only needs to be non-empty, and the glyph is pending unless the caller gives
// another disposition.
Glyph glyph(std::uint32_t id, GlyphDisposition disposition = GlyphDisposition::pending()) {
    Glyph g;
    g.id = id;
    g.unicode = "x";
    g.disposition = std::move(disposition);
    return g;
}

// With the texts omitted (as save asks) the glyphs take the same states
// without their unit's text, and the records keep every translation.
TEST(AssembleTranslationOutcome, RecordsAndDispositions) {
    // Both text modes must give the same records and the same dispositions, differing only in
    // whether each disposition carries its unit's text.
    for (const DispositionTexts texts : {DispositionTexts::Kept, DispositionTexts::Omitted}) {
        const bool kept = texts == DispositionTexts::Kept;
        std::vector<Segment> units = units_of({"Hello world.", "Smith, J. (2001).", "x = y", "Kept as is."});
        units[0].glyph_ids = {0, 1};
        units[1].glyph_ids = {2, 3};  // glyph 3 is in a reference section
        units[2].glyph_ids = {4, 5};  // glyph 5 already final
        units[3].glyph_ids = {6};
        std::vector<Glyph> glyphs = {glyph(0), glyph(1), glyph(2),
                                     glyph(3, GlyphDisposition::kept_original("references")), glyph(4),
                                     glyph(5, GlyphDisposition::non_text("figure")), glyph(6)};
        const AnswerList answers = {"你好，世界。", "Smith, J. (2001).", "x = y", "Kept as is."};
        // The set {3} puts glyph 3 in a reference section. The 17 calls and 4 cache hits are only
        // passed through to the outcome.
        const auto outcome = assemble_translation_outcome(glyphs, units, {3}, answers, 17, 4, texts);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().display();
        EXPECT_EQ(outcome->calls, 17u);
        EXPECT_EQ(outcome->cache_hits, 4u);
        ASSERT_EQ(outcome->translations.size(), 4u);
        for (std::size_t k = 0; k < units.size(); ++k) {
            // Each record copies its unit's id, page, glyph ids and source, and carries the
            // answer, in both text modes.
            const TranslationRecord expected{units[k].id, units[k].page_index, units[k].glyph_ids, units[k].source,
                                             *answers[k]};
            EXPECT_EQ(outcome->translations[k], expected) << k << " texts kept " << kept;
        }
        const auto pending_rewrite = [&](const char* text) {
            return GlyphDisposition::translated_pending_rewrite(kept ? text : "");
        };
        // Glyph 2 stays pending because its unit also holds glyph 3, which lies in a reference
        // section. Glyphs that already had a kept or non-text disposition keep it. A unit whose
        // answer equals its source is still moved to pending rewrite.
        const std::vector<GlyphDisposition> after = {
            pending_rewrite("你好，世界。"),
            pending_rewrite("你好，世界。"),
            GlyphDisposition::pending(),  // its unit touches a reference section
            GlyphDisposition::kept_original("references"),
            pending_rewrite("x = y"),
            GlyphDisposition::non_text("figure"),
            pending_rewrite("Kept as is."),  // a kept source moves on too
        };
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].disposition, after[i]) << "glyph " << i << " texts kept " << kept;
        }
    }
}

TEST(AssembleTranslationOutcome, GlyphsFoundByIdNotPosition) {
    std::vector<Segment> units = units_of({"Hello."});
    units[0].glyph_ids = {40};
    // The glyph with id 40 is at index 1, and only that one changes.
    std::vector<Glyph> glyphs = {glyph(41), glyph(40), glyph(39)};
    const auto outcome = assemble_translation_outcome(glyphs, units, {}, {"你好。"}, 0, 0);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(glyphs[1].disposition, GlyphDisposition::translated_pending_rewrite("你好。"));
    EXPECT_EQ(glyphs[0].disposition, GlyphDisposition::pending());
    EXPECT_EQ(glyphs[2].disposition, GlyphDisposition::pending());
}

TEST(AssembleTranslationOutcome, UnitWithoutAnswerFails) {
    std::vector<Segment> units = units_of({"One.", "Two.", "Three."});
    std::vector<Glyph> glyphs;
    // Units 1 and 2 both lack an answer, but the error names only id 11, the first one missing.
    const auto outcome = assemble_translation_outcome(glyphs, units, {}, {"一。", std::nullopt, std::nullopt}, 0, 0);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), CoreError::Kind::Translation);
    EXPECT_EQ(outcome.error().display(), "translation failed: segment 11 was not translated");
}

TEST(AssembleTranslationOutcome, UnknownGlyphIdFails) {
    std::vector<Segment> units = units_of({"Hello."});
    units[0].glyph_ids = {9};
    std::vector<Glyph> glyphs = {glyph(0)};
    // Unit 0 names glyph 9, which is not in the list, and the outcome fails with GlyphNotFound
    // rather than skipping it.
    const auto outcome = assemble_translation_outcome(glyphs, units, {}, {"你好。"}, 0, 0);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), CoreError::Kind::GlyphNotFound);
}

const std::string kEnglish = "The model learns quickly from the training data.";

struct MergeCase {
    const char* name;
    std::optional<std::string> previous;
    std::string next;
    std::string kept;
};

// The rules: with no previous answer the new one is kept, a translation is never replaced by
// English, a newer translation replaces an older one, and between two English answers the newer is
// kept.
const std::vector<MergeCase> kMergeCases = {
    {"no previous answer", std::nullopt, kEnglish, kEnglish},
    {"translated over English", kEnglish, "模型从训练数据中快速学习。", "模型从训练数据中快速学习。"},
    {"English never replaces a translation", "模型从训练数据中快速学习。", kEnglish, "模型从训练数据中快速学习。"},
    {"a newer translation wins", "模型学习。", "模型从训练数据中快速学习。", "模型从训练数据中快速学习。"},
    {"English over English takes the new", kEnglish + " ", kEnglish, kEnglish},
};

TEST(MergeSlotTranslation, Cases) {
    for (const MergeCase& c : kMergeCases) {
        EXPECT_EQ(merge_slot_translation(kEnglish, c.previous, c.next), c.kept) << c.name;
    }
}

TEST(ApplyBatchResults, MergesIntoAnswersAndCache) {
    const std::vector<Segment> units = units_of({kEnglish, "Second paragraph of the text here."});
    AnswerList answers = {std::nullopt, std::nullopt};
    TranslationCache cache = {{kEnglish, "旧的检查点答案"}};
    // The pairs are applied in order. Index 2 is out of range for two units and changes nothing.
    // The later English answer for unit 0 does not undo its translation. The cache is keyed by
    // source, so the checkpoint entry for kEnglish is replaced by the new translation.
    const std::vector<std::pair<std::size_t, std::string>> pairs = {
        {0, "模型从训练数据中快速学习。"},
        {2, "超出范围"},
        {0, kEnglish},  // still English: the translation stays
        {1, "第二段。"},
    };
    apply_batch_results(units, answers, cache, pairs);
    EXPECT_EQ(answers, (AnswerList{"模型从训练数据中快速学习。", "第二段。"}));
    EXPECT_EQ(cache, (TranslationCache{{kEnglish, "模型从训练数据中快速学习。"},
                                       {"Second paragraph of the text here.", "第二段。"}}));
}

}  // namespace
}  // namespace zvk
