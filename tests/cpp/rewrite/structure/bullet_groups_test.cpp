/*
 * Checks how bullet glyphs bind text records into groups. Each case builds one page of records and
 * bullet glyphs through Page, whose groups() collects the bullet glyphs and hands them, with an
 * index over all glyphs and the excluded record set, to find_bullet_groups. Each group is then
 * compared by its member record indices. The cases cover binding on a bullet's line, continuation
 * lines below an entry, left-edge alignment, vertical gaps, italic hanging lines, excluded
 * records, section numbers and bullets on another page.
 */
#include "rewrite/structure/bullet_groups.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rewrite/record_fixture.h"
#include "rewrite/structure/segment_predicates.h"

namespace zvk::rewrite {
namespace {

using test::Doc;
using Groups = std::vector<std::vector<std::size_t>>;

// A page under construction: lines and bullets go into doc, and excluded names records, by their
// index, that grouping must leave out.
struct Page {
    Doc doc;
    RecordIndexSet excluded;

    // Returns the record's index in doc, the number the expected groups are written in; records
    // are numbered in the order they are added.
    std::size_t line(std::string source, float baseline, float x = 72, std::string font = "Times-Roman") {
        return doc.add(source, "t", baseline, x, std::move(font));
    }
    // By default a bullet spans 62..66, just left of a line at the default left edge 72.
    void bullet(float baseline, float x = 62) {
        doc.add_glyph({.text = "\u2022", .x0 = x, .x1 = x + 4, .baseline = baseline});
    }
    // Bullet glyphs are collected from every glyph before grouping, and each group is reduced to
    // its member indices so cases compare plain numbers.
    Groups groups() const {
        const geometry::GlyphIdIndex index(doc.glyphs);
        const std::vector<const Glyph*> bullets = collect_bullet_glyphs(doc.glyphs);
        Groups out;
        for (const BulletGroup& g : find_bullet_groups(doc.records, doc.glyphs, index, bullets, excluded)) {
            out.push_back(g.members);
        }
        return out;
    }
};

TEST(BulletGroups, Rules) {
    struct Case {
        const char* name;
        std::function<void(Page&)> build;
        Groups groups;
    };
    const std::vector<Case> cases = {
        {"a term and its explanation on one bullet's line",
         [](Page& p) {
             p.bullet(700);
             p.line("Term", 700);
             p.line("what it means", 700, 150);
         },
         {{0, 1}}},
        {"a section number never binds",
         [](Page& p) {
             p.bullet(700);
             p.line("2.1 Methods", 700);
         },
         {}},
        {"a section number never joins",
         [](Page& p) {
             p.bullet(700);
             p.line("Entry", 700);
             p.line("2.1 Methods", 690);
         },
         {{0}}},
        {"a bullet beside excluded segments only binds nothing",
         [](Page& p) {
             p.bullet(700);
             p.line("Entry", 700);
             p.excluded = {0};
         },
         {}},
        {"aligned lines that nearly touch join whatever bullets lie beside them",
         [](Page& p) {
             p.bullet(700);
             // Only 4.5 points apart, the two lines merge into one group even though each has its
             // own bullet, unlike the 12-point gap of the next case.
             p.bullet(695.5f);
             p.line("Entry", 700);
             p.line("more", 695.5f);
         },
         {{0, 1}}},
        {"aligned entries one line apart, each with its bullet, stay apart",
         [](Page& p) {
             p.bullet(700);
             p.bullet(688);
             p.line("First", 700);
             p.line("Second", 688);
         },
         {{0}, {1}}},
        {"a line without its own bullet continues the entry above",
         [](Page& p) {
             p.bullet(700);
             p.line("First", 700);
             p.line("continued", 688);
         },
         {{0, 1}}},
        {"left edges 14 apart still align",
         [](Page& p) {
             p.bullet(700);
             p.line("First", 700);
             // A left edge of 86 against 72 is a 14-point difference, the largest the cases show
             // still aligning; 86.5 in the next case fails.
             p.line("continued", 688, 86);
         },
         {{0, 1}}},
        {"left edges 14.5 apart do not",
         [](Page& p) {
             p.bullet(700);
             p.line("First", 700);
             p.line("continued", 688, 86.5f);
         },
         {{0}}},
        {"lines 1.5 sizes apart never join",
         [](Page& p) {
             p.bullet(700);
             p.line("First", 700);
             // Fifteen points below, against the 12 that lets a continuation join in the cases
             // above.
             p.line("continued", 685);
         },
         {{0}}},
        {"a chain of continuation lines joins the first entry",
         [](Page& p) {
             // Added bottom first, the lower lines get indices 0 and 1, and the group still lists
             // all three in ascending order.
             p.line("third", 676);
             p.line("second", 688);
             p.bullet(700);
             p.line("First", 700);
         },
         {{0, 1, 2}}},
        {"plain aligned paragraphs without bullets form no group",
         [](Page& p) {
             p.line("One", 700);
             p.line("two", 688);
         },
         {}},
        {"italic lines with a hanging first line join",
         [](Page& p) {
             p.bullet(700, 190);
             // The left edges differ by 128 points, far past alignment, so this join rests on the
             // italic lines, as the upright case next shows.
             p.line("Entry title", 700, 200, "Times-Italic");
             p.line("its continuation", 688, 72, "Times-Italic");
         },
         {{0, 1}}},
        {"not when the lower line is upright",
         [](Page& p) {
             p.bullet(700, 190);
             p.line("Entry title", 700, 200, "Times-Italic");
             p.line("its continuation", 688, 72, "Times-Roman");
         },
         {{0}}},
        {"a bullet just left of the lower line hands the pair to the aligned rule",
         [](Page& p) {
             p.bullet(700, 190);
             // This bullet spans 65..69, just left of the lower line at 72, so that line gets an
             // entry of its own and the pair splits.
             p.bullet(688, 65);
             p.line("Entry title", 700, 200, "Times-Italic");
             p.line("its continuation", 688, 72, "Times-Italic");
         },
         {{0}, {1}}},
        {"a bullet on another page binds nothing here",
         [](Page& p) {
             // The trailing 1 puts this bullet on a different page from the record added next.
             p.doc.add_glyph({.text = "\u2022", .x0 = 62, .x1 = 66, .baseline = 700}, 1);
             p.line("Entry", 700);
         },
         {}},
        {"an excluded record never joins",
         [](Page& p) {
             p.bullet(700);
             p.line("First", 700);
             p.line("continued", 688);
             // Without the exclusion, record 1 would continue record 0's entry, as in the case
             // with continued at 688.
             p.excluded = {1};
         },
         {{0}}},
    };
    // Each case gets a fresh Page, so records, glyphs and exclusions never carry over between
    // cases.
    for (const Case& c : cases) {
        Page page;
        c.build(page);
        EXPECT_EQ(page.groups(), c.groups) << c.name;
    }
}

}  // namespace
}  // namespace zvk::rewrite
