// Rows of text protected without a glossary: the text sent, the spans it
// holds back, and the text restored byte for byte.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "translate/placeholders.h"

namespace zvk::test {

struct ProtectRow {
    const char* name;
    std::string text;
    std::string want_text;
    std::vector<std::string> want_originals;
};

// No glossary: every original is the span itself, so restoring the
// protected text must give back the source byte for byte.
inline void expect_protected(std::span<const ProtectRow> rows) {
    for (const ProtectRow& r : rows) {
        SCOPED_TRACE(r.name);
        ProtectedText p = protect_text(r.text, {});
        EXPECT_EQ(p.text, r.want_text);
        EXPECT_EQ(p.originals, r.want_originals);
        auto back = restore_placeholders(p.text, p.originals);
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, r.text);
    }
}

}  // namespace zvk::test
