/*
 * Tests the object scanner. classify_object gives one object's text a role from the entries of its
 * top-level dictionary alone. scan_objects finds object headers across a whole file and keeps the
 * newest definition of each object, and newest picks the latest of a role by file position. The
 * cross-reference stream test loads xref_stream_text's output with strict settings.
 * self_referring_lengths finds stream /Length entries that name their own object, and
 * blank_self_referring_lengths overwrites them in place without shifting any byte.
 */
#include "pdf/object_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/document.h"
#include "support/pdf_builder.h"

namespace zvk {
namespace {

using pdf::ObjectRole;

// Only keys of the outermost dictionary count; a key nested in a sub-dictionary or inside a string
// never decides the role.
TEST(ObjectScan, ClassifiesByTopLevelEntriesOnly) {
    struct Case {
        const char* name;
        std::string text;
        ObjectRole expected;
    };
    // By these cases, an object's text must close with >> to get a role; only a catalog or object
    // stream may carry a /Type entry of its own. Info is recognised by /Producer or the date keys
    // but not by /Title alone, and Encrypt only with /Filter /Standard. A catalog or info
    // dictionary followed by stream is rejected, while an object stream dictionary needs the
    // stream keyword.
    const Case cases[] = {
        {"catalog", " << /Type /Catalog /Pages 2 0 R >>\nendobj", ObjectRole::Catalog},
        {"catalog written tight", "<</Pages 2 0 R/Type/Catalog>>endobj", ObjectRole::Catalog},
        {"name with an escape", "<< /Type /Cat#61log >>", ObjectRole::Catalog},
        {"after a comment", "% made by hand\n<< /Type /Catalog >>", ObjectRole::Catalog},
        {"every kind of value before the type",
         "<< /A [1 (x) <41> << /B /C >>] /S (a \\) ( ) b) /H <4142 43> /R 5 0 R /N 3.5 "
         "/T true /Type /Catalog >>",
         ObjectRole::Catalog},
        {"cut short before >>", "<< /Type /Catalog /Pages 2 0 R", ObjectRole::None},
        {"cut short inside a string", "<< /Type /Catalog /Lang (en", ObjectRole::None},
        {"type inside a nested dictionary", "<< /Names << /Type /Catalog >> >>", ObjectRole::None},
        {"type inside a string", "<< /Producer (x /Type /Catalog) /Kind (>>) >>", ObjectRole::Info},
        {"a catalog is never a stream", "<< /Type /Catalog /Length 0 >>\nstream\n\nendstream",
         ObjectRole::None},
        {"an array", "[ /Type /Catalog ]", ObjectRole::None},
        {"malformed dictionary", "<< /Type /Catalog ) >>", ObjectRole::None},
        {"value missing", "<< /Type >>", ObjectRole::None},
        {"information", "<< /Producer (pdfTeX) /Title (A /Type /Catalog) >>", ObjectRole::Info},
        {"information by its dates", "<</CreationDate(D:2011)/ModDate(D:2012)/Trapped/False>>",
         ObjectRole::Info},
        {"annotation with a creation date",
         "<< /Type /Annot /Subtype /Text /CreationDate (D:2020) /Rect [0 0 1 1] >>", ObjectRole::None},
        {"untyped annotation with a creation date", "<< /CreationDate (D:2020) /Rect [0 0 1 1] >>",
         ObjectRole::None},
        {"metadata stream naming a producer", "<< /Producer (x) /Length 3 >>\nstream\nabc\nendstream",
         ObjectRole::None},
        {"title alone is no information", "<< /Title (Chapter 1) /Dest [3 0 R /Fit] >>", ObjectRole::None},
        {"encryption", "<< /Filter /Standard /V 2 /R 3 /O <00> /U <00> /P -4 /Length 128 >>",
         ObjectRole::Encrypt},
        {"other security handler", "<< /Filter /Adobe.PubSec /V 4 >>", ObjectRole::None},
        {"object stream", "<< /Type /ObjStm /N 2 /First 10 /Length 20 >>\nstream\n", ObjectRole::ObjectStream},
        {"object stream dictionary without its stream", "<< /Type /ObjStm /N 2 /First 10 >>",
         ObjectRole::None},
        {"integer", "42", ObjectRole::None},
        {"nothing", "", ObjectRole::None},
    };
    for (const auto& c : cases) {
        // The case name is streamed into the failure message so a failing row can be identified.
        EXPECT_EQ(pdf::classify_object(c.text), c.expected) << c.name;
    }
}

// Flattened view of a scan candidate; the defaulted == lets EXPECT_EQ compare whole vectors member
// by member.
struct Found {
    std::uint32_t number;
    std::uint32_t generation;
    ObjectRole role;
    bool operator==(const Found&) const = default;
};

// Keeps the order of scan.candidates, so the expected vectors below are checked order-sensitively.
std::vector<Found> found(const pdf::ObjectScan& scan) {
    std::vector<Found> out;
    for (const auto& c : scan.candidates) out.push_back({c.ref.number, c.ref.generation, c.role});
    return out;
}

TEST(ObjectScan, FindsTheNewestDefinitionOfEachObject) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Found> expected;
        // The largest object number among the headers the scan accepted, whether or not that
        // object got a role.
        std::uint32_t highest;
    };
    // Objects without a role, such as the Pages dictionaries, never appear in the expected list. A
    // later definition of the same number and generation replaces the earlier one even when it has
    // no role. Rejected headers leave highest at 0: "x5" and "objx" are glued to other characters,
    // object 0 is refused, 99999999999 does not fit in 32 bits, and 70000 is taken as too large a
    // generation. In the last case object 2's header is found inside object 1's string, so highest
    // is 2 and neither object has a role.
    const Case cases[] = {
        {"objects in order",
         "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
         "3 0 obj\n<< /Producer (me) >>\nendobj\n",
         {{1, 0, ObjectRole::Catalog}, {3, 0, ObjectRole::Info}},
         3},
        {"headers spread over lines, and a generation",
         "1\n0\nobj<</Type/Catalog>>endobj 7  2 obj<</Filter/Standard>>endobj",
         {{1, 0, ObjectRole::Catalog}, {7, 2, ObjectRole::Encrypt}},
         7},
        {"an update replaces the catalog with another object",
         "1 0 obj << /Type /Catalog >> endobj\n1 0 obj << /Type /Pages >> endobj\n",
         {},
         1},
        {"an update writes a new catalog",
         "1 0 obj << /Type /Pages >> endobj\n1 0 obj << /Type /Catalog >> endobj\n",
         {{1, 0, ObjectRole::Catalog}},
         1},
        {"another generation is another object",
         "1 0 obj << /Type /Catalog >> endobj\n1 1 obj << /Type /Pages >> endobj\n",
         {{1, 0, ObjectRole::Catalog}},
         1},
        {"the catalog is the last object and was cut",
         "2 0 obj << /Type /Pages >> endobj\n1 0 obj << /Type /Catalog /Pages 2 0",
         {},
         2},
        {"no header: endobj, glued digits, a word, object 0",
         "endobj x5 0 obj << /Type /Catalog >> 5 0 objx << /Type /Catalog >> "
         "0 0 obj << /Type /Catalog >>",
         {},
         0},
        {"numbers the reader cannot hold", "99999999999 0 obj << /Type /Catalog >> endobj\n"
                                           "4 70000 obj << /Type /Catalog >> endobj\n",
         {},
         0},
        // A header inside a dictionary's string ends that dictionary's text:
        // the object before it is then cut short, not misread.
        {"a header inside a string",
         "1 0 obj << /Type /Catalog /Note (see\n2 0 obj) >> endobj\n",
         {},
         2},
    };
    for (const auto& c : cases) {
        auto scan = pdf::scan_objects(c.bytes);
        EXPECT_EQ(found(scan), c.expected) << c.name;
        EXPECT_EQ(scan.highest, c.highest) << c.name;
    }
}

