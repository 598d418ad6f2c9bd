// The stack-held upper-cased form of a name against the plain copy, on both
// sides of the length where it moves to the heap.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zvk
