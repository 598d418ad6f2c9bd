#include "segment/glyph_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "base/stable_sort.h"

namespace zvk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Glyph at(std::uint32_t id, std::uint32_t page, float x, float y) {
    Glyph g;
    g.id = id;
    g.page_index = page;
    g.matrix = {1, 0, 0, 1, x, y};
    g.bbox = {x, y, x + 1, y + 1};
    return g;
}

std::vector<std::uint32_t> ids_after(std::vector<Glyph>& glyphs,
                                     void (*sort)(std::vector<const Glyph*>&)) {
    std::vector<const Glyph*> refs;
    for (const auto& g : glyphs) refs.push_back(&g);
    sort(refs);
    std::vector<std::uint32_t> ids;
    for (const Glyph* g : refs) ids.push_back(g->id);
    return ids;
}

TEST(GlyphOrder, ReadingOrder) {
    std::vector<Glyph> glyphs = {
        at(0, 1, 0, 900),    // later page, however high
        at(1, 0, 20, 690),
        at(2, 0, 10, 690),   // same baseline: x ascending
        at(3, 0, 500, 700),  // higher baseline first, whatever x
        at(4, 0, 10, 690),   // tie with 2: input order kept
        at(5, 0, 5, -0.0f),
        at(6, 0, 3, 0.0f),   // -0 and +0 tie, then x decides
    };
    EXPECT_EQ(ids_after(glyphs, sort_reading_order),
              (std::vector<std::uint32_t>{3, 2, 4, 1, 6, 5, 0}));
}

// A combining mark drawn first at the place of the glyph it marks (TeX's
// negation slash of no width before its "=") reads after that glyph; a
// spacing accent, or a mark at a place of its own, keeps its order.
TEST(GlyphOrder, ReadingOrderPutsACombiningMarkAfterTheGlyphOfItsPlace) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, float>> glyphs;  // text, origin x
        std::vector<std::uint32_t> order;
    } cases[] = {
        {"a negation slash before its =", {{"a", 0}, {"\u0338", 10}, {"=", 10}, {"b", 20}}, {0, 2, 1, 3}},
        {"a combining hat before its letter", {{"\u0302", 10}, {"x", 10}}, {1, 0}},
        {"an enclosing circle before its letter", {{"\u20DD", 10}, {"x", 10}}, {1, 0}},
        {"a mark after its glyph stays after it", {{"=", 10}, {"\u0338", 10}}, {0, 1}},
        {"a mark at a place of its own keeps its place", {{"a", 0}, {"\u0338", 5}, {"=", 10}}, {0, 1, 2}},
        {"a spacing circumflex before its letter keeps its order", {{"\u02C6", 10}, {"x", 10}}, {0, 1}},
        {"two glyphs of text at one place keep their order", {{"=", 10}, {"-", 10}}, {0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<Glyph> glyphs;
        for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
            glyphs.push_back(at(static_cast<std::uint32_t>(i), 0, c.glyphs[i].second, 700));
            glyphs.back().unicode = c.glyphs[i].first;
        }
        EXPECT_EQ(ids_after(glyphs, sort_reading_order), c.order) << c.name;
    }
}

TEST(GlyphOrder, OriginXUsesTheTotalOrder) {
    std::vector<Glyph> glyphs = {
        at(0, 0, kNaN, 0),         // positive NaN: after +inf
        at(1, 0, 0.0f, 0),
        at(2, 0, -0.0f, 0),        // -0 before +0
        at(3, 0, kInf, 0),
        at(4, 0, -kNaN, 0),        // negative NaN: before -inf
        at(5, 0, -kInf, 0),
        at(6, 0, 0.0f, 0),         // equal to 1: input order kept
    };
    glyphs[4].matrix[4] = std::copysign(kNaN, -1.0f);
    EXPECT_EQ(ids_after(glyphs, sort_origin_x), (std::vector<std::uint32_t>{4, 5, 2, 1, 6, 3, 0}));
}

