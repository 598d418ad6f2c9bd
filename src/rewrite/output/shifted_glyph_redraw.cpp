#include "rewrite/output/shifted_glyph_redraw.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include "base/pdf_syntax.h"
#include "base/utf8.h"
#include "pdf/edit.h"
#include "rewrite/output/page_contents.h"
#include "rewrite/output/text_run_content.h"
#include "segment/glyph_order.h"

namespace zvk::rewrite {

namespace {

// Glyphs of a structure record within this of the group's first glyph
// vertically share its group.
constexpr float kGroupBand = 0.8f;
// How close a glyph's origin must be to where the one before it ends, and to
// its baseline, to ride in the same string: well under what a reader or a
// text extractor would notice.
constexpr float kJoinTolerance = 0.01f;
// Names of fonts the redraw adds to a page; the letter after "ZVK" keeps
// them apart from the output fonts, which are "ZVK" and digits only.
constexpr std::string_view kAddedFontPrefix = "ZVKKept";
// A glyph matrix flatter than this gives no size of its own (the extractor's
// own bound): its font size stands.
constexpr float kMinDrawnSize = 0.01f;

// One glyph's part of a literal: its code bytes, or its Unicode text where
// the string is written from text.
void append_glyph_literal(std::string& out, const Glyph& glyph, bool codes) {
    if (codes) {
        for (const char c : glyph.char_code) append_pdf_literal_byte(out, static_cast<unsigned char>(c));
        return;
    }
    for (const Utf8Step step : Utf8Range(glyph.unicode)) {
        if (step.scalar < 256) append_pdf_literal_byte(out, static_cast<unsigned char>(step.scalar));
    }
}

bool all_have_codes(std::span<const Glyph* const> glyphs) {
    for (const Glyph* g : glyphs) {
        if (g->char_code.empty()) return false;
    }
    return true;
}

// A drawing of the glyph upright at its font size has the width of its
// source drawing: no horizontal scaling, skew or rotation in its matrix.
bool draws_upright_at_size(const Glyph& g) {
    const float size = g.font_size;
    if (!std::isfinite(size) || size <= 0.0f) return false;
    return std::fabs(g.matrix[0] - size) <= size * 1e-4f && g.matrix[1] == 0.0f && g.matrix[2] == 0.0f &&
           std::fabs(g.matrix[3] - size) <= size * 1e-4f;
}

// The size the glyph's source drawing set its font at: the upright column
// of its matrix, which is its font size except where a Type3 font's matrix
// makes the em another size than one unit of text space (a dvips bitmap
// font set at 0.24 draws ten-point letters).
float drawn_font_size(const Glyph& g) {
    const float drawn = std::sqrt(g.matrix[2] * g.matrix[2] + g.matrix[3] * g.matrix[3]);
    return drawn > kMinDrawnSize && std::isfinite(drawn) ? drawn : g.font_size;
}

// The glyph's matrix turns y over and nothing else.
bool turned_over(const Glyph& g) {
    return g.matrix[0] > 0.0f && g.matrix[1] == 0.0f && g.matrix[2] == 0.0f && g.matrix[3] < 0.0f;
}

// Where the glyph's own drawing ends: its box's right edge, which leaves out
// character and word spacing and TJ kerning that moved the next glyph on.
bool continues_after(const Glyph& previous, const Glyph& next) {
    if (!draws_upright_at_size(previous) || !draws_upright_at_size(next)) return false;
    if (previous.font_resource != next.font_resource || previous.font_object != next.font_object) return false;
    if (previous.fill_color != next.fill_color || previous.font_size != next.font_size) return false;
    return std::fabs(next.matrix[5] - previous.matrix[5]) <= kJoinTolerance &&
           std::fabs(next.matrix[4] - previous.bbox[2]) <= kJoinTolerance;
}

// The page's merged /Font dictionary, read once per page.
class PageFonts {
public:
    PageFonts(const pdf::Document& doc, pdf::ObjectId page_id) {
        const pdf::Object resources = resolve_page_resources(doc, page_id);
        pdf::Object fonts = resources.get("Font");
        if (fonts.is_reference()) fonts = fonts.follow();
        if (!fonts.is_dictionary()) return;
        for (const std::string& name : fonts.dict_keys()) {
            const pdf::Object value = fonts.get(name);
            names_[name] = value.object_id();
        }
    }

