/*
 * Tests for choosing and loading the output fonts that translated text is drawn in. A
 * translation's style (serif, bold, italic) comes from the font names of its source glyphs, and
 * the document's body face comes from the face with the most letters. load_output_fonts groups
 * accepted translations by style and loads one font per style, with the loads running at the same
 * time. It names the fonts in style order from a first free number and keeps a group's glyphs with
 * the reason "no-font" when its load fails. Other tests cover the characters a font must hold, the
 * fallback face for characters a group's face lacks, and the size ladder built from options and
 * the environment. The fixtures style_of, FakeLoader and StyledDoc build small documents and
 * record which styles a loader was asked for.
 */
#include "rewrite/output/output_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/coverage.h"
#include "rewrite/driver/rewrite_document.h"
#include "rewrite/record_fixture.h"
#include "support/pdf_builder.h"
#include "support/scoped_env.h"

namespace zvk::rewrite {
namespace {

using test::Doc;

// Flattens the ladder into a fixed order so that each case can compare its six expected values by
// index.
std::array<float, 6> values(const CjkSizeLadder& l) { return {l.k0, l.k1, l.k2, l.k3, l.leading, l.min_leading}; }

// The expected table shows these rules. k1 is the base plus 0.12, capped at 1.05, and k3 is the
// base plus 0.06, capped at 1.0. k2 is 0.96 unless the base is larger. min_leading is 0.88 of the
// leading but never under 1.25. For example, a base of 0.65 gives 0.77 and 0.71, and a leading of
// 1.6 gives 1.408.
TEST(CjkSizeLadderFromSettings, OptionsThenEnvironmentThenDefaultsClamped) {
    // Held for the whole test; each case then sets or unsets the two variables itself through
    // ScopedEnv.
    const test::CleanZvkEnv clean;
    struct Case {
        float scale, leading;
        // The scale or leading is read from the environment only when its option is zero or
        // negative.
        const char* env_scale;  // null: unset
        const char* env_leading;
        std::array<float, 6> ladder;
    };
    // Environment text that does not parse, or parses to zero or less, falls back to the defaults,
    // as the last two cases show; surrounding spaces are accepted.
    const std::vector<Case> cases = {
        {0, 0, nullptr, nullptr, {0.9f, 1.02f, 0.96f, 0.96f, 1.6f, 1.408f}},
        {1.05f, 2.2f, nullptr, nullptr, {1.05f, 1.05f, 1.05f, 1.0f, 2.2f, 1.936f}},
        {0.65f, 1.25f, nullptr, nullptr, {0.65f, 0.77f, 0.96f, 0.71f, 1.25f, 1.25f}},
        // Out of range: clamped, m3 below base.
        {2, 1, nullptr, nullptr, {1.05f, 1.05f, 1.05f, 1.0f, 1.25f, 1.25f}},
        // The environment when the option is unset, zero or negative.
        {0, 0, " 0.7 ", nullptr, {0.7f, 0.82f, 0.96f, 0.76f, 1.6f, 1.408f}},
        {-1, 0, "0.7", "2.2", {0.7f, 0.82f, 0.96f, 0.76f, 2.2f, 1.936f}},
        {0.8f, 0, "0.7", nullptr, {0.8f, 0.92f, 0.96f, 0.86f, 1.6f, 1.408f}},  // the option wins
        {0, 0, "abc", "-2", {0.9f, 1.02f, 0.96f, 0.96f, 1.6f, 1.408f}},
        {0, 0, "-0.7", "0", {0.9f, 1.02f, 0.96f, 0.96f, 1.6f, 1.408f}},
    };
    for (const Case& c : cases) {
        const test::ScopedEnv scale("ZVK_CJK_SIZE_SCALE", c.env_scale);
        const test::ScopedEnv leading("ZVK_CJK_LEADING", c.env_leading);
        // The option values go in directly, and the environment is read inside
        // cjk_size_ladder_from while the two ScopedEnv objects above are alive.
        const std::array<float, 6> got = values(cjk_size_ladder_from(c.scale, c.leading));
        for (std::size_t k = 0; k < 6; ++k) {
            // A tolerance rather than exact equality, since sums such as 0.65 plus 0.12 need not
            // come out exact in float.
            EXPECT_NEAR(got[k], c.ladder[k], 1e-6f) << c.scale << " " << c.leading << " value " << k;
        }
    }
}

// One run of text in one font; the defaults of size 10 at baseline 700 let most cases give only
// the text and the font.
struct StyleGlyph {
    std::string text;
    std::string font;
    float size = 10;
    float baseline = 700;
};

// One record whose glyphs are the given ones; `order` lists the glyph
// positions in the record's own order (empty: as given). The document's
// body face is `body_face`.
FontNameStyle style_of(const std::vector<StyleGlyph>& specs, std::string final_text,
                       std::vector<std::uint32_t> order = {}, std::string_view body_face = "BODY-FACE",
                       std::string source = "source") {
    // Each spec becomes one glyph whose index is its position, so an order of {1, 0} reads the
    // second spec first.
    Doc doc;
    for (std::size_t k = 0; k < specs.size(); ++k) {
        // Runs sit 30 apart and are 24 wide so that none overlaps the next; spec 1, for example,
        // spans 102 to 126.
        doc.add_glyph({.text = specs[k].text, .x0 = 72.0f + 30.0f * static_cast<float>(k),
                       .x1 = 96.0f + 30.0f * static_cast<float>(k), .size = specs[k].size, .baseline = specs[k].baseline,
                       .font = specs[k].font});
    }
    TranslationRecord record;
    record.source = std::move(source);
    record.translated = final_text;
    // With no order given, the record lists the glyphs in document order; otherwise the given
    // order decides which glyph counts as first.
    if (order.empty()) {
        for (const Glyph& g : doc.glyphs) record.glyph_ids.push_back(g.id);
    } else {
        record.glyph_ids = order;
    }
    // The index is built over the same glyph vector that is passed on, so ids resolve to these
    // glyphs.
    const geometry::GlyphIdIndex index(doc.glyphs);
    return translation_style(record, final_text, doc.glyphs, index, body_face);
}

constexpr FontNameStyle kSerif = kFontStyleSerif;
constexpr FontNameStyle kBold = kFontStyleBold;
constexpr FontNameStyle kItalic = kFontStyleItalic;
// A body translation with no leading number, so it never reads as a numbered heading.
const std::string kBody = "这是一段描述研究结果的正文。";

// Bold needs more than half of the counted letters (four of six, not three), while serif needs
// only half (three of six). Digits and math faces do not count. When no letters count, the first
// glyph in the record's own order decides. A numbered translation such as "2.1" reads as a heading
// and is set bold.
TEST(TranslationStyle, MajoritiesOfTheLetters) {
    struct Case {
        const char* name;
        std::vector<StyleGlyph> glyphs;
        std::string final_text;
        std::vector<std::uint32_t> order;
        FontNameStyle style;
    };
    const std::vector<Case> cases = {
        {"serif body", {{"abc", "Times-Roman"}}, kBody, {}, kSerif},
        {"sans body", {{"abc", "Helvetica"}}, kBody, {}, 0},
        {"three bold of six: not bold", {{"abc", "Times-Bold"}, {"def", "Times-Roman"}}, kBody, {}, kSerif},
        {"four bold of six: bold", {{"abcd", "Times-Bold"}, {"ef", "Times-Roman"}}, kBody, {}, kSerif | kBold},
        {"three serif of six: serif", {{"abc", "Times-Roman"}, {"def", "Helvetica"}}, kBody, {}, kSerif},
        {"two serif of six: sans", {{"ab", "Times-Roman"}, {"cdef", "Helvetica"}}, kBody, {}, 0},
        {"italic majority", {{"abcd", "Helvetica-Oblique"}, {"ef", "Helvetica"}}, kBody, {}, kItalic},
        {"letters count, not glyphs", {{"a", "Times-Bold"}, {"b", "Times-Bold"}, {"cdefg", "Times-Roman"}},
         kBody, {}, kSerif},
        {"digits and marks carry no style", {{"1234", "Times-Bold"}, {"ab", "Helvetica"}}, kBody, {}, 0},
        {"math letters do not count", {{"xyz", "CMMI10"}, {"q", "cmsy10"}, {"ab", "Times-Bold"}}, kBody, {},
         kSerif | kBold},
        {"only math letters: the first glyph's font",
         {{"x", "STIXMath-Bold"}, {"y", "cmmi10"}}, kBody, {}, kSerif | kBold},
        {"the first glyph in the record's own order", {{"x", "cmmi10"}, {"y", "STIXMath-Bold"}}, kBody,
         {1, 0}, kSerif | kBold},
        {"the same in id order", {{"x", "cmmi10"}, {"y", "STIXMath-Bold"}}, kBody, {0, 1}, 0},
        {"no letters at all: the first glyph's font", {{"12", "Times-Roman"}, {"34", "Helvetica-Bold"}}, kBody,
         {1, 0}, kBold},
        {"a numbered heading is bold", {{"Methods", "Times-Roman"}}, "2.1 方法", {}, kSerif | kBold},
        {"serif faces the name classes miss", {{"abc", "ABCDEF+MinionPro-Regular"}}, kBody, {}, kSerif},
        {"a sans cut of the same family stays sans", {{"abc", "LinBiolinumT"}, {"d", "LinLibertineT"}}, kBody, {}, 0},
        {"no letters, a serif face", {{"12", "URWPalladioL-Roma"}}, kBody, {}, kSerif},
        {"cuts named by letters", {{"abc", "ABCDEF+LinLibertineTB"}}, kBody, {}, kSerif | kBold},
        {"the italic cut", {{"abc", "LinLibertineTI"}}, kBody, {}, kSerif | kItalic},
        {"the bold italic cut", {{"abc", "LinLibertineTBI"}}, kBody, {}, kSerif | kBold | kItalic},
        {"the regular cut", {{"abc", "LinLibertineT"}}, kBody, {}, kSerif},
        {"a Medi cut", {{"abc", "NimbusRomNo9L-Medi"}}, kBody, {}, kSerif | kBold},
        {"a Bd cut", {{"abc", "TradeGothicLTStd-Bd2"}}, kBody, {}, kBold},
    };
    // Every case here uses the default body face, which no glyph's face matches.
    for (const Case& c : cases) EXPECT_EQ(style_of(c.glyphs, c.final_text, c.order), c.style) << c.name;

    // A record without glyphs is serif.
    TranslationRecord empty;
    const std::vector<Glyph> none;
    EXPECT_EQ(translation_style(empty, kBody, none, geometry::GlyphIdIndex(none), ""), kSerif);
}

// Lines that read as headings (short, numbered, large) are set bold only
// when their own face is not the body's: a regular author line or footnote
// in the body face keeps the body's weight.
TEST(TranslationStyle, HeadingBoldOnlyOutsideTheBodyFace) {
    // Each case names the body face as the key that body_face_key or font_face_key would build. A
    // face that only differs by subset prefix, design size or "~" number counts as the body face,
    // so heading bold is dropped for it.
    struct Case {
        const char* name;
        std::vector<StyleGlyph> glyphs;
        std::string final_text;
        // Passed on as a string_view, which is why the key must live in the table.
        std::string body_face;  // owned: a key built by font_face_key outlives the table
        FontNameStyle style;
    };
    const std::vector<Case> cases = {
        {"numbered heading in a medium cut", {{"Methods", "NimbusRomNo9L-Medi"}}, "2.1 方法",
         "NIMBUSROMNO9L-REGU", kSerif | kBold},
        {"numbered heading in the body face", {{"Methods", "XYZABC+NimbusRomNo9L-Regu"}}, "2.1 方法",
         "NIMBUSROMNO9L-REGU", kSerif},
        {"footnote in a smaller size of the body face", {{"Code", "CMR8"}}, "1 代码见项目网站", "CMR", kSerif},
        {"the same footnote in another face", {{"Code", "CMSS8"}}, "1 代码见项目网站", "CMR", kBold},
        {"author line in the body face", {{"JohnSmith", "Times-Roman", 12}}, "约翰·史密斯", "TIMES-ROMAN",
         kSerif},
        // The body's face embedded a second time under a "~" number.
        {"author line in a copy of the body face", {{"JohnSmith", "ZOXFBN+Times-Roman", 12}}, "约翰·史密斯",
         font_face_key("JYRLLI+Times-Roman~18"), kSerif},
        {"a copy of another face is still another face", {{"JohnSmith", "Helvetica~1b", 12}}, "约翰·史密斯",
         font_face_key("Times-Roman~18"), kBold},
        {"author line in a heavier face", {{"JohnSmith", "Times-Semibold", 12}}, "约翰·史密斯", "TIMES-ROMAN",
         kSerif | kBold},
        {"half the letters in the body face: still a heading",
         {{"Meth", "Times-Roman"}, {"odsa", "NimbusRomNo9L-Medi"}}, "2.1 方法", "TIMES-ROMAN", kSerif | kBold},
        {"body text in the body face is never bold", {{"abc", "Times-Roman"}}, kBody, "TIMES-ROMAN", kSerif},
    };
    // Four letters in the body face and four in a medium cut are not a body-face majority, so the
    // heading case stays bold.
    for (const Case& c : cases) EXPECT_EQ(style_of(c.glyphs, c.final_text, {}, c.body_face), c.style) << c.name;
}

// A numbered list item over two lines, set in a face of its own, is body
// text even where the translation keeps only the digit of its number and so
// reads like a section heading ("1 Introduction"); a two-line heading whose
// number stands without a stop still reads as one.
TEST(TranslationStyle, NumberedListItemsAreNoHeadings) {
    // Only the source text differs between cases; it tells a list item ("1." or "2)") from a
    // heading ("7" or "2.1").
    struct Case {
        const char* name;
        std::string source;
        std::string final_text;
        FontNameStyle style;
    };
    const std::vector<Case> cases = {
        {"item closed by a stop", "1. the organization of patient flow within the department", "1患者流程的组织",
         0},
        {"item closed by a parenthesis", "2) the stakeholder views and expectations", "2利益相关者的看法", 0},
        {"heading number without a stop", "7 Generation confidence and generation quality", "7生成置信度",
         kBold},
        {"section number of two parts", "2.1 Processing PDFs and their sources", "2.1 处理PDF", kBold},
    };
    for (const Case& c : cases) {
        // Two sans runs on baselines 700 and 688 make the record two lines in a face that is not
        // the body's.
        const std::vector<StyleGlyph> glyphs = {{"abcd", "Helvetica", 10, 700}, {"efgh", "Helvetica", 10, 688}};
        EXPECT_EQ(style_of(glyphs, c.final_text, {}, "BODY-FACE", c.source), c.style) << c.name;
    }
}

// Letters are summed per face key. The key drops the subset prefix, the "~" number and a trailing
// design size, and it is upper-cased. In the first case the CMR faces total 3 + 2 = 5 letters
// against 4 for CMBX12, so CMR wins. With no letters the key is empty.
TEST(BodyFaceKey, FaceWithTheMostLetters) {
    struct Case {
        const char* name;
        std::vector<StyleGlyph> glyphs;
        std::string face;
    };
    const std::vector<Case> cases = {
        {"design sizes of one face add up", {{"abcd", "CMBX12"}, {"abc", "ABCDEF+CMR10"}, {"ab", "CMR8"}}, "CMR"},
        {"weights are faces of their own",
         {{"abc", "NimbusRomNo9L-Medi"}, {"ab", "NimbusRomNo9L-Regu"}, {"cd", "NimbusRomNo9L-Regu"}},
         "NIMBUSROMNO9L-REGU"},
        {"math letters and digits do not count", {{"xyzuvw", "CMMI10"}, {"123456", "Helvetica"}, {"a", "Times-Roman"}},
         "TIMES-ROMAN"},
        {"no letters", {{"123", "Times-Roman"}}, ""},
        {"copies of one face under '~' numbers add up",
         {{"abc", "Times-Roman~18"}, {"ab", "ABCDEF+Times-Roman"}, {"abcd", "Times-Bold~15"}}, "TIMES-ROMAN"},
    };
    for (const Case& c : cases) {
        Doc doc;
        // Every glyph shares one position, since only its font and text matter to the count.
        for (const StyleGlyph& g : c.glyphs) doc.add_glyph({.text = g.text, .x0 = 72, .x1 = 96, .baseline = 700, .font = g.font});
        EXPECT_EQ(body_face_key(doc.glyphs), c.face) << c.name;
    }
}

// A loader that remembers what it was asked (the styles ascending, as the
// calls come from several threads in no fixed order) and loads only some
// styles.
struct FakeLoader {
    // Styles for which the loader returns no font.
    std::vector<FontNameStyle> refused;
    // Kept ascending as styles arrive, so a test can compare it with a fixed vector whatever the
    // thread order.
    std::vector<FontNameStyle> asked;
    // Guards asked, because load_output_fonts may call the loader from several threads at once.
    std::mutex lock;

