// Byte classes of PDF's token syntax, shared by every reader of PDF text:
// the content lexer, the CMap tokenizer and the scan of a damaged file; and
// the name and literal-string tokens the writers of content put into it.
#pragma once

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace zvk {

// NUL, TAB, LF, FF, CR and space.
constexpr bool is_pdf_white_space(unsigned char c) {
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

constexpr bool is_pdf_delimiter(unsigned char c) {
    switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// The value of a hexadecimal digit of either case, or -1.
constexpr int hex_digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name token for content the module writes: the slash, then the name's
// bytes, with '#', white space, delimiters and bytes outside '!'..'~'
// written as #xx, so a resource name taken from a file ("F 1", "F(2)")
// reads back as one name and not as several tokens.
inline std::string pdf_name_token(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "/";
    out.reserve(name.size() + 1);
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < '!' || c > '~' || c == '#' || is_pdf_delimiter(c)) {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// One byte of the body of a literal string for content the module writes:
// parentheses and the backslash escaped, bytes outside 32..126 as three
// octal digits, so the string reads back byte for byte whatever it holds.
inline void append_pdf_literal_byte(std::string& out, unsigned char byte) {
    if (byte == '(' || byte == ')' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
    } else if (byte < 32 || byte > 126) {
        out += '\\';
        out += static_cast<char>('0' + ((byte >> 6) & 7));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    } else {
        out += static_cast<char>(byte);
    }
}

}  // namespace zvk
