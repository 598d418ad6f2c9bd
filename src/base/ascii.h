// ASCII character tests over Unicode scalars (a char converts unchanged; a
// byte above 0x7F is never ASCII).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zvk {

constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

constexpr bool is_ascii_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }

constexpr bool is_ascii_letter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

constexpr bool is_ascii_alnum(char32_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }

constexpr char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Not empty, and ASCII digits only.
constexpr bool is_all_ascii_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!is_ascii_digit(c)) return false;
    }
    return true;
}

// A copy with A-Z (or a-z) turned; every other byte, non-ASCII included, kept.
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower_char(c);
    return out;
}
inline std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper_char(c);
    return out;
}

// A text's ASCII upper-cased form (as ascii_upper gives it), held on the
// stack when the text is short, as font names are: the font-name tests run
// for every glyph, and a heap copy of the name each time cost more than the
// tests themselves.
class AsciiUpper {
public:
    explicit AsciiUpper(std::string_view text) {
        if (text.size() <= small_.size()) {
            for (std::size_t i = 0; i < text.size(); ++i) small_[i] = ascii_upper_char(text[i]);
            view_ = std::string_view(small_.data(), text.size());
        } else {
            large_ = ascii_upper(text);
            view_ = large_;
        }
    }
    // The view points into the object itself.
    AsciiUpper(const AsciiUpper&) = delete;
    AsciiUpper& operator=(const AsciiUpper&) = delete;

    std::string_view view() const { return view_; }
    bool contains(std::string_view word) const { return view_.find(word) != std::string_view::npos; }

private:
    std::array<char, 64> small_;
    std::string large_;
    std::string_view view_;
};

}  // namespace zvk