    CjkFontLoader loader() {
        return [this](FontNameStyle style, std::span<const std::uint32_t>) -> std::optional<font::SubsetFont> {
            {
                const std::lock_guard guard(lock);
                // Inserting at upper_bound keeps the vector sorted and keeps a style that is asked
                // twice.
                asked.insert(std::upper_bound(asked.begin(), asked.end(), style), style);
            }
            if (std::find(refused.begin(), refused.end(), style) != refused.end()) return std::nullopt;
            font::SubsetFont f;
            // The bytes name the style, so a test can tell which entry came from which style.
            f.font_bytes = "font " + std::to_string(style);
            return f;
        };
    }
};

// Three records: sans body, bold serif body, italic sans body.
struct StyledDoc {
    Doc doc;
    std::vector<AcceptedTranslation> accepted;

    StyledDoc() {
        // Records 0, 1 and 2 come out bold serif, sans and italic sans. They sit on baselines 700,
        // 680 and 660 because each is placed 20 below the previous one.
        for (const char* font : {"Times-Bold", "Helvetica", "Helvetica-Oblique"}) {
            const std::size_t r = doc.add("Some words here", kBody, 700 - 20.0f * doc.records.size(), 72, font);
            accepted.push_back({r, kBody});
        }
    }
    // first is the first free resource number; the fonts are numbered upward from it.
    OutputFonts load(FakeLoader& fake, GlyphReasons& keep, std::uint32_t first = 0) const {
        const geometry::GlyphIdIndex index(doc.glyphs);
        const OutputFontInputs inputs{accepted, doc.records, doc.glyphs, index, U"", first};
        return load_output_fonts(inputs, fake.loader(), keep);
    }
};

// Styles are ordered sans (0), bold serif, italic. So with first = 3, the sans font becomes ZVK3
// even though its record is the second one, and groups[0] holds accepted[1]. The loader writes the
// style's number into the bytes, which lets the test confirm that ZVK4 holds the bold serif font.
// Only the italic group gets a skew.
TEST(OutputFonts, OneFontPerStyleNumberedInStyleOrderFromTheFirstFreeNumber) {
    StyledDoc d;
    FakeLoader fake;
    GlyphReasons keep;
    const OutputFonts fonts = d.load(fake, keep, 3);
    EXPECT_EQ(fake.asked, (std::vector<FontNameStyle>{0, kSerif | kBold, kItalic}));
    ASSERT_EQ(fonts.entries.size(), 3u);
    EXPECT_EQ(fonts.entries[0].resource_name, "ZVK3");
    EXPECT_EQ(fonts.entries[1].resource_name, "ZVK4");
    EXPECT_EQ(fonts.entries[2].resource_name, "ZVK5");
    EXPECT_EQ(fonts.entries[1].font.font_bytes, "font 257");
    EXPECT_EQ(fonts.styles, (std::unordered_map<std::string, FontNameStyle>{
                                {"ZVK3", 0}, {"ZVK4", kSerif | kBold}, {"ZVK5", kItalic}}));
    ASSERT_EQ(fonts.groups.size(), 3u);
    EXPECT_EQ(fonts.groups[0].translations, std::vector<AcceptedTranslation>{d.accepted[1]});
    EXPECT_EQ(fonts.groups[1].translations, std::vector<AcceptedTranslation>{d.accepted[0]});
    EXPECT_EQ(fonts.groups[2].font_index, 2u);
    EXPECT_EQ(fonts.groups[2].skew, 0.25f);  // italic text is slanted
    EXPECT_EQ(fonts.groups[0].skew, 0.0f);
    EXPECT_TRUE(keep.empty());
    EXPECT_FALSE(fonts.none_found);
}

// The groups' fonts load at the same time (each waits here until all three
// are in the loader), and the first style's load ends last: the names and
// groups still follow the styles.
TEST(OutputFonts, GroupsLoadAtOnceAndKeepTheirStyleOrder) {
    StyledDoc d;
    std::mutex lock;
    std::condition_variable arrived;
    // in_loader counts the calls inside the loader right now; most_in_loader keeps the highest
    // count seen.
    int in_loader = 0;
    int most_in_loader = 0;
    const CjkFontLoader loader = [&](FontNameStyle style,
                                     std::span<const std::uint32_t>) -> std::optional<font::SubsetFont> {
        {
            std::unique_lock guard(lock);
            most_in_loader = std::max(most_in_loader, ++in_loader);
            arrived.notify_all();
            // Each call waits until all three are inside. If the loads ran one after another, each
            // would time out after 10 s and most_in_loader would stay 1.
            arrived.wait_for(guard, std::chrono::seconds(10), [&] { return in_loader == 3; });
        }
        // Delays the first style's load so that it finishes last; the names and groups must then
        // follow style order rather than completion order.
        if (style == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        font::SubsetFont f;
        f.font_bytes = "font " + std::to_string(style);
        return f;
    };
    const geometry::GlyphIdIndex index(d.doc.glyphs);
    const OutputFontInputs inputs{d.accepted, d.doc.records, d.doc.glyphs, index, U"", 0};
    GlyphReasons keep;
    const OutputFonts fonts = load_output_fonts(inputs, loader, keep);
    EXPECT_EQ(most_in_loader, 3);
    ASSERT_EQ(fonts.entries.size(), 3u);
    const std::vector<FontNameStyle> styles = {0, kSerif | kBold, kItalic};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fonts.entries[i].resource_name, "ZVK" + std::to_string(i));
        EXPECT_EQ(fonts.entries[i].font.font_bytes, "font " + std::to_string(styles[i]));
        EXPECT_EQ(fonts.groups[i].style, styles[i]);
        EXPECT_EQ(fonts.groups[i].font_index, i);
    }
    EXPECT_EQ(fonts.groups[0].translations, std::vector<AcceptedTranslation>{d.accepted[1]});
}

// A loader's failure for want of memory reaches the caller, not a group
// quietly left without its font.
TEST(OutputFonts, ALoaderOutOfMemoryReachesTheCaller) {
    StyledDoc d;
    const CjkFontLoader loader = [](FontNameStyle style,
                                    std::span<const std::uint32_t>) -> std::optional<font::SubsetFont> {
        // Only the italic load throws; the other two succeed, and the exception must still come
        // out of load_output_fonts.
        if (style == kItalic) throw std::bad_alloc();
        return font::SubsetFont{};
    };
    const geometry::GlyphIdIndex index(d.doc.glyphs);
    const OutputFontInputs inputs{d.accepted, d.doc.records, d.doc.glyphs, index, U"", 0};
    GlyphReasons keep;
    EXPECT_THROW(load_output_fonts(inputs, loader, keep), std::bad_alloc);
}

TEST(OutputFonts, AGroupWithoutFontKeepsItsGlyphsAndTheNextFontTakesTheNextNumber) {
    StyledDoc d;
    FakeLoader fake;
    // Refusing style 0 drops the sans group, which is record 1.
    fake.refused = {0};
    GlyphReasons keep;
    // An earlier reason is set on record 1's glyphs to show that "no-font" replaces it.
    for (const std::uint32_t id : d.doc.records[1].glyph_ids) keep[id] = "earlier";
    const OutputFonts fonts = d.load(fake, keep);
    ASSERT_EQ(fonts.entries.size(), 2u);
    // The remaining fonts take ZVK0 and ZVK1 with no gap where the sans font would have been.
    EXPECT_EQ(fonts.entries[0].resource_name, "ZVK0");
    EXPECT_EQ(fonts.styles.at("ZVK0"), kSerif | kBold);
    EXPECT_EQ(fonts.entries[1].resource_name, "ZVK1");
    for (const std::uint32_t id : d.doc.records[1].glyph_ids) EXPECT_EQ(keep.at(id), "no-font");
    // Record 0's glyphs belong to a loaded group, so no keep reason is added for them.
    for (const std::uint32_t id : d.doc.records[0].glyph_ids) EXPECT_FALSE(keep.contains(id));
    EXPECT_FALSE(fonts.none_found);
}

TEST(OutputFonts, NoFontAtAllIsSaid) {
    StyledDoc d;
    FakeLoader fake;
    // Every style the three records use is refused, so every group's glyphs are kept, which makes
    // keep as large as the glyph list.
    fake.refused = {0, kSerif | kBold, kItalic};
    GlyphReasons keep;
    const OutputFonts fonts = d.load(fake, keep);
    EXPECT_TRUE(fonts.entries.empty());
    EXPECT_TRUE(fonts.none_found);
    EXPECT_EQ(keep.size(), d.doc.glyphs.size());

    // Nothing to load is no failure.
    FakeLoader unused;
    const geometry::GlyphIdIndex index(d.doc.glyphs);
    // An empty accepted list means no group, so the loader is never called and none_found stays
    // false.
    const OutputFontInputs nothing{{}, d.doc.records, d.doc.glyphs, index, U"", 0};
    EXPECT_FALSE(load_output_fonts(nothing, unused.loader(), keep).none_found);
    EXPECT_TRUE(unused.asked.empty());
}

TEST(OutputFonts, RequiredCharactersCoverTextsSubstitutesSpaceSquareAndDigits) {
    Doc doc;
    // The record's source holds Latin letters and a multiplication sign, and its translation holds
    // two ideographs.
    const std::size_t r = doc.add("Ab\u00D7", "甲乙");
    const std::vector<AcceptedTranslation> group = {{r, "甲乙"}};
    // The third argument is an extra string whose characters must also be covered.
    const std::vector<std::uint32_t> chars = required_font_characters(group, doc.records, U"丙");
    const auto has = [&](char32_t c) { return std::binary_search(chars.begin(), chars.end(), std::uint32_t{c}); };
    // The set covers the translation, the source letters, the extra string, an ideographic space,
    // a square and the ten digits.
    for (const char32_t c : std::u32string(U"甲乙Ab\u00D7丙\u3000\u25A00123456789")) EXPECT_TRUE(has(c)) << std::uint32_t{c};
    // The substitute ASCII letter is required too, so that it can be drawn when the font lacks the
    // original sign.
    EXPECT_TRUE(has(U'x'));   // the substitute of ×
    EXPECT_FALSE(has(U'c'));
    // The list is sorted and has no duplicates, which is what makes the binary_search in has
    // valid.
    EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
    EXPECT_EQ(std::adjacent_find(chars.begin(), chars.end()), chars.end());
}

TEST(OutputFonts, SharedCharactersComeFromEveryTextDrawnAgain) {
    Doc doc;
    const std::uint32_t toc = doc.add_glyph({.text = "目"});
    // This glyph is kept with reason "toc", and its text still has to be shared.
    doc.glyphs[toc].disposition = GlyphDisposition::kept_original("toc");
    const std::uint32_t toc_redraw = doc.add_glyph({.text = "录"});
    const std::uint32_t op_redraw = doc.add_glyph({.text = "操"});
    const std::uint32_t unchanged = doc.add_glyph({.text = "同"});
    const std::uint32_t other = doc.add_glyph({.text = "外"});
    // A glyph kept "unchanged" contributes its text, while one kept "english-body" does not, as
    // the last check shows.
    GlyphReasons keep{{unchanged, "unchanged"}, {other, "english-body"}};
    WrappedTocEntries wrapped;
    // A wrapped table-of-contents entry's joined text is drawn again, so its characters are
    // shared.
    wrapped[0].joined_text = "连接";
    const geometry::GlyphIdIndex index(doc.glyphs);
    const std::u32string shared =
        shared_font_characters(wrapped, "•项", doc.glyphs, index, {toc_redraw}, {op_redraw}, keep);
    for (const char32_t c : std::u32string(U"连接•项目录操同")) {
        EXPECT_NE(shared.find(c), std::u32string::npos) << std::uint32_t{c};
    }
    EXPECT_EQ(shared.find(U'外'), std::u32string::npos);
}

// The driver with a machine that has no CJK font: every accepted glyph is
// kept "no-font", the diagnostics say that no font was found and how to get
// one, and so does save's coverage warning.
TEST(OutputFonts, BulletItemCharactersFollowEachBlockWithTheThreeMarks) {
    const auto item = [](std::string text, std::string number) {
        // A block item holds its text plus the text of its number, which may be empty.
        BlockItem it;
        it.text = std::move(text);
        it.run_text = std::move(number);
        return it;
    };
    SegmentBlock first;
    first.items = {item("\u5F15\u8A00", "3"), item("\u65B9\u6CD5", "")};
    SegmentBlock second;
    second.items = {item("\u7ED3\u679C", "12")};
    const std::vector<SegmentBlock> blocks = {first, second};
    // For each block the output is each item's text followed by its number, then the three marks;
    // an empty block list gives an empty string.
    EXPECT_EQ(bullet_item_characters(blocks),
              "\u5F15\u8A00" "3" "\u65B9\u6CD5" "\u25A0\u2022\u25AA" "\u7ED3\u679C" "12" "\u25A0\u2022\u25AA");
    EXPECT_EQ(bullet_item_characters({}), "");
}

TEST(RewriteFonts, NoCjkFontOnTheMachineIsSaidInTheCoverageWarning) {
    Doc doc;
    doc.add("The results are shown below", "结果如下所示。");
    ExtractedDocument extraction;
    extraction.glyphs = doc.glyphs;
    // The glyphs start out pending a rewrite, so load_rewrite_fonts must switch them to kept
    // "no-font" when no font loads.
    for (Glyph& g : extraction.glyphs) g.disposition = GlyphDisposition::translated_pending_rewrite("结果");
    TranslationOutcome outcome;
    outcome.translations = doc.records;
    FakeLoader fake;
    // The translated record turns out to need only the plain serif style, so a single load is
    // asked for and refused.
    fake.refused = {0, kSerif, kSerif | kBold};
    RewriteOptions options;
    options.load_font = fake.loader();
    auto state = begin_rewrite(extraction, outcome, options);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->accepted_translations.size(), 1u);
    const auto page = pdf::Document::from_bytes(test::single_page_pdf("/MediaBox [0 0 612 792]", ""), {});
    ASSERT_TRUE(page);
    const pdf::Document& empty_document = *page;
    load_rewrite_fonts(empty_document, extraction, outcome, options, *state);
    EXPECT_EQ(fake.asked, std::vector<FontNameStyle>{kSerif});
    EXPECT_TRUE(state->font_entries.empty());
    // Every glyph of the one record falls back to its original text.
    for (const Glyph& g : extraction.glyphs) EXPECT_EQ(state->keep_reasons.at(g.id), "no-font");
    ASSERT_EQ(extraction.diagnostics.size(), 1u);
    EXPECT_EQ(extraction.diagnostics[0].message, kNoCjkFontMessage);

