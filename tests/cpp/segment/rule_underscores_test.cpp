// Underscores drawn as rules (TeX's "\_"): a short thin rule just under the
// baseline in the gap between two glyphs of a word reads as "_", so an
// e-mail address stays one word; other rules near text leave the gap a space.
#include "segment/rule_underscores.h"

#include <gtest/gtest.h>

#include "glyph_fixture.h"
#include "segment/segmentation.h"

namespace zvk {
namespace {

using test::GlyphSpec;

constexpr float kBaseline = 700.0f;

// "sahand" from x 100 to 130 and "n@x.org" from 137, size 10: the 7-unit gap
// is a word space unless something fills it.
std::vector<Glyph> address_glyphs() {
    std::vector<GlyphSpec> specs;
    float x = 100.0f;
    for (const char c : std::string("sahand")) {
        specs.push_back({std::string(1, c), x, x + 5.0f, 10.0f, kBaseline});
        x += 5.0f;
    }
    x = 137.0f;
    for (const char c : std::string("n@x.org")) {
        specs.push_back({std::string(1, c), x, x + 5.0f, 10.0f, kBaseline});
        x += 5.0f;
    }
    return test::make_glyphs(specs);
}

Region path(float x0, float y0, float x1, float y1) {
    Region r;
    r.kind = "path";
    r.bbox = {x0, y0, x1, y1};
    return r;
}

TEST(RuleUnderscores, ARuleInTheGapOfAWordReadsAsAnUnderscore) {
    struct Case {
        const char* name;
        std::vector<Region> regions;
        const char* expected;
    };
    const Case cases[] = {
        {"no rule", {}, "sahand n@x.org"},
        {"underscore rule", {path(130.5f, 698.8f, 136.5f, 699.4f)}, "sahand_n@x.org"},
        {"rule touching both neighbours", {path(129.5f, 698.5f, 137.5f, 699.0f)}, "sahand_n@x.org"},
        // An underline drawn in pieces, one under each word, meeting at the gap.
        {"underline in pieces",
         {path(100.0f, 698.0f, 130.5f, 698.5f), path(130.5f, 698.0f, 136.5f, 698.5f),
          path(136.5f, 698.0f, 172.0f, 698.5f)},
         "sahand n@x.org"},
        {"rule under a glyph", {path(126.0f, 698.8f, 136.0f, 699.4f)}, "sahand n@x.org"},
        {"rule far under the baseline", {path(130.5f, 695.0f, 136.5f, 695.6f)}, "sahand n@x.org"},
        {"thick rule", {path(130.5f, 698.0f, 136.5f, 700.0f)}, "sahand n@x.org"},
        {"rule on another page", {[] { Region r = path(130.5f, 698.8f, 136.5f, 699.4f); r.page_index = 1; return r; }()},
         "sahand n@x.org"},
    };
    for (const Case& c : cases) {
        const std::vector<Glyph> glyphs = address_glyphs();
        const SegmentationResult result = segment_glyphs(glyphs, false, false, c.regions, {});
        ASSERT_EQ(result.segments.size(), 1u) << c.name;
        EXPECT_EQ(result.segments[0].source, c.expected) << c.name;
        EXPECT_EQ(result.segments[0].glyph_ids.size(), glyphs.size()) << c.name;
    }
}

TEST(RuleUnderscores, OnlyReadWhileAScopeHoldsThem) {
    const std::vector<Glyph> glyphs = address_glyphs();
    const std::vector<Region> regions = {path(130.5f, 698.8f, 136.5f, 699.4f)};
    const UnderscoreRules rules = find_underscore_rules(test::refs(glyphs), regions);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_TRUE(rules.contains(5u));  // the "d" before the gap
    EXPECT_FALSE(underscore_rule_between(glyphs[5], glyphs[6]));
    {
        const UnderscoreRulesScope scope(rules);
        EXPECT_TRUE(underscore_rule_between(glyphs[5], glyphs[6]));
        // Only the glyph on the far side of the rule continues the word.
        EXPECT_FALSE(underscore_rule_between(glyphs[5], glyphs[8]));
    }
    EXPECT_FALSE(underscore_rule_between(glyphs[5], glyphs[6]));
}

}  // namespace
}  // namespace zvk
