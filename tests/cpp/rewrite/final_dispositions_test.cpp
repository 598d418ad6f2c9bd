/*
 * Checks the stage that settles every glyph still open after rewriting into a final disposition.
 * Each test builds a Scene of open glyphs plus the reason maps, translation records and blanked
 * ids, then settles a copy. The outcomes covered are that non-text reasons beat keep reasons, that
 * dispositions already final are left alone, and that a record is written only through a blanked,
 * still open glyph. They also cover the leftover reason, which depends on the cjk flag, and that
 * an unknown id stops the stage without undoing earlier passes.
 */
#include "rewrite/output/final_dispositions.h"

#include <gtest/gtest.h>

#include "rewrite/disposition_print.h"

#include <string>
#include <vector>

#include "segment/glyph_fixture.h"

namespace zvk::rewrite {
namespace {

// Only the ids and the translated text vary between cases; the source text is the same for every
// record.
TranslationRecord record(std::vector<std::uint32_t> ids, std::string translated) {
    TranslationRecord r;
    r.glyph_ids = std::move(ids);
    r.source = "source";
    r.translated = std::move(translated);
    return r;
}

// Each glyph's id equals its index, which is what the expected vectors rely on, and
// translated_pending_rewrite is not final, so the stage must settle every one.
std::vector<Glyph> open_glyphs(std::size_t n) {
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < n; ++i) {
        glyphs.push_back(test::make_glyph({.text = "a"}, static_cast<std::uint32_t>(i)));
        glyphs.back().disposition = GlyphDisposition::translated_pending_rewrite("t");
    }
    return glyphs;
}

// The glyphs are kept even when the result is an error, so tests can see what the stage changed
// before it failed.
struct Settled {
    Result<void> result;
    std::vector<Glyph> glyphs;
};

struct Scene {
    std::vector<Glyph> glyphs;
    GlyphReasons non_text;
    GlyphReasons keep;
    std::vector<TranslationRecord> records;
    GlyphIdSet blanked;
    bool cjk = false;
    bool overlay = false;
    DispositionTexts texts = DispositionTexts::Kept;

    // Works on a copy so one Scene can be settled again with other flags. The index is built over
    // that copy, the vector the stage writes, so each id resolves to a glyph that is returned.
    Settled settle() const {
        Settled s{{}, glyphs};
        const geometry::GlyphIdIndex index(s.glyphs);
        s.result =
            settle_final_dispositions(s.glyphs, {index, non_text, keep, records, blanked, cjk, overlay, texts});
        return s;
    }
};

TEST(FinalDispositions, NothingPlacedEveryGlyphEndsByItsWordOrTheLeftoverReason) {
    Scene scene;
    scene.glyphs = open_glyphs(6);
    // Glyph 4 is also in keep as math-block, yet it stays margin, because a disposition that is
    // already final is never replaced.
    scene.glyphs[4].disposition = GlyphDisposition::kept_original("margin");  // final before: untouched
    scene.glyphs[5].disposition = GlyphDisposition::pending();
    scene.non_text = {{0, "invisible"}, {1, "invisible"}};
    scene.keep = {{1, "clipped"}, {2, "formula"}, {4, "math-block"}};  // 1 is in both: non_text wins
    // No glyph is blanked, so the record is not written and glyphs 0 to 3 fall through to the
    // reason maps or to the leftover reason.
    scene.records = {record({0, 1, 2, 3}, "\u4E2D\u6587")};
    for (const bool cjk : {true, false}) {
        scene.cjk = cjk;
        const Settled s = scene.settle();
        ASSERT_TRUE(s.result) << s.result.error().display();
        // Glyphs 3 and 5 match nothing: glyph 3 is only in the unwritten record and glyph 5 was
        // pending. They get this reason, which changes with the cjk flag.
        const std::string rest = cjk ? "untranslated" : "kept";
        const std::vector<GlyphDisposition> expected = {
            GlyphDisposition::non_text("invisible"),  GlyphDisposition::non_text("invisible"),
            GlyphDisposition::kept_original("formula"), GlyphDisposition::kept_original(rest),
            GlyphDisposition::kept_original("margin"),  GlyphDisposition::kept_original(rest),
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(s.glyphs[i].disposition, expected[i]) << "cjk " << cjk << " glyph " << i;
        }
    }
}

// A written record's glyph that was never blanked is still drawn on the page
// in English: outside the interlinear layout it must not be reported as
// rewritten. Over the interlinear layout all of them are (nothing is ever
// blanked there, the English stays under the translation by design). With
// the texts omitted (save) the same glyphs are rewritten, without the text.
TEST(FinalDispositions, WrittenRecordRewritesOnlyItsBlankedGlyphsOutsideOverlay) {
    Scene scene;
    scene.glyphs = open_glyphs(5);
    // Glyph 3 is final before the stage runs and glyph 2 has a keep reason, so both stay kept even
    // though the record is written.
    scene.glyphs[3].disposition = GlyphDisposition::kept_original("toc");
    scene.keep = {{2, "shared-operator"}};
    scene.records = {record({0, 1, 2, 3, 4}, "\u8BD1\u6587")};
    scene.blanked = {0, 1};
    scene.cjk = true;
    struct Case {
        bool overlay;
        DispositionTexts texts;
        std::vector<GlyphDisposition> expected;
    };
    const GlyphDisposition rewritten = GlyphDisposition::rewritten("\u8BD1\u6587");
    const GlyphDisposition bare = GlyphDisposition::rewritten("");
    const GlyphDisposition shared = GlyphDisposition::kept_original("shared-operator");
    const GlyphDisposition toc = GlyphDisposition::kept_original("toc");
    const GlyphDisposition kept = GlyphDisposition::kept_original("kept");
    const std::vector<Case> cases = {
        {false, DispositionTexts::Kept, {rewritten, rewritten, shared, toc, kept}},
        {true, DispositionTexts::Kept, {rewritten, rewritten, shared, toc, rewritten}},
        {false, DispositionTexts::Omitted, {bare, bare, shared, toc, kept}},
        {true, DispositionTexts::Omitted, {bare, bare, shared, toc, bare}},
    };
    for (const Case& c : cases) {
        scene.overlay = c.overlay;
        scene.texts = c.texts;
        const Settled s = scene.settle();
        ASSERT_TRUE(s.result) << s.result.error().display();
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(s.glyphs[i].disposition, c.expected[i])
                << "overlay " << c.overlay << " texts kept " << (c.texts == DispositionTexts::Kept) << " glyph " << i;
        }
    }
}