    // The name under which the page draws `font`: the glyph's own name when
    // the page means that font by it, else a name added for it (once).
    std::optional<std::string> name_for(const std::string& own_name, const std::optional<pdf::ObjectId>& font,
                                        std::vector<AddedPageFont>& added) {
        if (!font) return std::nullopt;
        const auto own = names_.find(own_name);
        if (own != names_.end() && own->second == font) return own_name;
        for (const AddedPageFont& a : added) {
            if (a.font == *font) return a.name;
        }
        std::string name;
        for (std::size_t n = added.size();; ++n) {
            name = std::string(kAddedFontPrefix) + std::to_string(n);
            if (!names_.contains(name)) break;
        }
        names_[name] = *font;
        added.push_back(AddedPageFont{name, *font});
        return name;
    }

private:
    std::unordered_map<std::string, std::optional<pdf::ObjectId>> names_;
};

struct PagePlanner {
    const pdf::Document& doc;
    std::span<const Glyph> glyphs;
    const geometry::GlyphIdIndex& glyph_index;
    std::unordered_map<std::uint32_t, pdf::ObjectId> page_ids;
    std::map<std::uint32_t, ShiftedPageRedraw>& out;
    GlyphIdSet& planned;
    std::unordered_map<std::uint32_t, PageFonts> fonts;

    const Glyph* glyph(std::uint32_t id) const {
        const auto position = glyph_index.position(id);
        if (!position || *position >= glyphs.size()) return nullptr;
        return &glyphs[*position];
    }

    PageFonts* page_fonts(std::uint32_t page) {
        const auto found = fonts.find(page);
        if (found != fonts.end()) return &found->second;
        const auto id = page_ids.find(page);
        if (id == page_ids.end()) return nullptr;
        return &fonts.emplace(page, PageFonts(doc, id->second)).first->second;
    }

