// Text a reader cannot see is never translated: invisible text, text clipped
// away, and the text layer of a scanned page.
#include "segment/hidden_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "segment/pass_fixture.h"

namespace zvk {
namespace {

using test::GlyphStore;

// FirstLetterBoxed: the first letter dark grey on a white box, the rest
// white on a grey slide. TwoInks: the first letter blue, the rest black, all
// on the paper. WhiteKey: black on the paper but for the first letter, white
// on a black key cap.
// ClippedAway: drawn wholly outside a clip rectangle. UncertainClip: under a
// clip path that cannot be followed, which may show it.
enum class Look { Black, Invisible, FirstLetterBoxed, TwoInks, WhiteKey, ClippedAway, UncertainClip };
enum class Outcome { Stays, LeavesUnrecorded, WholePageOcr, KeptWhole, SkippedClipped };

struct Paint {
    std::string kind = "path";
    Box box{40, 690, 400, 715};  // around the judged line
};

const Paint kPageImage{.kind = "image", .box = {0, 0, 612, 792}};

struct Case {
    const char* name;
    Look look;
    std::vector<Paint> paints;
    Outcome outcome;
    std::string judged = "Words set here in one line";
};

constexpr std::array<float, 3> kWhite{1, 1, 1};
constexpr std::array<float, 3> kBlack{0, 0, 0};

void apply(Glyph& g, Look look, bool first) {
    g.ground = kWhite;
    switch (look) {
    case Look::Black: break;
    case Look::FirstLetterBoxed:
        g.fill_color = make_gray_color(first ? 0.26f : 1.0f);
        g.ground = first ? kWhite : std::array<float, 3>{0.8f, 0.8f, 0.8f};
        break;
    case Look::TwoInks:
        if (first) g.fill_color = make_rgb_color(0, 0, 1);
        break;
    case Look::WhiteKey:
        if (first) {
            g.fill_color = make_gray_color(1);
            g.ground = kBlack;
        }
        break;
    case Look::Invisible:
        g.render_mode = 3;
        g.invisible = true;
        break;
    case Look::ClippedAway:
        g.clipped = true;
        break;
    case Look::UncertainClip:
        g.clip_uncertain = true;
        break;
    }
}

TEST(HiddenText, WhatTheReaderCannotSeeStaysOutOfTranslation) {
    const Case cases[] = {
        {"black on the paper", Look::Black, {}, Outcome::Stays},
        {"invisible text with no page image", Look::Invisible, {}, Outcome::LeavesUnrecorded},
        {"invisible text layer over a page image", Look::Invisible, {kPageImage}, Outcome::WholePageOcr},
        {"a few invisible words over a page image of visible text", Look::Invisible, {kPageImage},
         Outcome::LeavesUnrecorded, "One"},
        {"a line whose first letter is boxed in the colour of the rest", Look::FirstLetterBoxed, {},
         Outcome::KeptWhole},
        {"a line of two inks on one paper", Look::TwoInks, {}, Outcome::Stays},
        {"a white key cap in a line of black text", Look::WhiteKey, {}, Outcome::KeptWhole},
        {"text clipped away", Look::ClippedAway, {}, Outcome::SkippedClipped},
        {"text under a clip that cannot be followed", Look::UncertainClip, {}, Outcome::Stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphStore store;
        std::vector<TextLine> lines;
        lines.push_back(store.line(c.judged, 50, 700));
        const std::vector<const Glyph*> judged = lines.back().glyphs;
        for (const Glyph* g : judged) apply(store.at(g->id), c.look, g == judged.front());
        lines.push_back(store.line("The other line is black", 50, 300));
        const std::size_t all_glyphs = judged.size() + lines.back().glyphs.size();
        // The other line, on another page, is never judged with this one.
        lines.push_back(store.line("Words set here in one line", 50, 700, 10, 1));

        std::vector<Region> regions;
        for (const Paint& p : c.paints) regions.push_back(Region{0, p.box, p.kind});
        PageInfo page;
        page.index = 0;
        PageInfo next = page;
        next.index = 1;
        const std::vector<PageInfo> pages = {page, next};

        std::vector<SkippedGlyph> skipped;
        skip_hidden_text(lines, regions, pages, skipped);

        std::vector<std::string> left = test::line_texts(lines);
        switch (c.outcome) {
        case Outcome::Stays:
            EXPECT_TRUE(skipped.empty());
            EXPECT_EQ(left.size(), 3u);
            break;
        case Outcome::LeavesUnrecorded:
            EXPECT_TRUE(skipped.empty());
            EXPECT_EQ(left, (std::vector<std::string>{"The other line is black", "Words set here in one line"}));
            break;
        case Outcome::WholePageOcr:
            ASSERT_EQ(skipped.size(), all_glyphs);
            for (const SkippedGlyph& s : skipped) EXPECT_EQ(s.reason, "ocr");
            EXPECT_EQ(left, (std::vector<std::string>{"Words set here in one line"}));
            break;
        case Outcome::KeptWhole:
        case Outcome::SkippedClipped:
            ASSERT_EQ(skipped.size(), judged.size());
            for (const SkippedGlyph& s : skipped) {
                EXPECT_EQ(s.reason, c.outcome == Outcome::KeptWhole ? "kept" : "clipped");
            }
            EXPECT_EQ(left, (std::vector<std::string>{"The other line is black", "Words set here in one line"}));
            break;
        }
    }
}

// A title painted visibly and repeated invisibly at its own place is one
// title to the reader: the invisible copy stays with the visible one, while
// invisible words elsewhere on the page still leave.
TEST(HiddenText, AnInvisibleCopyOfVisibleTextStaysWithIt) {
    GlyphStore store;
    std::vector<TextLine> lines;
    lines.push_back(store.line("Cats want choice", 50, 700));
    lines.push_back(store.line("Cats want choice", 50, 700));
    for (const Glyph* g : lines.back().glyphs) apply(store.at(g->id), Look::Invisible, false);
    lines.push_back(store.line("Selection layer", 50, 400));
    for (const Glyph* g : lines.back().glyphs) apply(store.at(g->id), Look::Invisible, false);
    PageInfo page;
    std::vector<SkippedGlyph> skipped;
    skip_hidden_text(lines, {}, std::vector<PageInfo>{page}, skipped);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(test::line_texts(lines), (std::vector<std::string>{"Cats want choice", "Cats want choice"}));
}

// A line that runs out of a clip rectangle loses only the glyphs wholly
// outside it, and a clipped glyph's ink does not make the line one of two
// grounds: the reader sees the part inside, in one ink.
TEST(HiddenText, OnlyTheGlyphsClippedAwayLeaveALine) {
    GlyphStore store;
    std::vector<TextLine> lines;
    lines.push_back(store.line("Seen part hidden", 50, 700));
    const std::vector<const Glyph*> judged = lines.back().glyphs;
    const std::size_t hidden = std::string("hidden").size();
    ASSERT_GT(judged.size(), hidden);
    for (std::size_t i = judged.size() - hidden; i < judged.size(); ++i) {
        Glyph& g = store.at(judged[i]->id);
        g.clipped = true;
        // White on black, out of sight: seen, it would make a white key cap.
        g.fill_color = make_gray_color(1);
        g.ground = kBlack;
    }
    for (const Glyph* g : judged) {
        if (!g->clipped) store.at(g->id).ground = kWhite;
    }
    PageInfo page;
    std::vector<SkippedGlyph> skipped;
    skip_hidden_text(lines, {}, std::vector<PageInfo>{page}, skipped);
    EXPECT_EQ(test::line_texts(lines), (std::vector<std::string>{"Seen part"}));
    ASSERT_EQ(skipped.size(), hidden);
    for (const SkippedGlyph& s : skipped) EXPECT_EQ(s.reason, "clipped");
}

}  // namespace
}  // namespace zvk