// Position order: y descending, x ascending, both in the total order, no page
// key. Close baselines never tie; -0 and +0 are different baselines.
TEST(GlyphOrder, PositionOrderIgnoresPagesAndTiesOnlyOnIdenticalKeys) {
    std::vector<Glyph> glyphs = {
        at(0, 0, 0, 700.0f),
        at(1, 0, 50, 700.01f),  // higher by a hair: first, though further right
        at(2, 5, 3, 700.0f),    // another page, same baseline: x decides
        at(3, 0, 1, 0.0f),
        at(4, 0, 0, -0.0f),     // below +0 whatever x
        at(5, 0, 3, 700.0f),    // ties with 2 on both keys: input order kept
        at(6, 0, 9, kNaN),      // positive NaN baseline: first when descending
        at(7, 0, 9, -kInf),
    };
    glyphs[7].matrix[5] = std::copysign(kNaN, -1.0f);  // negative NaN: last
    EXPECT_EQ(ids_after(glyphs, order_glyphs_by_position),
              (std::vector<std::uint32_t>{6, 1, 0, 2, 5, 3, 4, 7}));
}

TEST(GlyphOrder, PositionOrderIsTheStableSortOfItsKeys) {
    std::mt19937 random(47);
    std::vector<Glyph> glyphs;
    const float values[] = {-1.0f, -0.0f, 0.0f, 1.0f, 2.5f, kInf, -kInf, kNaN};
    for (std::uint32_t i = 0; i < 500; ++i) {
        glyphs.push_back(at(i, 0, values[random() % 8], values[random() % 8]));
    }
    std::vector<const Glyph*> expected;
    for (const auto& g : glyphs) expected.push_back(&g);
    std::stable_sort(expected.begin(), expected.end(), [](const Glyph* a, const Glyph* b) {
        const auto ya = total_order_key(a->matrix[5]), yb = total_order_key(b->matrix[5]);
        if (ya != yb) return ya > yb;
        return total_order_key(a->matrix[4]) < total_order_key(b->matrix[4]);
    });
    std::vector<std::uint32_t> expected_ids;
    for (const Glyph* g : expected) expected_ids.push_back(g->id);
    EXPECT_EQ(ids_after(glyphs, order_glyphs_by_position), expected_ids);
}

TEST(GlyphOrder, PageBottomUpOrder) {
    std::vector<Glyph> glyphs = {
        at(0, 1, 0, -500),     // page 1: after every glyph of page 0, however low
        at(1, 0, 20, 700),
        at(2, 0, 10, 100),     // lowest baseline of page 0 first
        at(3, 0, 5, 700),      // same baseline as 1: smaller x first
        at(4, 0, 5, 700),      // ties with 3 on every key: input order kept
        at(5, 0, 0, 0.0f),
        at(6, 0, 9, -0.0f),    // -0 below +0: a different key, whatever x
        at(7, 0, 0, kNaN),     // positive NaN baseline: after +inf, last of page 0
        at(8, 0, 0, kInf),
    };
    glyphs.push_back(at(9, 0, 0, std::copysign(kNaN, -1.0f)));  // negative NaN: first
    EXPECT_EQ(ids_after(glyphs, order_glyphs_by_page_bottom_up),
              (std::vector<std::uint32_t>{9, 6, 5, 2, 3, 4, 1, 8, 7, 0}));
    std::vector<Glyph> none;
    EXPECT_TRUE(ids_after(none, order_glyphs_by_page_bottom_up).empty());
}

TEST(GlyphOrder, LeftEdge) {
    struct Case {
        const char* name;
        float x, x0, x1;
        float expected;
    };
    const Case cases[] = {
        {"box left of origin", 50, 48, 55, 48},
        {"NaN box x0 passed over", 50, kNaN, 55, 50},
        {"inverted box uses x1", 50, 60, 45, 45},
        {"only NaN when all three are", kNaN, kNaN, kNaN, kNaN},
    };
    for (const auto& c : cases) {
        Glyph g;
        g.matrix[4] = c.x;
        g.bbox = {c.x0, 0, c.x1, 0};
        float edge = glyph_left_edge(g);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(edge)) << c.name;
        } else {
            EXPECT_EQ(edge, c.expected) << c.name;
        }
    }
    // +0 origin with a -0 box edge: the edge is -0 and sorts first.
    std::vector<Glyph> glyphs = {at(0, 0, 0.0f, 0), at(1, 0, 0.0f, 0)};
    glyphs[0].bbox = {0.0f, 0, 5, 0};
    glyphs[1].bbox = {-0.0f, 0, 5, 0};
    EXPECT_TRUE(std::signbit(glyph_left_edge(glyphs[1])));
    EXPECT_EQ(ids_after(glyphs, sort_left_edge), (std::vector<std::uint32_t>{1, 0}));
}

