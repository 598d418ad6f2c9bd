// Figure and table captions: the test that a text begins with a caption label
// ("Fig. 3:", "Table IV |"). Line runs keep a label with its title, paragraph
// merging lets a caption run on, and the caption passes grow figure and table
// areas from it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "segment/text_line.h"

namespace zvk {

enum class CaptionKind { Figure, Table };

// The word of KeepReason::Figure or KeepReason::Table: the reason word of the skips a caption's area gets.
std::string_view caption_kind_word(CaptionKind kind);

// `text` is trimmed and ASCII-lower-cased. For each word in order: the text
// begins with it (a three-letter abbreviation not followed by a letter), then
// after white space and full stops a number (ASCII digits, or 1 to 8 letters
// that form a Roman numeral), then after white space '.', ':' or '|'.
bool starts_with_caption_word(std::string_view text, std::span<const std::string_view> words);

// Figure when the trimmed, ASCII-lower-cased text starts with a figure word
// ("figure", "fig.", "fig"), else table for a table word ("table", "tab.",
// "tab"), else none.
std::optional<CaptionKind> caption_kind(std::string_view text);

// A caption whose label is set apart by its type instead of punctuation, as
// many journals print them ("Figure 3 Overview of the ..."): the trimmed text
// begins with a caption word (above) and its number, then white space and an
// ASCII capital; and every glyph of that label is bold by its font name or,
// when the page's body font `body` is known, in another family than it. Body
// text that names a figure ("Figure 3 Shows ...") is set in the body face.
std::optional<CaptionKind> typeset_caption_kind(const TextLine& line, std::string_view body);

// The trimmed text is a caption word and its number and nothing more
// ("Figure 4", "Fig. 3", "Table IV"), as a caption's lead set in bold is.
bool is_caption_label(std::string_view text);

// `caption_kind` of the line's text, else `typeset_caption_kind`.
std::optional<CaptionKind> line_caption_kind(const TextLine& line, std::string_view body);

}  // namespace zvk