    // The dispositions are set to kept "no-font" so that the coverage report sees glyphs kept for
    // that reason.
    for (Glyph& g : extraction.glyphs) g.disposition = GlyphDisposition::kept_original("no-font");
    const std::optional<std::string> warning = report_incomplete_coverage(extraction);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find("coverage incomplete"), std::string::npos);
    // The warning must name the font packages, the option and the environment variable that supply
    // a CJK font.
    for (const char* words : {"no CJK font was found", "fonts-noto-cjk", "fonts-wqy-microhei", "cjk_font",
                              "ZVK_CJK_FONT"}) {
        EXPECT_NE(warning->find(words), std::string::npos) << words;
    }

    // With a font for the style, nothing of the kind is said.
    ExtractedDocument fine;
    fine.glyphs = doc.glyphs;
    FakeLoader loads;
    options.load_font = loads.loader();
    auto loaded = begin_rewrite(fine, outcome, options);
    ASSERT_TRUE(loaded);
    load_rewrite_fonts(empty_document, fine, outcome, options, *loaded);
    ASSERT_EQ(loaded->font_entries.size(), 1u);
    EXPECT_EQ(loaded->font_entries[0].resource_name, "ZVK0");
    EXPECT_TRUE(fine.diagnostics.empty());
    // One untranslated glyph is enough to make coverage incomplete, but that warning must not
    // mention fonts.
    fine.glyphs[0].disposition = GlyphDisposition::kept_original("untranslated");
    const std::optional<std::string> plain = report_incomplete_coverage(fine);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->find("no CJK font"), std::string::npos);
}

}  // namespace
}  // namespace zvk::rewrite

