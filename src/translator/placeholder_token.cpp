/*
 * Finds placeholder tokens made of an open mark, one or more ASCII digits and a close mark.
 * placeholder_tokens scans with placeholder_token_length and steps over each token it finds.
 */
#include "translator/placeholder_token.h"

#include "base/ascii.h"

namespace zvk {

std::size_t placeholder_token_length(std::string_view text, std::size_t at) {
    // An offset at the very end yields an empty substring, which never equals the mark, so it
    // returns 0. Each mark is three UTF-8 bytes, so a token with 12 inside measures 3 + 2 + 3 = 8.
    if (at > text.size() || text.substr(at, kOpenMark.size()) != kOpenMark) return 0;
    std::size_t i = at + kOpenMark.size();
    const std::size_t digits = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    if (i == digits || text.substr(i, kCloseMark.size()) != kCloseMark) return 0;
    return i + kCloseMark.size() - at;
}

std::vector<std::string_view> placeholder_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while ((at = text.find(kOpenMark, at)) != std::string_view::npos) {
        const std::size_t length = placeholder_token_length(text, at);
        if (length == 0) {
            // Skipping only the mark lets a second open mark right after it begin a token of its
            // own.
            at += kOpenMark.size();
            continue;
        }
        tokens.push_back(text.substr(at, length));
        at += length;
    }
    return tokens;
}

}  // namespace zvk