    // Plans a string of glyphs (one font, one colour) drawn from the first
    // one's place: each glyph as its own draw, later ones joined to the one
    // before when they continue it exactly. `literal_of` gives each glyph's
    // part of the string.
    template <typename LiteralOf>
    void plan_string(std::uint32_t page, std::span<const Glyph* const> run, float dx, float dy,
                     LiteralOf literal_of) {
        PageFonts* names = page_fonts(page);
        if (names == nullptr) return;
        ShiftedPageRedraw& page_plan = out[page];
        const Glyph* previous = nullptr;
        for (const Glyph* g : run) {
            std::string literal = literal_of(*g);
            const float x = g->matrix[4] + dx;
            const float y = g->matrix[5] + dy;
            // A glyph drawn once already, or whose place or size cannot be
            // written, keeps its source drawing. So does one the source
            // shows nothing of (hidden, or clipped away): the copy stands
            // outside the source's clip and would show what no reader saw.
            if (literal.empty() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(g->font_size) ||
                planned.contains(g->id) || g->invisible || g->clipped) {
                previous = nullptr;
                continue;
            }
            const std::optional<std::string> name = names->name_for(g->font_resource, g->font_object,
                                                                    page_plan.added_fonts);
            if (!name) {
                previous = nullptr;
                continue;
            }
            ShiftedGlyphDraw draw;
            draw.glyph_id = g->id;
            draw.font_resource = *name;
            draw.font_size = drawn_font_size(*g);
            draw.mirrored = turned_over(*g);
            draw.fill_color = g->fill_color;
            draw.x = x;
            draw.y = y;
            draw.literal = std::move(literal);
            draw.joins_previous = previous != nullptr && continues_after(*previous, *g);
            page_plan.draws.push_back(std::move(draw));
            planned.insert(g->id);
            previous = g;
        }
    }
};

}  // namespace

std::string glyph_codes_literal(std::span<const Glyph* const> glyphs) {
    std::string out;
    const bool codes = all_have_codes(glyphs);
    for (const Glyph* g : glyphs) append_glyph_literal(out, *g, codes);
    return out;
}

void plan_shifted_glyph_redraw(const pdf::Document& doc, std::span<const GlyphShift> shifts, ShiftRedrawKind kind,
                               std::span<const Glyph> glyphs, std::span<const PageInfo> pages,
                               const geometry::GlyphIdIndex& glyph_index, GlyphIdSet& replaced_glyph_ids,
                               GlyphReasons& keep_reasons, ShiftedGlyphRedraw& plan) {
    if (shifts.empty()) return;
    auto& out = kind == ShiftRedrawKind::Grouped ? plan.structure_pages : plan.placement_pages;
    PagePlanner planner{doc, glyphs, glyph_index, {}, out, plan.planned_ids, {}};
    for (const PageInfo& p : pages) planner.page_ids.try_emplace(p.index, p.object_id);

    // Records bucketed by page, pages ascending: the stream objects come out
    // numbered alike on every run.
    std::map<std::uint32_t, std::vector<const GlyphShift*>> by_page;
    for (const GlyphShift& s : shifts) by_page[s.page_index].push_back(&s);

    for (const auto& [page, records] : by_page) {
        const std::size_t first_new = out.contains(page) ? out[page].draws.size() : 0;
        for (const GlyphShift* s : records) {
            if (kind == ShiftRedrawKind::OneByOne) {
                for (const std::uint32_t id : s->glyph_ids) {
                    const Glyph* g = planner.glyph(id);
                    if (g == nullptr || g->font_resource.empty() || g->char_code.empty()) continue;
                    const Glyph* one[] = {g};
                    planner.plan_string(page, one, s->dx, s->dy, [](const Glyph& glyph) {
                        std::string literal;
                        append_glyph_literal(literal, glyph, true);
                        return literal;
                    });
                }
                continue;
            }
            std::vector<const Glyph*> sorted;
            for (const std::uint32_t id : s->glyph_ids) {
                if (const Glyph* g = planner.glyph(id)) sorted.push_back(g);
            }
            order_glyphs_by_position(sorted);
            for (std::size_t start = 0; start < sorted.size();) {
                const Glyph& first = *sorted[start];
                std::size_t end = start + 1;
                while (end < sorted.size() && sorted[end]->font_resource == first.font_resource &&
                       std::fabs(sorted[end]->matrix[5] - first.matrix[5]) < kGroupBand) {
                    ++end;
                }
                const std::span<const Glyph* const> group(sorted.data() + start, end - start);
                start = end;
                if (first.font_resource.empty() || glyph_codes_literal(group).empty()) continue;
                // The group's mode (codes, or Unicode text when a glyph lacks
                // codes) holds for each of its glyphs.
                const bool codes = all_have_codes(group);
                planner.plan_string(page, group, s->dx, s->dy, [codes](const Glyph& glyph) {
                    std::string literal;
                    append_glyph_literal(literal, glyph, codes);
                    return literal;
                });
            }
        }
        const auto found = out.find(page);
        if (found == out.end()) continue;
        for (std::size_t i = first_new; i < found->second.draws.size(); ++i) {
            const std::uint32_t id = found->second.draws[i].glyph_id;
            replaced_glyph_ids.insert(id);
            const auto reason = keep_reasons.find(id);
            if (reason != keep_reasons.end()) {
                plan.taken_reasons.try_emplace(id, std::move(reason->second));
                keep_reasons.erase(reason);
            }
        }
    }
}

std::string shifted_redraw_text(std::span<const ShiftedGlyphDraw> draws, std::span<const char> drawn) {
    std::string text;
    bool open = false;  // a string is being written
    bool any = false;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const ShiftedGlyphDraw& d = draws[i];
        if (i >= drawn.size() || !drawn[i]) {
            if (open) text += ") Tj\n";
            open = false;
            continue;
        }
        if (open && d.joins_previous) {
            text += d.literal;
            continue;
        }
        if (open) text += ") Tj\n";
        if (!any) text = "BT\n0 Tc 0 Tw 100 Tz 0 TL\n";
        any = true;
        text += pdf_name_token(d.font_resource) + " " + format_number(d.font_size) + " Tf " + fill_color_operator(d.fill_color) +
                (d.mirrored ? " 1 0 0 -1 " : " 1 0 0 1 ") + format_number(d.x) + " " + format_number(d.y) +
                " Tm (" + d.literal;
        open = true;
    }
    if (open) text += ") Tj\n";
    if (any) text += "ET\n";
    return text;
}

