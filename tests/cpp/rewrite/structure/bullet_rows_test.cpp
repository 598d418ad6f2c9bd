/*
 * Tests how bullet-separated items are flowed into rows of a given width.
 * flow_bullet_separated_items lays out each item's text, its optional trailing text after a gap,
 * and a separator piece between items. It starts a new row or wraps an item's text when the width
 * runs out, and gives no rows at all for no items or an empty item text. The two gap helpers are
 * checked on their own, and a last test checks the font, glyph ids and flag carried by each piece.
 */
#include "rewrite/structure/bullet_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "layout/layout_font.h"

namespace zvk::rewrite {
namespace {

// Rows as text: pieces joined by '|', a trailing text in brackets, the
// separator as ■. ASCII is half an em, CJK one em in the layout font.
std::optional<std::vector<std::string>> flow(const std::vector<BulletItem>& items, float available, float size = 10) {
    // A single separator glyph id; the flow helper reports text only, so the ids matter just in
    // the last test.
    const std::vector<std::uint32_t> separator_ids = {900};
    const auto rows = flow_bullet_separated_items(items, "ZVKSEP", separator_ids, layout_font(), available, size);
    if (!rows) return std::nullopt;
    std::vector<std::string> out;
    for (const BulletRow& row : *rows) {
        std::string text;
        for (const BulletRowPiece& p : row) {
            if (!text.empty()) text += '|';
            // Trailing pieces are bracketed so a case can tell them from item text; separators
            // print as the ■ their piece holds.
            text += p.kind == BulletPieceKind::Trailing ? "[" + p.text + "]" : p.text;
        }
        out.push_back(text);
    }
    return out;
}

BulletItem item(std::string text, std::string trailing = "", bool wide = false) {
    // Every item uses font ZVK0 and glyph ids 1 and 2; the third argument asks for the wide
    // trailing gap.
    return BulletItem{std::move(text), std::move(trailing), "ZVK0", {1, 2}, wide};
}

TEST(BulletRows, SeparatorGap) {
    // The separator gap is not proportional to size: 6.1 at size 4 but 13.2 at size 10. The
    // trailing gap is half an em at size 10, or 0.7 em when wide.
    EXPECT_FLOAT_EQ(bullet_separator_gap(4), 6.1f);
    EXPECT_FLOAT_EQ(bullet_separator_gap(10), 13.2f);
    EXPECT_FLOAT_EQ(bullet_trailing_gap(false, 10), 5.0f);
    EXPECT_FLOAT_EQ(bullet_trailing_gap(true, 10), 7.0f);
}

TEST(BulletRows, Flow) {
    using Rows = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<BulletItem> items;
        float available;
        float size;
        std::optional<Rows> rows;
    };
    // At size 10 each ASCII character is 5 wide and each CJK character 10. At size 4, two items of
    // aaaa take 8 + 6.1 + 8 = 22.1, which fits 22.2 but not 21.6. Five CJK characters with number
    // 12 need 50 + 5 + 10 = 65 against 60, so they wrap, and the last row holds 20 + 5 + 10 = 35.
    // Seven CJK characters break after five at width 50, leaving 20 + 13.2 + 10 = 43.2 for the
    // next row.
    const std::vector<Case> cases = {
        {"three short items share a row", {item("ab"), item("cd"), item("ef")}, 100, 10,
         Rows{"ab|\u25A0|cd|\u25A0|ef"}},
        // 20 + 13.2 + 20 = 53.2 against 53 + 0.4.
        {"the next item fits within the slack", {item("aaaa"), item("bbbb")}, 53, 10, Rows{"aaaa|\u25A0|bbbb"}},
        {"the next item starts a row, with no separator at either end", {item("aaaa"), item("bbbb")}, 52.5f, 10,
         Rows{"aaaa", "bbbb"}},
        {"at size 4 the separator takes 6.1", {item("aaaa"), item("bbbb")}, 22.2f, 4, Rows{"aaaa|\u25A0|bbbb"}},
        {"at size 4, 0.6 less does not fit", {item("aaaa"), item("bbbb")}, 21.6f, 4, Rows{"aaaa", "bbbb"}},
        {"a trailing text follows its item", {item("ab", "12"), item("cd", "7")}, 100, 10,
         Rows{"ab|[12]|\u25A0|cd|[7]"}},
        // 10 + 13.2 + (10 + 5 + 10) = 48.2 fits 48; with the wide gap 50.2 does not.
        {"the trailing width counts when fitting", {item("ab"), item("cd", "12")}, 48, 10,
         Rows{"ab|\u25A0|cd|[12]"}},
        {"a wide trailing gap", {item("ab"), item("cd", "12", true)}, 48, 10, Rows{"ab", "cd|[12]"}},
        {"an item whose text fits but not with its number is wrapped; the number ends its last row",
         {item("\u4E00\u4E8C\u4E09\u56DB\u4E94", "12")}, 60, 10,
         Rows{"\u4E00\u4E8C\u4E09", "\u56DB\u4E94|[12]"}},
        {"a wrapped item, then the next item after a separator",
         {item("\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03"), item("ab")}, 50, 10,
         Rows{"\u4E00\u4E8C\u4E09\u56DB\u4E94", "\u516D\u4E03|\u25A0|ab"}},
        {"no items", {}, 100, 10, std::nullopt},
        {"an empty item text", {item("ab"), item("")}, 100, 10, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(flow(c.items, c.available, c.size), c.rows) << c.name;
}

TEST(BulletRows, PiecesCarryTheirFontsIdsAndFlags) {
    const std::vector<BulletItem> items = {item("ab", "3", true), item("cd")};
    const std::vector<std::uint32_t> separator_ids = {900, 901};
    const auto rows = flow_bullet_separated_items(items, "ZVKSEP", separator_ids, layout_font(), 200, 10);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    const BulletRow& row = rows->front();
    ASSERT_EQ(row.size(), 4u);
    // Only the wide item's text piece carries 1 in the fourth field. Its trailing piece, the
    // separator and the plain item carry 0, and the separator takes its font and both ids from the
    // arguments.
    EXPECT_EQ(row[0], (BulletRowPiece{"ab", "ZVK0", {1, 2}, 1, BulletPieceKind::ItemText}));
    EXPECT_EQ(row[1], (BulletRowPiece{"3", "ZVK0", {1, 2}, 0, BulletPieceKind::Trailing}));
    EXPECT_EQ(row[2], (BulletRowPiece{"\u25A0", "ZVKSEP", {900, 901}, 0, BulletPieceKind::Separator}));
    EXPECT_EQ(row[3], (BulletRowPiece{"cd", "ZVK0", {1, 2}, 0, BulletPieceKind::ItemText}));
}

}  // namespace
}  // namespace zvk::rewrite
