// The stack-held upper-cased form of a name against the plain copy, on both
// sides of the length where it moves to the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/ascii.h"

namespace zvk {
namespace {

TEST(AsciiUpper, GivesTheCopysTextAtEveryLength) {
    const std::string long_name = "abcdefghij+NimbusRomNo9L-ReguItal" + std::string(40, 'x') + "Dingbats";
    const std::string cases[] = {
        "",
        "cmmi10",
        "ABCDEF+CMSY10",
        "Times-BoldItalic\xC3\xA9\xFF",  // bytes above 0x7F stay as they are
        std::string(63, 'q'),
        std::string(64, 'q'),
        std::string(65, 'q'),
        long_name,
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name.size());
        const AsciiUpper upper(name);
        EXPECT_EQ(upper.view(), ascii_upper(name));
    }
    const AsciiUpper upper(long_name);
    EXPECT_TRUE(upper.contains("DINGBATS")) << "a word past the stack room";
    EXPECT_TRUE(upper.contains("ITAL"));
    EXPECT_FALSE(upper.contains("ital")) << "searched in the upper-cased form only";
}

// The case tests take exactly A-Z and a-z: not the neighbours of either
// range, nor a byte above 0x7F, whether it comes as a char or a scalar.
TEST(Ascii, UpperAndLowerTakeOnlyTheirRange) {
    struct Case {
        char32_t c;
        bool upper;
        bool lower;
    };
    const Case cases[] = {
        {U'A', true, false}, {U'Z', true, false}, {U'a', false, true}, {U'z', false, true},
        {U'@', false, false}, {U'[', false, false}, {U'`', false, false}, {U'{', false, false},
        {U'\u00c9', false, false}, {U'\u00e9', false, false},
        {static_cast<char32_t>(static_cast<char>(0xC1)), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_ascii_upper(c.c), c.upper) << static_cast<std::uint32_t>(c.c);
        EXPECT_EQ(is_ascii_lower(c.c), c.lower) << static_cast<std::uint32_t>(c.c);
    }
}

}  // namespace
}  // namespace zvk
