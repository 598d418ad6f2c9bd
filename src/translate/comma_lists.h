// Recognises a source sentence that is really a list of short comma-separated
// items (tools, keywords, languages, names) and tells whether its translation
// lost items or technical terms that must stay as they are. The answer
// judging, the checkpoint cache and the rewrite driver rely on it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvk {

// The CJK characters of answer judging: CJK symbols and punctuation, kana,
// ideographs with extension A, compatibility ideographs, half-width and
// full-width forms (U+3000-U+30FF, U+3400-U+9FFF, U+F900-U+FAFF,
// U+FF00-U+FFEF). A translation holding one is taken for Chinese output.
constexpr bool is_cjk_character(char32_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// The source is a comma list (6 or more commas and items, at most one
// sentence break, mostly short items, not mostly numbers; a comma between
// two digits groups a number and separates nothing) and the translation,
// which holds CJK characters, lacks one of the source's technical terms or
// has at least 2 items fewer -- items parted by commas, enumeration commas,
// semicolons or the conjunctions 和, 及, 与, 或 -- unless every item holds a
// term or a protected span (a number, a URL) that the translation carries.
bool list_items_lost(std::string_view source, std::string_view translation);

// The pieces of the text between any of the separators, each trimmed of
// White_Space, empty ones left out; views into `text`, in order.
std::vector<std::string_view> split_trimmed(std::string_view text, std::u32string_view separators);

// The token without commas, full stops, colons and semicolons at its ends,
// when that is a technical term that a translation must keep (Go, Node.js,
// TCP/IP, COVID-19, GPT4, PyTorch, …), or of a compound of a code and an
// ordinary word the part that stays ("3D" of "3D-printed"; nothing of
// "DC-tie"); nothing otherwise.
std::optional<std::string> verbatim_term_of(std::string_view token);

// Some term, looked at in order, is not contained in the text: a term is
// contained where it occurs in the text (its ligatures expanded) with no
// ASCII letter or digit directly before or after it, and the empty term
// always is. The text is expanded once for all terms.
bool any_term_missing(std::span<const std::string> terms, std::string_view text);

// The text with the Latin ligatures U+FB00-U+FB04 spelt out (ff, fi, fl, ffi,
// ffl); everything else copied unchanged.
std::string expand_ligatures(std::string_view text);

}  // namespace zvk
