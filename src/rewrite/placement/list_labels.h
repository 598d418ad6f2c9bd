// The label of a numbered or bulleted list item in a segment's first source
// line: where it stands, its colour and the body's, and where the body and
// the hanging continuation lines start, so that the label can stay and the
// translated body hang under itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/records.h"
#include "geometry/rewrite_lines.h"

namespace zvk::rewrite {

struct ListItemLabel {
    std::string label;  // the number with its punctuation, or the bullet
    Color label_color;
    Color body_color;
    float label_x = 0.0f;  // origin x of the label's first glyph
    float size = 1.0f;     // font size of that glyph, at least 1
    float body_x = 0.0f;   // where the body and the continuation lines start
    // The source's mark when it reads as no bullet (a symbol font's "<"):
    // the translation may begin with it.
    std::string mark;
};

// A label of one or two digits with ")" and "." (never a section number such
// as 2.1), or in parentheses, leading the first of two or more lines, whose
// continuation lines start under the body, 0.35 to 3 sizes right of the
// label.
std::optional<ListItemLabel> detect_numbered_list_label(std::span<const geometry::RewriteLine> lines);

// A one-character bullet (• ‣ ‧ · ∙ ■ ▪ ● ◦ or a private-use symbol, which
// becomes ■, as does a mark of a symbol font, is_symbol_item_mark) leading
// the first line, its body 0.35 to 3.5 sizes to its right.
std::optional<ListItemLabel> detect_bullet_list_label(std::span<const geometry::RewriteLine> lines);

// The label standing a quad or more (0.6 of its size) before the title of a
// one-line heading, as a section number or an appendix letter does: one
// capital letter or one or two digits, with or without a full stop, before a
// title of four Latin letters or more. Its glyphs end where the next glyph starts more than 0.3 of
// the size after the one before it. body_x is where the title starts.
std::optional<ListItemLabel> detect_heading_label(std::span<const geometry::RewriteLine> lines);

// The note marker that opens a note ("¹Instructions for access ...",
// "∗denotes equal contribution"): one or two digits or note symbols leading
// the first line, each set at most 0.85 of the size of the first letter
// after them or raised over its baseline by 0.12 of that size.
std::optional<std::string> leading_note_marker(std::span<const geometry::RewriteLine> lines);

// The text after a leading bullet of the same set, or a "-" or "–" followed
// by white space, with leading white space removed; otherwise the text with
// leading white space removed.
std::string_view strip_leading_bullet(std::string_view text);

// The translation of a numbered item or heading without the number or letter
// that `label` (kept from the source and drawn apart) holds: the translator
// may keep it with its own punctuation ("3)", "3.", "3）", "（3）", "3、") or
// bare before the text ("3过滤", "B PDF过滤"), and drawing it again would show
// the label twice. The text with leading white space removed when it does
// not start with the label (other digits, "3.1", "31", "API" after "A"), or
// nothing would remain.
std::string_view strip_translated_list_label(std::string_view text, std::string_view label);

// The title of a heading whose number (`number`, "2.1", "3", "4.") is drawn
// apart at its source place, without the copy of that number the translator
// moved into it ("数据2.1", "结果 3", "方法 3 概述"): the last copy that stands
// alone (no digit, and no "." with a digit, on either side) goes, with a
// space beside it. Unchanged when the title holds no more such copies than
// `source_title` (a title that names a number of its own keeps it) or when
// `number` has no digit.
std::string drop_moved_heading_number(std::string_view title, std::string_view number,
                                      std::string_view source_title);

}  // namespace zvk::rewrite