// Choice is by position in the file, not by object number: object 7 comes after object 1, and
// object 4 after object 9, though 9 is the higher number.
TEST(ObjectScan, NewestPrefersTheLaterPosition) {
    auto scan = pdf::scan_objects(
        "1 0 obj << /Type /Catalog >> endobj\n"
        "9 0 obj << /Producer (old) >> endobj\n"
        "7 0 obj << /Type /Catalog >> endobj\n"
        "4 0 obj << /Producer (new) >> endobj\n");
    auto root = pdf::newest(scan.candidates, ObjectRole::Catalog);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->ref, (pdf::ObjectRef{7, 0}));
    auto info = pdf::newest(scan.candidates, ObjectRole::Info);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->ref, (pdf::ObjectRef{4, 0}));
    // No candidate has the Encrypt role, so newest yields an empty optional rather than a default
    // reference.
    EXPECT_FALSE(pdf::newest(scan.candidates, ObjectRole::Encrypt).has_value());
}

// Dictionaries that never close, strings that never end and endless runs
// of digits and blanks: each object's text ends at the next header, so the
// scan stays linear and still finds the catalog at the end. A scan that
// read each unclosed dictionary to the end of the file would not finish.
TEST(ObjectScan, HostileBytesStayLinear) {
    std::string bytes;
    // 100000 headers, each opening a dictionary and a string that never close.
    for (int i = 1; i <= 100000; ++i) bytes += std::to_string(i) + " 0 obj << /A (\n";
    // One megabyte of digits, a space, a megabyte of blanks, then obj: a header whose number
    // cannot fit, which must be rejected without rescanning the run.
    bytes += std::string(1 << 20, '7') + " " + std::string(1 << 20, ' ') + "obj ";
    bytes += "200000 0 obj << /Type /Catalog >> endobj\n";
    auto scan = pdf::scan_objects(bytes);
    auto root = pdf::newest(scan.candidates, ObjectRole::Catalog);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->ref, (pdf::ObjectRef{200000, 0}));
    // The overflowing header did not raise highest; only the final object did.
    EXPECT_EQ(scan.highest, 200000u);
}

