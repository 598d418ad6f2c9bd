#include "font/type1_program.h"

#include <algorithm>
#include <charconv>

namespace zvk::font {

namespace {

// Far more subroutines than any real font has (a few hundred); a count past
// it is not believed, and the subroutines past it are not read.
constexpr std::int64_t kMaxSubrs = 65536;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }

bool is_delimiter(char c) {
    return is_space(c) || c == '/' || c == '[' || c == ']' || c == '{' || c == '}' || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '%';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The program's text as one piece: a PFB file's segments (as some
// producers embed them) joined, anything else as it is.
std::string joined_segments(std::string_view program) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(program[i]); };
    if (program.size() < 6 || byte(0) != 0x80 || byte(1) != 0x01) return std::string(program);
    std::string joined;
    std::size_t at = 0;
    while (at + 6 <= program.size() && byte(at) == 0x80 && (byte(at + 1) == 1 || byte(at + 1) == 2)) {
        const std::uint64_t length = std::uint64_t{byte(at + 2)} | (std::uint64_t{byte(at + 3)} << 8) |
                                     (std::uint64_t{byte(at + 4)} << 16) | (std::uint64_t{byte(at + 5)} << 24);
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, program.size() - at - 6));
        joined.append(program.substr(at + 6, take));
        at += 6 + take;
    }
    return joined;
}

// Reads PostScript tokens from a position on; binary data is stepped over
// only by the caller, who knows its length.
class Tokens {
public:
    Tokens(std::string_view text, std::size_t at) : text_(text), at_(std::min(at, text.size())) {}

    std::size_t at() const { return at_; }

    std::string_view next() {
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
        const std::size_t start = at_;
        if (at_ < text_.size() && (text_[at_] == '/' || !is_delimiter(text_[at_]))) ++at_;
        while (at_ < text_.size() && !is_delimiter(text_[at_])) ++at_;
        if (at_ == start && at_ < text_.size()) ++at_;  // a delimiter stands alone
        return text_.substr(start, at_ - start);
    }

    std::string_view peek() {
        const std::size_t keep = at_;
        const std::string_view token = next();
        at_ = keep;
        return token;
    }

    std::optional<std::int64_t> integer() {
        const std::string_view token = next();
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
        return value;
    }

    // The `length` bytes after the one space that ends the RD token; none
    // when the text ends first.
    std::optional<std::string_view> binary(std::int64_t length) {
        if (length < 0 || at_ >= text_.size()) return std::nullopt;
        const std::size_t start = at_ + 1;
        if (static_cast<std::uint64_t>(length) > text_.size() - start) return std::nullopt;
        at_ = start + static_cast<std::size_t>(length);
        return text_.substr(start, static_cast<std::size_t>(length));
    }

private:
    std::string_view text_;
    std::size_t at_;
};

// "<len> RD <bytes>" (RD by any name, "-|" in many fonts): the bytes.
std::optional<std::string_view> read_encrypted_piece(Tokens& tokens) {
    const auto length = tokens.integer();
    if (!length) return std::nullopt;
    tokens.next();  // RD
    return tokens.binary(*length);
}

// The words that end an entry ("NP", "|", "noaccess put", "ND", "|-",
// "readonly def" and the like): stepped over up to the next entry.
void skip_entry_end(Tokens& tokens) {
    for (int i = 0; i < 3; ++i) {
        const std::string_view token = tokens.peek();
        if (token == "NP" || token == "|" || token == "ND" || token == "|-" || token == "noaccess" ||
            token == "put" || token == "def" || token == "readonly" || token == "executeonly") {
            tokens.next();
        } else {
            return;
        }
    }
}

// The position of `key` as a whole name in the text from `from` on.
std::size_t find_key(std::string_view text, std::string_view key, std::size_t from) {
    for (std::size_t at = text.find(key, from); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (end == text.size() || is_delimiter(text[end])) return at;
    }
    return std::string_view::npos;
}

std::optional<std::array<double, 6>> read_font_matrix(std::string_view clear) {
    std::array<double, 6> matrix{0.001, 0.0, 0.0, 0.001, 0.0, 0.0};
    const std::size_t key = find_key(clear, "/FontMatrix", 0);
    if (key == std::string_view::npos) return matrix;
    Tokens tokens(clear, key + 11);
    const std::string_view open = tokens.next();
    if (open != "[" && open != "{") return std::nullopt;
    for (double& value : matrix) {
        const std::string_view token = tokens.next();
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    }
    return matrix;
}

std::string decrypt_char_string(std::string_view piece, std::int64_t len_iv) {
    if (len_iv < 0) return std::string(piece);
    return type1_decrypt(piece, kCharStringKey, static_cast<std::size_t>(len_iv));
}