// NaN keys make the reading order inconsistent; the sort must still finish
// and keep every reference exactly once.
TEST(GlyphOrder, ReadingOrderSurvivesNaNKeys) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 100);
    std::vector<Glyph> glyphs;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        float y = (i % 7 == 0) ? kNaN : pos(rng);
        float x = (i % 11 == 0) ? kNaN : pos(rng);
        glyphs.push_back(at(i, i % 3, x, y));
    }
    auto ids = ids_after(glyphs, sort_reading_order);
    std::sort(ids.begin(), ids.end());
    for (std::uint32_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], i);
}

// The reading order of a whole document: without NaN keys, the one stable
// order (as std::stable_sort gives it), pages in order or not; with NaN keys,
// the result of stable_merge_sort, which the glyph lines are built from.
TEST(GlyphOrder, ReadingOrderOfADocumentIsTheStableOne) {
    struct Case {
        const char* name;
        bool pages_in_order;
        bool with_nan;
    };
    const Case cases[] = {
        {"pages in order", true, false},
        {"pages out of order", false, false},
        {"NaN keys", true, true},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(11);
        // Few distinct positions, so that many glyphs tie.
        std::uniform_int_distribution<int> pos(0, 12);
        std::vector<Glyph> glyphs;
        for (std::uint32_t i = 0; i < 3000; ++i) {
            const std::uint32_t page = c.pages_in_order ? i / 700 : (i * 7) % 5;
            float y = static_cast<float>(pos(rng));
            float x = static_cast<float>(pos(rng));
            if (c.with_nan && i % 13 == 0) y = kNaN;
            if (c.with_nan && i % 17 == 0) x = kNaN;
            if (i % 5 == 0) y = -0.0f;  // ties with +0
            glyphs.push_back(at(i, page, x, y));
            // Combining marks among them, which go after the other glyphs
            // of their place.
            if (i % 3 == 0) glyphs.back().unicode = "\u0338";
        }
        std::vector<const Glyph*> expected;
        for (const Glyph& g : glyphs) expected.push_back(&g);
        auto less = [](const Glyph* a, const Glyph* b) { return reading_order_less(*a, *b); };
        if (c.with_nan) {
            stable_merge_sort(expected, less);
        } else {
            std::stable_sort(expected.begin(), expected.end(), less);
        }
        std::vector<std::uint32_t> expected_ids;
        for (const Glyph* g : expected) expected_ids.push_back(g->id);
        EXPECT_EQ(ids_after(glyphs, sort_reading_order), expected_ids) << c.name;
    }
}

TEST(StableMergeSort, IsStableAcrossRuns) {
    std::vector<std::pair<int, int>> items;
    for (int i = 0; i < 1000; ++i) items.emplace_back(i % 5, i);
    stable_merge_sort(items, [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < items.size(); ++i) {
        ASSERT_TRUE(items[i - 1].first < items[i].first ||
                    (items[i - 1].first == items[i].first && items[i - 1].second < items[i].second));
    }
}

TEST(ExtendWithGlyphIds, AppendsInReferenceOrderAfterWhatIsThere) {
    std::vector<Glyph> glyphs = {at(7, 0, 0, 0), at(2, 0, 0, 0), at(9, 1, 0, 0)};
    std::vector<std::uint32_t> ids = {40};
    extend_with_glyph_ids(ids, std::vector<const Glyph*>{&glyphs[2], &glyphs[0], &glyphs[1], &glyphs[0]});
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{40, 9, 7, 2, 7}));
    extend_with_glyph_ids(ids, std::vector<const Glyph*>{});
    EXPECT_EQ(ids.size(), 5u);
}

// Unlike a plain <, the total order tells -0 from +0 and places NaNs at the
// ends, so a sort by it never meets incomparable values.
TEST(GlyphOrder, TotalLessOrdersZerosAndNaNs) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float a;
        float b;
        bool less;
    };
    const Case cases[] = {
        {-0.0f, 0.0f, true}, {0.0f, -0.0f, false}, {1.0f, 2.0f, true},   {2.0f, 1.0f, false},
        {1.0f, 1.0f, false}, {inf, nan, true},     {-nan, -inf, true},   {nan, nan, false},
    };
    for (const Case& c : cases) EXPECT_EQ(total_less(c.a, c.b), c.less) << c.a << " " << c.b;
}

}  // namespace
}  // namespace zvk