namespace zvk::rewrite {
namespace {

// A character the group's face lacks is asked of the fallback face, once,
// unless a placeholder holds it or the face holds a substitute for it; the
// face given becomes the entry after the groups' and each group's font
// lists what it draws.
TEST(OutputFonts, CharactersTheFaceLacksAreAskedOfTheFallbackFace) {
    // The group's face lacks the fraction slash and the s with comma. Lacking characters are asked
    // of the fallback face in ascending code point order, in one request. A character inside the
    // bracket placeholder, or one whose substitute the face maps (the en dash and its hyphen), is
    // not asked for.
    struct Case {
        const char* name;
        std::string translation;
        std::vector<std::uint32_t> fallback_maps;  // what the fallback face gives
        std::vector<std::uint32_t> asked;          // empty: not asked
        // The characters the group's entry lists as drawn by the fallback: only those the fallback
        // face actually maps.
        std::set<std::uint32_t> drawn_by_fallback;
    };
    const std::vector<Case> cases = {
        {"fraction slash and s with comma", "\u6bcf 1\u20444 Timi\u0219oara", {0x2044, 0x0219}, {0x0219, 0x2044},
         {0x0219, 0x2044}},
        {"the fallback lacks one too", "\u6bcf 1\u20444 Timi\u0219oara", {0x2044}, {0x0219, 0x2044}, {0x2044}},
        {"inside a placeholder", "\u6bcf \u27E60\u2044\u27E7 \u6bcf", {0x2044}, {}, {}},
        {"a substitute is held", "\u6bcf \u2013 \u6bcf", {0x2013}, {}, {}},
        {"nothing lacking", "\u6bcf \u6bcf", {0x2044}, {}, {}},
    };
    for (const Case& c : cases) {
        Doc doc;
        const std::size_t r = doc.add("Some words here", c.translation, 700, 72, "Times-Roman");
        const std::vector<AcceptedTranslation> accepted = {{r, c.translation}};
        const geometry::GlyphIdIndex index(doc.glyphs);
        const OutputFontInputs inputs{accepted, doc.records, doc.glyphs, index, U"", 0};
        // The group's face maps the ideograph, ASCII and the hyphen.
        const CjkFontLoader loader = [](FontNameStyle, std::span<const std::uint32_t>) {
            font::SubsetFont f;
            f.font_bytes = "group face";
            // Printable ASCII gets 500 wide glyphs and the ideograph a 1000 wide one; any other
            // character is lacking.
            for (std::uint32_t ch = 0x20; ch < 0x7F; ++ch) f.glyphs[ch] = {static_cast<std::uint16_t>(ch), 500};
            f.glyphs[0x6BCF] = {200, 1000};
            return std::optional<font::SubsetFont>(f);
        };
        std::vector<std::uint32_t> asked;
        const FallbackFontLoader fallback = [&](std::span<const std::uint32_t> chars) {
            // Keeps only the last request, so the expected list also shows that all lacking
            // characters came in one call.
            asked.assign(chars.begin(), chars.end());
            font::SubsetFont f;
            f.font_bytes = "fallback face";
            // The fallback face maps only the characters listed for the case.
            for (const std::uint32_t ch : c.fallback_maps) f.glyphs[ch] = {1, 300};
            return std::optional<font::SubsetFont>(f);
        };
        GlyphReasons keep;
        const OutputFonts fonts = load_output_fonts(inputs, loader, keep, fallback);
        EXPECT_EQ(asked, c.asked) << c.name;
        ASSERT_FALSE(fonts.entries.empty()) << c.name;
        EXPECT_EQ(fonts.entries.front().font.fallback_chars, c.drawn_by_fallback) << c.name;
        // With nothing asked for, no fallback entry is added and the fallback resource name stays
        // empty.
        if (c.asked.empty()) {
            EXPECT_EQ(fonts.entries.size(), 1u) << c.name;
            EXPECT_EQ(fonts.fallback_resource, "") << c.name;
        } else {
            ASSERT_EQ(fonts.entries.size(), 2u) << c.name;
            // The fallback face takes the number after the single group's ZVK0.
            EXPECT_EQ(fonts.fallback_resource, "ZVK1") << c.name;
            EXPECT_EQ(fonts.entries[1].resource_name, "ZVK1") << c.name;
            EXPECT_EQ(fonts.entries[1].font.font_bytes, "fallback face") << c.name;
        }
    }
}

}  // namespace
}  // namespace zvk::rewrite