// The cross-reference stream is read by the PDF library with recovery off:
// it must be exact. Object 4 is left out (a gap in /Index) and object 5
// lies in an object stream.
TEST(ObjectScan, CrossReferenceStreamIsExact) {
    std::string body = "%PDF-1.5\n";
    // Indexed by object number, 0 through 6; slot 0 and slot 4 stay unused.
    std::vector<std::size_t> offsets(7, 0);
    auto add = [&](int number, const std::string& text) {
        // The offset is recorded before the header is appended, so it points at the first digit of
        // "N 0 obj".
        offsets[number] = body.size();
        body += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    add(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    // The object stream's header pairs: object 5 at offset 0 from /First. /First is this header's
    // size, 4, so object 5's text starts right after it.
    const std::string members = "5 0 ";
    const std::string objects = "<< /Length 3 >>";
    // An object stream may not hold a stream; object 5 is a dictionary
    // here, and the page's /Contents simply names it.
    add(6, test::pdf_stream("/Type /ObjStm /N 1 /First " + std::to_string(members.size()),
                            members + objects));
    // Type 1 entries carry a byte offset; the type 2 entry places object 5 at index 0 of object
    // stream 6. Object 4 has no entry, which leaves the gap in /Index.
    std::vector<pdf::XrefEntry> entries = {
        {1, 1, offsets[1], 0},
        {2, 1, offsets[2], 0},
        {3, 1, offsets[3], 0},
        {5, 2, 6, 0},
        {6, 1, offsets[6], 0},
    };
    pdf::TrailerEntries trailer;
    trailer.root = pdf::ObjectRef{1, 0};
    // The cross-reference text is appended at body.size(), the offset passed to xref_stream_text.
    std::string file = body + pdf::xref_stream_text(entries, trailer, 7, body.size());
    pdf::LoadSettings strict;
    strict.strict = true;
    auto doc = pdf::Document::from_bytes(file, strict);
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    ASSERT_EQ(doc->page_ids().size(), 1u);
    // Reading /Length from object 5 proves it was resolved through the object stream.
    EXPECT_EQ(doc->object({5, 0}).get("Length").as_integer(), 3);
    // An object with no cross-reference entry reads as null.
    EXPECT_TRUE(doc->object({4, 0}).is_null());
}

// The texts of the self-referring lengths found, in file order.
std::vector<std::string> self_lengths(const std::string& bytes) {
    std::vector<std::string> out;
    // Each result is an offset and size into bytes, so the substring is the reference text exactly
    // as written, line breaks included.
    for (const auto& r : pdf::self_referring_lengths(bytes)) out.push_back(bytes.substr(r.offset, r.size));
    return out;
}

TEST(ObjectScan, FindsStreamLengthsThatNameTheirOwnObject) {
    using Texts = std::vector<std::string>;
    // A stream whose length checks out, holding `inner` as its data.
    auto holding = [](const std::string& inner, std::size_t length) {
        // A stream whose direct /Length equals inner's size, so the scan takes inner as data and
        // skips it.
        return "1 0 obj\n<< /Length " + std::to_string(length) + " >>\nstream\n" + inner +
               "\nendstream\nendobj\n";
    };
    // An object 4 whose /Length refers to itself; it is the fault looked for when it appears
    // outside another stream's data.
    const std::string embedded = "4 0 obj << /Length 4 0 R >> stream\nxyz\nendstream endobj";
    struct Case {
        const char* name;
        std::string bytes;
        Texts expected;
    };
    // Only the last /Length of the top-level dictionary counts, and the reference must match both
    // number and generation. A flagged dictionary must be followed by stream.
    const Case cases[] = {
        {"its own object", "4 0 obj\n<< /Length 4 0 R >>\nstream\nabc\nendstream\nendobj\n", {"4 0 R"}},
        {"written tight, as one producer writes page content",
         "15 0 obj\n<</Length 15 0 R/Filter /FlateDecode>>stream\r\nabc\r\nendstream", {"15 0 R"}},
        {"spread over lines", "4 0 obj<</Length 4\n0\nR>>\nstream\nabc", {"4\n0\nR"}},
        {"a name with an escape", "4 0 obj << /Len#67th 4 0 R >> stream\nabc", {"4 0 R"}},
        {"its own generation", "4 2 obj << /Length 4 2 R >> stream\nabc", {"4 2 R"}},
        {"another generation", "4 2 obj << /Length 4 0 R >> stream\nabc", {}},
        {"another object holds the length",
         "4 0 obj << /Length 5 0 R >> stream\nabc\nendstream endobj 5 0 obj 3 endobj", {}},
        {"a direct length", "4 0 obj << /Length 3 >> stream\nabc\nendstream", {}},
        {"a dictionary that is no stream", "4 0 obj << /Length 4 0 R >> endobj", {}},
        {"inside a nested dictionary", "4 0 obj << /DecodeParms << /Length 4 0 R >> /Length 3 >> stream\nabc", {}},
        {"inside a string", "4 0 obj << /Note (/Length 4 0 R) /Length 3 >> stream\nabc", {}},
        {"a later direct length holds", "4 0 obj << /Length 4 0 R /Length 3 >> stream\nabc", {}},
        {"a later self reference holds", "4 0 obj << /Length 3 /Length 4 0 R >> stream\nabc", {"4 0 R"}},
        {"dictionary cut short", "4 0 obj << /Length 4 0 R /Filter", {}},
        {"two streams",
         "4 0 obj << /Length 4 0 R >> stream\nabc\nendstream endobj\n"
         "7 0 obj << /Length 7 0 R >> stream\nabc\nendstream endobj\n",
         {"4 0 R", "7 0 R"}},
        // A file embedded uncompressed is the data of its host's stream: its
        // faults are not the host's, and its bytes stay as they are.
        {"inside the data of a stream whose length checks out", holding(embedded, embedded.size()), {}},
        {"after the data of a stream whose length checks out",
         holding(embedded, embedded.size()) + embedded, {"4 0 R"}},
        // A length that does not lead to `endstream` says nothing of where
        // the data ends, and the scan goes on through it.
        {"inside the data of a stream whose length is wrong", holding(embedded, 5), {"4 0 R"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(self_lengths(c.bytes), c.expected) << c.name;
    }
}

// The scan for self-referring lengths runs on every file opened: the same
// hostile bytes as above, and stream data full of false headers (each a
// fault, were it the file's own), must not make it quadratic, and the fault
// after them is still found.
TEST(ObjectScan, SelfLengthScanStaysLinear) {
    // Same unclosed dictionaries and overflowing digit run as the linear object scan above.
    std::string bytes;
    for (int i = 1; i <= 100000; ++i) bytes += std::to_string(i) + " 0 obj << /Length (\n";
    bytes += std::string(1 << 20, '7') + " " + std::string(1 << 20, ' ') + "obj ";
    std::string data;
    // 100000 false headers, each with a self-referring length, meant to sit inside a stream's
    // data.
    for (int i = 1; i <= 100000; ++i) {
        const std::string n = std::to_string(i);
        data += n + " 0 obj << /Length " + n + " 0 R >> stream\n";
    }
    // Object 150000's direct length equals data's size, so the whole run is skipped as stream
    // data.
    bytes += "150000 0 obj << /Length " + std::to_string(data.size()) + " >> stream\n" + data +
             "\nendstream endobj\n";
    bytes += "200000 0 obj << /Length 200000 0 R >> stream\nabc\nendstream endobj\n";
    // Only the object after the data is reported.
    EXPECT_EQ(self_lengths(bytes), std::vector<std::string>{"200000 0 R"});
}

TEST(ObjectScan, BlankingKeepsEveryOffset) {
    std::string bytes =
        "15 0 obj\n<</Length 15 0 R/Filter /FlateDecode>>stream\nabc\nendstream\nendobj\n"
        "16 0 obj\n<</Length 3>>stream\nabc\nendstream\nendobj\n";
    std::string expected = bytes;
    // "15 0 R" and "null  " are both 6 bytes, so every offset after the reference stays the same.
    expected.replace(expected.find("15 0 R"), 6, "null  ");
    // Returns how many references it blanked; the direct length of object 16 is left alone.
    EXPECT_EQ(pdf::blank_self_referring_lengths(bytes), 1u);
    EXPECT_EQ(bytes, expected);
    // A second pass finds nothing, since the blanked text no longer names an object.
    EXPECT_EQ(pdf::blank_self_referring_lengths(bytes), 0u);
    EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace zvk