namespace {

Result<void> attach_pass(pdf::Document& doc, const std::unordered_map<std::uint32_t, pdf::ObjectId>& page_ids,
                         const std::map<std::uint32_t, ShiftedPageRedraw>& pass, const GlyphIdSet& blanked,
                         GlyphIdSet& written) {
    for (const auto& [page, redraw] : pass) {
        std::vector<char> drawn(redraw.draws.size(), 0);
        for (std::size_t i = 0; i < redraw.draws.size(); ++i) {
            drawn[i] = blanked.contains(redraw.draws[i].glyph_id);
        }
        std::string text = shifted_redraw_text(redraw.draws, drawn);
        if (text.empty()) continue;
        const auto id = page_ids.find(page);
        if (id == page_ids.end()) continue;
        const pdf::ObjectId page_id = id->second;

        pdf::Object page_object = doc.object(page_id);
        if (page_object.is_null()) return fail(CoreError::pdf(pdf::object_not_found_text(page_id)));
        if (!page_object.is_dictionary()) {
            return fail(CoreError::pdf(pdf::wrong_type_text("Dictionary", page_object.kind())));
        }
        // Only the fonts a drawn glyph names join the page.
        std::vector<const AddedPageFont*> used;
        for (const AddedPageFont& added : redraw.added_fonts) {
            for (std::size_t i = 0; i < redraw.draws.size(); ++i) {
                if (drawn[i] && redraw.draws[i].font_resource == added.name) {
                    used.push_back(&added);
                    break;
                }
            }
        }
        if (!used.empty()) {
            pdf::Object resources = resolve_page_resources(doc, page_id);
            pdf::Object old_fonts = resources.get("Font");
            if (old_fonts.is_reference()) old_fonts = old_fonts.follow();
            pdf::Object fonts = old_fonts.is_dictionary() ? pdf::copy_container(old_fonts) : pdf::make_dictionary();
            for (const AddedPageFont* added : used) {
                if (auto set = pdf::set_entry(fonts, added->name, doc.object(added->font)); !set) {
                    return fail(set.error());
                }
            }
            if (auto set = pdf::set_entry(resources, "Font", fonts); !set) return fail(set.error());
            if (auto set = pdf::set_entry(page_object, "Resources", resources); !set) return fail(set.error());
        }
        auto stream = pdf::add_stream(doc, std::move(text), pdf::Object());
        if (!stream) return fail(stream.error());
        if (auto replaced = replace_page_contents(doc, page_id, *stream); !replaced) return fail(replaced.error());
        for (std::size_t i = 0; i < redraw.draws.size(); ++i) {
            if (drawn[i]) written.insert(redraw.draws[i].glyph_id);
        }
    }
    return {};
}

}  // namespace

Result<void> attach_shifted_glyph_redraw(pdf::Document& doc, std::span<const PageInfo> pages,
                                         const ShiftedGlyphRedraw& plan, const GlyphIdSet& blanked_glyph_ids,
                                         GlyphReasons& keep_reasons, GlyphIdSet* drawn_ids) {
    std::unordered_map<std::uint32_t, pdf::ObjectId> page_ids;
    for (const PageInfo& p : pages) page_ids.try_emplace(p.index, p.object_id);
    GlyphIdSet written;
    if (!doc.page_ids().empty()) {
        if (auto done = attach_pass(doc, page_ids, plan.structure_pages, blanked_glyph_ids, written); !done) {
            return done;
        }
        if (auto done = attach_pass(doc, page_ids, plan.placement_pages, blanked_glyph_ids, written); !done) {
            return done;
        }
    }
    // A glyph whose operation stayed keeps its drawing there, and with it
    // the word that kept it.
    for (const auto& [id, reason] : plan.taken_reasons) {
        if (!written.contains(id) && !blanked_glyph_ids.contains(id)) keep_reasons[id] = reason;
    }
    if (drawn_ids != nullptr) *drawn_ids = std::move(written);
    return {};
}

}  // namespace zvk::rewrite