TEST(FinalDispositions, WhichRecordsAreWritten) {
    struct Case {
        const char* name;
        std::vector<TranslationRecord> records;
        GlyphIdSet blanked;
        std::vector<GlyphDisposition> expected;  // glyphs 0..3
    };
    // Any glyph a written record owns may still end as rest unless it is blanked. In the case with
    // blanked {2, 0}, glyph 2 is already final, so glyph 0 alone makes the record written.
    const auto rw = [](const char* t) { return GlyphDisposition::rewritten(t); };
    const GlyphDisposition rest = GlyphDisposition::kept_original("untranslated");
    const GlyphDisposition kept_before = GlyphDisposition::kept_original("margin");
    const std::vector<Case> cases = {
        {"no blanked glyph: not written", {record({0, 1}, "A")}, {}, {rest, rest, kept_before, rest}},
        {"blanked glyph already kept: not written", {record({2, 0}, "A")}, {2},
         {rest, rest, kept_before, rest}},
        {"blanked glyph after a kept one: written", {record({2, 0}, "A")}, {2, 0},
         {rw("A"), rest, kept_before, rest}},
        {"shared glyph: the earlier record decides", {record({0, 1}, "A"), record({1, 3}, "B")}, {0, 1, 3},
         {rw("A"), rw("A"), kept_before, rw("B")}},
        {"a record's text exactly as received", {record({3}, "  untrimmed \u4E2D ")}, {3},
         {rest, rest, kept_before, rw("  untrimmed \u4E2D ")}},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.glyphs = open_glyphs(4);
        scene.glyphs[2].disposition = kept_before;
        scene.records = c.records;
        scene.blanked = c.blanked;
        scene.cjk = true;
        const Settled s = scene.settle();
        ASSERT_TRUE(s.result) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(s.glyphs[i].disposition, c.expected[i]) << c.name << " glyph " << i;
        }
    }
}

// A failed lookup ends the stage at once. The non-text pass has already set glyph 0, but the keep
// pass stops at id 7 and leaves glyph 1 open.
TEST(FinalDispositions, UnknownIdEndsTheStageWithItsErrorAndKeepsEarlierChanges) {
    Scene scene;
    scene.glyphs = open_glyphs(2);
    scene.non_text = {{0, "invisible"}};
    scene.keep = {{7, "kept"}};
    const Settled s = scene.settle();
    ASSERT_FALSE(s.result);
    EXPECT_EQ(s.result.error().display(), "glyph 7 not found");
    EXPECT_EQ(s.glyphs[0].disposition, GlyphDisposition::non_text("invisible"));
    EXPECT_FALSE(s.glyphs[1].disposition.is_final());  // the later passes did not run

    Scene records;
    records.glyphs = open_glyphs(2);
    // An id missing from the glyphs fails the same way when it comes through a record and the
    // blanked set.
    records.records = {record({0, 9}, "A")};
    records.blanked = {9};
    const Settled r = records.settle();
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().display(), "glyph 9 not found");
}

TEST(FinalDispositions, HelpersListOpenGlyphsAndKeepThroughTheOneSetter) {
    std::vector<Glyph> glyphs = open_glyphs(4);
    glyphs[1].disposition = GlyphDisposition::rewritten("x");
    glyphs[2].disposition = GlyphDisposition::pending();
    glyphs[3].id = 40;
    // Ids are reported, not indices, in glyph order. Glyph 1 is left out because rewritten is
    // final, and glyph 3 reports 40.
    EXPECT_EQ(collect_unresolved_glyph_ids(glyphs), (std::vector<std::uint32_t>{0, 2, 40}));

    ASSERT_TRUE(keep_glyph_with_reason(glyphs, 40, "tight"));
    EXPECT_EQ(glyphs[3].disposition, GlyphDisposition::kept_original("tight"));
    // Keeping refuses a glyph that is already final, and the error names its state.
    const Result<void> again = keep_glyph_with_reason(glyphs, 1, "tight");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().display(), "glyph 1 already has a final disposition (rewritten)");
    // Id 5 is absent because the ids are now 0, 1, 2 and 40.
    EXPECT_EQ(keep_glyph_with_reason(glyphs, 5, "tight").error().display(), "glyph 5 not found");
}

}  // namespace
}  // namespace zvk::rewrite
