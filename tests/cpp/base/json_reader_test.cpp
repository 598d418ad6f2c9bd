// The strict reader of input JSON: error texts and positions, the nesting
// limit, member order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json_reader.h"

namespace zvk {
namespace {

// Reads a text that is expected to fail and returns the error text; when the text parses, it
// records a test failure and returns an empty string.
std::string read_error(const std::string& text) {
    auto r = read_json(text);
    EXPECT_FALSE(r.has_value()) << text;
    return r ? std::string() : r.error();
}

TEST(JsonReader, ErrorTexts) {
    struct Case {
        std::string text, error;
    };
    // Positions count bytes from 1 on each line. Most errors point at the offending byte, such as
    // the x of `{} x` at column 4. An EOF error points at the last byte read, such as column 5 for
    // `{"a":`, and gives column 0 when the text ends right after a newline.
    const Case cases[] = {
        {"nope", "expected value at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"[1,]", "expected value at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {" ", "EOF while parsing a value at line 1 column 1"},
        {"x", "expected value at line 1 column 1"},
        {"  nul", "EOF while parsing a value at line 1 column 5"},
        {"tru e", "expected value at line 1 column 1"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,}", "key must be a string at line 1 column 8"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"[-1e309]", "number out of range at line 1 column 7"},
        {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},  // no BOM
        {"{\n  \"a\": ,\n}", "expected value at line 2 column 8"},
        {"{\n\"a\":\n", "EOF while parsing a value at line 3 column 0"},
        {"[1]\n\n x", "trailing characters at line 3 column 2"},
        {"{\"a\":1}//", "trailing characters at line 1 column 8"},
        {"[NaN]", "expected value at line 1 column 2"},
    };
    // 1e400 and -1e309 lie outside double's range and are refused; a BOM, a trailing comment and
    // NaN are refused as well.
    for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(JsonReader, AcceptsValidTexts) {
    // 1e-400 is accepted even though it is below double's smallest value, and so is
    // 18446744073709551616, which is one past the largest uint64.
    const std::string texts[] = {
        "{}", " \t\r\n[ ] \n", "null", "true", "-0", "0.5e-3", "1E+2", "1e-400",
        "\"\\ud83d\\ude00 \\u00e9 \\/\"", "{\"a\":[1,{\"b\":null}],\"c\":\"\xe4\xb8\xad\"}",
        "18446744073709551616",
    };
    for (const std::string& t : texts) EXPECT_TRUE(read_json(t).has_value()) << t;
    // An escaped surrogate pair decodes to the four-byte UTF-8 form of the single code point it
    // encodes.
    EXPECT_EQ(read_json("\"\\ud83d\\ude00\"")->get<std::string>(), "\xf0\x9f\x98\x80");
}

// Depth counts open arrays and objects together; 128 open levels are allowed, and the 129th opener
// is refused at its own column.
TEST(JsonReader, NestingLimitIs128Levels) {
    auto nested = [](std::size_t levels, char open, char close) {
        return std::string(levels, open) + std::string(levels, close);
    };
    EXPECT_TRUE(read_json(nested(128, '[', ']')).has_value());
    EXPECT_EQ(read_error(nested(129, '[', ']')), "recursion limit exceeded at line 1 column 129");
    // An unterminated run of openers stops at the 129th instead of being read to its end, so the
    // error reports the depth rather than EOF.
    EXPECT_EQ(read_error(std::string(100000, '[')),
              "recursion limit exceeded at line 1 column 129");
    // Objects and arrays count together.
    std::string ok;
    // Each `{"a":[` opens two levels in six bytes, so 64 repeats reach exactly 128 levels.
    for (int k = 0; k < 64; ++k) ok += "{\"a\":[";
    for (int k = 0; k < 64; ++k) ok += "]}";
    EXPECT_TRUE(read_json(ok).has_value());
    // One "[" more makes 129 levels; the error points at the last opener.
    EXPECT_EQ(read_error(ok.substr(0, 5) + "[" + ok.substr(5)),
              "recursion limit exceeded at line 1 column " + std::to_string(64 * 6 + 1));
    // A syntax error met before the limit wins.
    EXPECT_EQ(read_error("[x" + std::string(200, '[')), "expected value at line 1 column 2");
}

TEST(JsonReader, ErrorPositionHelper) {
    EXPECT_EQ(json_error_at("abc", "x", 0), "x at line 1 column 0");
    EXPECT_EQ(json_error_at("abc", "x", 3), "x at line 1 column 3");
    EXPECT_EQ(json_error_at("a\nbc", "x", 3), "x at line 2 column 1");
    EXPECT_EQ(json_error_at("a\nbc", "x", 99), "x at line 2 column 2");
}

// One value of a text that holds several: the value and where it ends, the
// rest unread; errors placed in the whole text with the same checks.
TEST(JsonReader, OneValueAtAnOffset) {
    // In a row that expects an error, want_end is not used.
    struct Row {
        std::string text;
        std::size_t offset;
        std::string want_value;  // dumped, or "" when an error is expected
        std::size_t want_end;
        std::string want_error;
    };
    // end is the absolute offset just past the value, before any white space after it. From offset
    // 1 of `x \n\t 42}`, the white space is skipped, 42 ends at 7 and the brace is left unread.
    // Error columns count from the start of the whole text, not from the offset.
    const Row rows[] = {
        {"{\"a\":1} {\"b\":2}", 0, "{\"a\":1}", 7, ""},
        {"{\"a\":1} {\"b\":2}", 7, "{\"b\":2}", 15, ""},
        {"[1,2] trailing words", 0, "[1,2]", 5, ""},
        {"x \n\t 42}", 1, "42", 7, ""},
        {"{} {", 2, "", 0, "EOF while parsing an object at line 1 column 4"},
        {"{}\n nope", 2, "", 0, "expected value at line 2 column 2"},
        {"{}  ", 2, "", 0, "EOF while parsing a value at line 1 column 4"},
        {"{} " + std::string(129, '[') + std::string(129, ']'), 2, "", 0,
         "recursion limit exceeded at line 1 column 132"},
    };
    for (const Row& r : rows) {
        auto read = read_json_value_at(r.text, r.offset);
        if (r.want_value.empty()) {
            ASSERT_FALSE(read.has_value()) << r.text;
            EXPECT_EQ(read.error(), r.want_error) << r.text;
        } else {
            ASSERT_TRUE(read.has_value()) << r.text << ": " << read.error();
            EXPECT_EQ(read->value.dump(), r.want_value) << r.text;
            EXPECT_EQ(read->end, r.want_end) << r.text;
        }
    }
    // skip_json_white_space returns the first offset at or after the start that is not a space,
    // tab, CR or LF, and returns the text's length when only such bytes remain.
    EXPECT_EQ(skip_json_white_space(" \t\r\n{", 0), 4u);
    EXPECT_EQ(skip_json_white_space("\xc2\xa0{", 0), 0u);  // no-break space is not JSON white space
    EXPECT_EQ(skip_json_white_space("  ", 1), 2u);
}

// A string token read alone decodes to what the full reader makes of it, and
// is refused exactly where the full reader refuses it.
TEST(JsonReader, StringTokenAgreesWithTheFullReader) {
    // Each token first goes to read_json, and whether that yields a string decides whether
    // read_json_string_at must succeed; the two readers are checked against each other rather than
    // against hand-written texts.
    const std::vector<std::string> tokens = {
        R"("plain")",
        R"("")",
        R"("escapes \" \\ \/ \b \f \n \r \t end")",
        R"("\u00e9\u4e2d\u0041")",
        R"("pair \ud83d\ude00 done")",
        "\"raw \xe4\xb8\xad UTF-8\"",
        R"("\uD83D\uDE00 upper-case hex")",
        R"("lone \ud83d here")",
        R"("lone trail \ude00")",
        R"("bad \x escape")",
        R"("short \u12")",
        "\"control \x01 byte\"",
        "\"invalid \xff byte\"",
        R"("unterminated)",
        R"(not a string)",
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        auto full = read_json(token);
        const bool is_string = full.has_value() && full->is_string();
        // The second call overwrites decoded after the first call has filled it, so the equality
        // below also shows that the result replaces the old contents instead of adding to them.
        std::string decoded = "stale";
        ASSERT_EQ(read_json_string_at(token, 0, decoded).has_value(), is_string);
        if (is_string) {
            // What follows the token is not read.
            auto end = read_json_string_at(token + R"(,"next")", 0, decoded);
            ASSERT_TRUE(end.has_value());
            // The end is the offset just past the closing quote, which equals the token's length.
            EXPECT_EQ(*end, token.size());
            EXPECT_EQ(decoded, full->get<std::string>());
        }
    }
    std::string decoded;
    // Offset 10 is the value's opening quote. The raw string holds a backslash and an n, which
    // decode to a newline, and the closing quote at offset 15 gives end 16.
    EXPECT_EQ(read_json_string_at(R"({"source":"A\nB","x":1})", 10, decoded), std::optional<std::size_t>(16));
    EXPECT_EQ(decoded, "A\nB");
    // Offset 3 is the end of the three-byte text, so there is no string to read there.
    EXPECT_FALSE(read_json_string_at(R"("A")", 3, decoded).has_value());
}

}  // namespace
}  // namespace zvk
