// Reading the input file whole: every size is read as the size it is.

#include <gtest/gtest.h>

#include <string>

#include "api/options.h"
#include "api/pdf_files.h"
#include "support/temp_dir.h"

namespace zvk {
namespace {

std::string load_error(const std::string& path) {
    auto document = load_pdf_document(path, LoadOptions{});
    return document ? std::string("loaded") : document.error().display();
}

// Short files that are no PDF, of every size around the string's own small
// buffer (15 bytes) and its first growth (30): the reader refuses them all
// alike, and none is mistaken for a file cut short while read.
TEST(PdfFiles, EverySmallNonPdfFileGivesTheReadersError) {
    const std::string text = "This is a plain text note, not a PDF.";
    test::TempDir dir;
    const std::string reference = load_error(dir.write("reference.txt", text + text));
    ASSERT_NE(reference, "loaded");
    ASSERT_EQ(reference.find("IO error"), std::string::npos) << reference;
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string bytes = (text + text).substr(0, size);
        const std::string path = dir.write("note-" + std::to_string(size) + ".txt", bytes);
        EXPECT_EQ(load_error(path), reference) << size << " bytes";
    }
}

}  // namespace
}  // namespace zvk
