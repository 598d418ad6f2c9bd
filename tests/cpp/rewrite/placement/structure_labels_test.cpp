#include "rewrite/placement/structure_labels.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "rewrite/placement/document_structure.h"
#include "structure_fixture.h"

namespace zvk::rewrite {
namespace {

using test::StructurePageFixture;
using test::StructureStep;

TEST(StructureLabels, SectionNumberTexts) {
    for (const char* yes : {"3.1", "2.", "1.2.3", ".5", " 4.2 "}) EXPECT_TRUE(is_section_number_text(yes)) << yes;
    for (const char* no : {"12", "A.1", "1-2", "3.1a", "", "."}) EXPECT_FALSE(is_section_number_text(no)) << no;
}

TEST(StructureLabels, EnvironmentLabelBlocks) {
    struct Case {
        const char* text;
        bool label;
    };
    const Case cases[] = {
        {"Proof.", true},
        {"Theorem 3.1 (Main).", true},
        {"Theorem of the Main Result", false},  // 26 characters
        {"Remarks", false},
        {"Results.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StructurePageFixture page;
        const auto ids = page.text(c.text, 72, 700);
        // The run's own text does not matter: the source glyphs are read.
        page.run("translated", ids, 72, 700);
        StructureStep step(page);
        const auto groups = build_run_groups(step.context);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(is_environment_label_block(groups[0], page.runs, step.document, step.index), c.label);
    }
    // Two runs in one group, or a code group, are no label.
    StructurePageFixture page;
    const auto ids = page.text("Proof.", 72, 700);
    page.run("a", ids, 72, 700);
    page.run("b", ids, 72, 688);
    StructureStep step(page);
    const auto groups = build_run_groups(step.context);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_FALSE(is_environment_label_block(groups[0], page.runs, step.document, step.index));
    StructureGroup code = groups[0];
    code.run_indices = {0};
    code.is_code = true;
    EXPECT_FALSE(is_environment_label_block(code, page.runs, step.document, step.index));
}

// A label "Proof." (x 72) and paragraphs; returns the group list after the
// labels step.
struct LabelPage {
    StructurePageFixture page;
    std::size_t label_run = 0;

    explicit LabelPage(float label_y = 702) {
        label_run = page.run("Proof.", page.text("Proof.", 72, label_y), 72, label_y, 10, 30);
    }
    std::size_t paragraph(float first_line, float x, float width) {
        return page.block({first_line, first_line - 12}, {first_line}, x, 10, width)[0];
    }
    std::vector<StructureGroup> attach() {
        StructureStep step(page);
        std::vector<StructureGroup> groups = build_run_groups(step.context);
        attach_environment_labels(groups, step.context);
        return groups;
    }
};

bool holds(const StructureGroup& g, std::size_t run) {
    return std::ranges::find(g.run_indices, run) != g.run_indices.end();
}

TEST(StructureLabels, LabelJoinsTheNearestBlockItOpens) {
    {
        // 2 above the paragraph's first line, 3 left of it, paragraph reaching
        // further right: absorbed; the paragraph keeps its size.
        LabelPage p;
        const std::size_t para = p.paragraph(700, 75, 300);
        const auto groups = p.attach();
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_TRUE(holds(groups[0], p.label_run));
        EXPECT_TRUE(holds(groups[0], para));
        EXPECT_FLOAT_EQ(groups[0].size, 10);
        EXPECT_FLOAT_EQ(groups[0].glyph_y_max, 702);
    }
    {
        // Two candidates: the nearer first source line wins; on equal
        // distance the earlier one.
        LabelPage p;
        const std::size_t far = p.paragraph(697, 75, 300);
        const std::size_t near = p.paragraph(701, 75, 300);
        const auto groups = p.attach();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_TRUE(holds(groups[1], near) && holds(groups[1], p.label_run));
        EXPECT_FALSE(holds(groups[0], p.label_run));
        (void)far;
        LabelPage q;
        const std::size_t first = q.paragraph(700, 75, 300);
        q.paragraph(704, 75, 300);
        const auto equal = q.attach();
        EXPECT_TRUE(holds(equal[0], first) && holds(equal[0], q.label_run));
    }
    {
        // A candidate ending left of the label's right edge, or one whose
        // first line lies 1.7 × size or more below the label: the label stays.
        LabelPage short_target;
        short_target.paragraph(700, 75, 20);
        EXPECT_EQ(short_target.attach().size(), 2u);
        LabelPage far_below;
        far_below.paragraph(685, 75, 300);
        EXPECT_EQ(far_below.attach().size(), 2u);
    }
}

// A number group "3.1" at x 72 and a candidate at `x` with the text `text`
// whose source baseline is 0.5 below the number's.
std::vector<StructureGroup> number_beside(const char* text, float x, float candidate_size = 12) {
    StructurePageFixture page;
    page.run("3.1", page.text("3.1", 72, 700), 72, 700, 10, 15);
    page.run(text, page.text(text, x, 699.5f, candidate_size), x, 699.5f, candidate_size, 100);
    StructureStep step(page);
    std::vector<StructureGroup> groups = build_run_groups(step.context);
    attach_section_numbers(groups, page.runs);
    return groups;
}

TEST(StructureLabels, SectionNumberTakesTheHeadingBesideIt) {
    const auto joined = number_beside("Results", 80);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].run_indices, (std::vector<std::size_t>{0, 1}));
    EXPECT_FLOAT_EQ(joined[0].size, 12);  // the larger of the two
    EXPECT_EQ(number_beside("12", 80).size(), 2u);           // a folio
    EXPECT_EQ(number_beside("....", 80).size(), 2u);      // leader dots
    EXPECT_EQ(number_beside("12 Results", 80).size(), 1u);
    EXPECT_EQ(number_beside("Results", 70.5f).size(), 2u);   // 1.5 left of the number
    EXPECT_EQ(number_beside("Results", 71.5f).size(), 1u);   // 0.5 left
}

TEST(StructureLabels, NumberOnlyGroups) {
    struct Case {
        std::vector<const char*> texts;
        bool number_only;
    };
    const Case cases[] = {
        {{"1"}, false}, {{"2."}, true}, {{"\u25A0", "4.2"}, true}, {{"\u25A0"}, false}, {{"4.2", "Intro"}, false},
    };
    for (const Case& c : cases) {
        StructurePageFixture page;
        StructureGroup g;
        for (const char* t : c.texts) g.run_indices.push_back(page.run(t, {}, 0, 0));
        EXPECT_EQ(is_number_only_group(g, page.runs), c.number_only) << c.texts[0];
    }
}

}  // namespace
}  // namespace zvk::rewrite