// The encrypted section as bytes: hexadecimal when its first four
// characters are hex digits, else binary as it stands.
std::string eexec_cipher(std::string_view section) {
    const bool hex = section.size() >= 4 && std::all_of(section.begin(), section.begin() + 4,
                                                        [](char c) { return hex_value(c) >= 0; });
    if (!hex) return std::string(section);
    std::string bytes;
    bytes.reserve(section.size() / 2);
    int high = -1;
    for (const char c : section) {
        const int v = hex_value(c);
        if (v < 0) {
            if (is_space(c)) continue;
            break;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

// The decrypted eexec section. White space parts "eexec" from it, but a
// binary section may itself begin with a byte that reads as white space:
// each way of cutting is tried, the common one (all of it skipped) first,
// and the one that decrypts to charstrings is taken.
std::string eexec_plain_text(std::string_view after_eexec) {
    std::size_t spaces = 0;
    while (spaces < after_eexec.size() && spaces < 4 && is_space(after_eexec[spaces]) && after_eexec[spaces] != '\0') {
        ++spaces;
    }
    for (std::size_t skip = spaces + 1; skip-- > 0;) {
        std::string plain = type1_decrypt(eexec_cipher(after_eexec.substr(skip)), kEexecKey, 4);
        if (find_key(plain, "/CharStrings", 0) != std::string_view::npos) return plain;
    }
    return {};
}

}  // namespace

std::string type1_decrypt(std::string_view cipher, std::uint16_t key, std::size_t skip) {
    std::string plain;
    if (cipher.size() <= skip) return plain;
    plain.reserve(cipher.size() - skip);
    std::uint16_t r = key;
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(cipher[i]);
        if (i >= skip) plain.push_back(static_cast<char>(c ^ (r >> 8)));
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return plain;
}

std::optional<Type1Program> read_type1_program(std::string_view program) {
    const std::string text = joined_segments(program);
    const std::size_t eexec = find_key(text, "eexec", 0);
    if (eexec == std::string::npos) return std::nullopt;
    Type1Program result;
    const auto matrix = read_font_matrix(std::string_view(text).substr(0, eexec));
    if (!matrix) return std::nullopt;
    result.font_matrix = *matrix;

    const std::string plain = eexec_plain_text(std::string_view(text).substr(eexec + 5));
    const std::string_view priv = plain;
    const std::size_t subrs_at = find_key(priv, "/Subrs", 0);
    const std::size_t char_strings_at = find_key(priv, "/CharStrings", 0);
    if (char_strings_at == std::string_view::npos) return std::nullopt;

    // lenIV stands in the Private dictionary, before the encrypted pieces.
    std::int64_t len_iv = 4;
    const std::size_t len_iv_at = find_key(priv, "/lenIV", 0);
    if (len_iv_at != std::string_view::npos && len_iv_at < std::min(subrs_at, char_strings_at)) {
        Tokens tokens(priv, len_iv_at + 6);
        if (auto value = tokens.integer()) len_iv = *value;
    }

    std::size_t after_subrs = 0;
    if (subrs_at != std::string_view::npos) {
        Tokens tokens(priv, subrs_at + 6);
        const auto count = tokens.integer();
        if (count && *count > 0 && tokens.next() == "array") {
            result.subrs.resize(static_cast<std::size_t>(std::min<std::int64_t>(*count, kMaxSubrs)));
            while (tokens.peek() == "dup") {
                tokens.next();
                const auto index = tokens.integer();
                const auto piece = index ? read_encrypted_piece(tokens) : std::nullopt;
                if (!piece) break;
                if (*index >= 0 && static_cast<std::uint64_t>(*index) < result.subrs.size()) {
                    result.subrs[static_cast<std::size_t>(*index)] = decrypt_char_string(*piece, len_iv);
                }
                skip_entry_end(tokens);
            }
        }
        // The charstrings follow the subroutines, whose bytes may by chance
        // hold their key.
        if (subrs_at < char_strings_at) after_subrs = tokens.at();
    }

    const std::size_t key = find_key(priv, "/CharStrings", std::max(after_subrs, char_strings_at));
    if (key == std::string_view::npos) return std::nullopt;
    Tokens tokens(priv, key + 12);
    // "<count> dict dup begin"
    for (int i = 0; i < 6 && tokens.next() != "begin"; ++i) {
    }
    while (tokens.peek().starts_with("/")) {
        const std::string_view name = tokens.next().substr(1);
        const auto piece = read_encrypted_piece(tokens);
        if (!piece) break;
        result.char_strings.emplace(std::string(name), decrypt_char_string(*piece, len_iv));
        skip_entry_end(tokens);
    }
    if (result.char_strings.empty()) return std::nullopt;
    return result;
}

}  // namespace zvk::font
