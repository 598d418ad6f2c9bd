#include "rewrite/output/formula_strokes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "pdf/edit.h"
#include "rewrite/output/text_run_content.h"
#include "rewrite/placement/formula_rules.h"
#include "segment/glyph_order.h"
#include "segment/rule_underscores.h"

namespace zvk::rewrite {

namespace {

// How far above or below a glyph of the formula a rule may lie and still be
// drawn for it: the fraction bar is about a size from the denominator's
// baseline.
constexpr float kHeldReach = 1.2f;

// The glyphs of a shift on its page, parted into those drawn anew at the new
// place and those whose drawing stays (a piece of a math extension font the
// redraw cannot carry, say).
struct ShiftGlyphs {
    std::vector<const Glyph*> drawn;
    std::vector<const Glyph*> staying;
};

ShiftGlyphs part_shift_glyphs(const GlyphShift& shift, std::span<const Glyph> glyphs,
                              const geometry::GlyphIdIndex& glyph_index, const GlyphIdSet& drawn_anew) {
    ShiftGlyphs out;
    for (const std::uint32_t id : shift.glyph_ids) {
        const std::optional<std::size_t> pos = glyph_index.position(id);
        if (!pos || *pos >= glyphs.size()) continue;
        const Glyph& g = glyphs[*pos];
        if (g.page_index != shift.page_index) continue;
        (drawn_anew.contains(id) ? out.drawn : out.staying).push_back(&g);
    }
    return out;
}

// A glyph of the formula that stays where it is, under or over the rule:
// the rule is drawn for it as much as for those that go, and stays too.
bool held_by_staying_glyph(const Region& rule, std::span<const Glyph* const> staying) {
    return std::any_of(staying.begin(), staying.end(), [&](const Glyph* g) {
        const float left = std::fmin(g->matrix[4], std::fmin(g->bbox[0], g->bbox[2]));
        const float right = std::fmax(g->matrix[4], std::fmax(g->bbox[0], g->bbox[2]));
        const float reach = kHeldReach * std::fmax(g->font_size, 1.0f);
        return right > rule.bbox[0] && left < rule.bbox[2] && std::fabs(g->matrix[5] - rule.bbox[1]) <= reach;
    });
}

// The last operator of the bytes.
std::string_view last_operator(std::string_view bytes) {
    const std::string_view t = trim_white_space(bytes);
    const std::size_t cut = t.find_last_of(" \t\r\n\f");
    return cut == std::string_view::npos ? t : t.substr(cut + 1);
}

// Whether the bytes end in an operator that paints a path, or in the Do of
// an image drawn as a bar, or are an inline image drawn as one (operands
// left pending before its BI belong to the operator after it: such bytes
// are left alone).
bool ends_in_painting(std::string_view bytes) {
    const std::string_view last = last_operator(bytes);
    if (last == "EI") return trim_white_space(bytes).starts_with("BI");
    for (const std::string_view op : {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "Do", "EI"}) {
        if (last == op) return true;
    }
    return false;
}

// The move (dx, dy) of page space in the space of a path drawn under `ctm`.
std::optional<std::pair<float, float>> move_in_user_space(const Matrix& ctm, float dx, float dy) {
    const double a = ctm[0], b = ctm[1], c = ctm[2], d = ctm[3];
    const double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
    const double tx = (dx * d - dy * c) / det;
    const double ty = (dy * a - dx * b) / det;
    if (!std::isfinite(tx) || !std::isfinite(ty) || std::fabs(tx) > 1e7 || std::fabs(ty) > 1e7) return std::nullopt;
    return std::pair{static_cast<float>(tx), static_cast<float>(ty)};
}

void add_growth(std::vector<GrownRange>& ranges, GrownRange range) {
    const auto at = std::lower_bound(ranges.begin(), ranges.end(), range,
                                     [](const GrownRange& a, const GrownRange& b) { return a.start < b.start; });
    ranges.insert(at, range);
}

// The bytes with their painting operator turned into "n": the path is built
// as before, so whatever the stream does after it is unchanged, but nothing
// is drawn. An image's Do changes no state: it goes with its operand; an
// inline image goes whole.
std::string unpainted(std::string_view bytes) {
    if (last_operator(bytes) == "Do" || last_operator(bytes) == "EI") return " ";
    const std::string_view t = trim_white_space(bytes);
    const std::size_t cut = t.find_last_of(" \t\r\n\f");
    const std::size_t head = cut == std::string_view::npos ? 0 : cut + 1;
    return std::string(t.substr(0, head)) + "n";
}

// A radical's overline is a hairline: a rule, not a box.
constexpr float kBarThinness = 0.15f;
// The bar starts where the sign's ink ends; their ends may miss each other
// by a little.
constexpr float kBarJoin = 0.15f;

bool is_radical_sign(const Glyph& g) { return g.unicode.find("\u221A") != std::string::npos; }

// Whether `rule` is the overline of the radical whose sign is `sign`: it
// starts where the sign ends, at the height of the sign's top.
bool continues_sign(const Region& rule, const Glyph& sign) {
    const float size = std::fmax(sign.font_size, 1.0f);
    const float right = std::fmax(sign.matrix[4], std::fmax(sign.bbox[0], sign.bbox[2]));
    const float top = std::fmax(sign.bbox[1], sign.bbox[3]);
    const float bottom = std::fmin(sign.bbox[1], sign.bbox[3]);
    const float y = (rule.bbox[1] + rule.bbox[3]) / 2;
    return std::fabs(rule.bbox[0] - right) <= kBarJoin * size && y >= bottom && y <= top + kBarJoin * size &&
           rule.bbox[3] - rule.bbox[1] <= kBarThinness * size && rule.bbox[2] - rule.bbox[0] > 0.0f;
}

}  // namespace

std::map<pdf::ObjectId, bool> shared_streams(std::span<const Region> regions) {
    std::map<pdf::ObjectId, std::uint32_t> page_of_stream;
    std::map<pdf::ObjectId, bool> shared;
    for (const Region& r : regions) {
        if (!r.place) continue;
        const auto [it, fresh] = page_of_stream.try_emplace(r.place->stream, r.page_index);
        if (!fresh && it->second != r.page_index) shared[r.place->stream] = true;
    }
    return shared;
}

GlyphFates glyph_fates(std::span<const Glyph> glyphs, const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew,
                       bool (*usable)(const Glyph&)) {
    GlyphFates fates;
    for (const Glyph& g : glyphs) {
        if (!usable(g)) continue;
        if (!blanked.contains(g.id)) {
            fates.staying[g.page_index].push_back(&g);
        } else if (!drawn_anew.contains(g.id)) {
            fates.gone[g.page_index].push_back(&g);
        }
    }
    return fates;
}

std::vector<StrokeShift> find_formula_strokes(std::span<const GlyphShift> shifts, std::span<const Glyph> glyphs,
                                              const geometry::GlyphIdIndex& glyph_index,
                                              std::span<const Region> regions, const GlyphIdSet& drawn_anew) {
    std::vector<StrokeShift> found;
    if (shifts.empty() || regions.empty()) return found;
    const std::map<pdf::ObjectId, bool> shared = shared_streams(regions);
    std::map<std::uint32_t, std::vector<std::size_t>> by_page;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].place && draws_as_path(regions[i]) && !shared.contains(regions[i].place->stream)) {
            by_page[regions[i].page_index].push_back(i);
        }
    }
    std::vector<bool> taken(regions.size(), false);
    for (const GlyphShift& shift : shifts) {
        if (!std::isfinite(shift.dx) || !std::isfinite(shift.dy)) continue;
        const auto page = by_page.find(shift.page_index);
        if (page == by_page.end()) continue;
        const ShiftGlyphs members = part_shift_glyphs(shift, glyphs, glyph_index, drawn_anew);
        if (members.drawn.empty()) continue;
        for (const std::size_t i : page->second) {
            if (taken[i] || !is_formula_rule(regions[i], members.drawn) ||
                held_by_staying_glyph(regions[i], members.staying)) {
                continue;
            }
            taken[i] = true;
            found.push_back({i, shift.dx, shift.dy});
        }
    }
    return found;
}

std::vector<StrokeShift> find_orphaned_radical_bars(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                    const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew) {
    std::vector<StrokeShift> found;
    if (blanked.empty() || regions.empty()) return found;
    const std::map<pdf::ObjectId, bool> shared = shared_streams(regions);
    std::map<std::uint32_t, std::vector<const Glyph*>> signs;
    std::map<std::uint32_t, std::vector<const Glyph*>> staying;
    for (const Glyph& g : glyphs) {
        if (!blanked.contains(g.id)) {
            staying[g.page_index].push_back(&g);
        } else if (!drawn_anew.contains(g.id) && is_radical_sign(g)) {
            signs[g.page_index].push_back(&g);
        }
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region& r = regions[i];
        if (!r.place || !draws_as_path(r) || shared.contains(r.place->stream)) continue;
        const auto page = signs.find(r.page_index);
        if (page == signs.end()) continue;
        if (std::none_of(page->second.begin(), page->second.end(),
                         [&](const Glyph* sign) { return continues_sign(r, *sign); })) {
            continue;
        }
        // A radicand that stays keeps its bar over it.
        const auto kept = staying.find(r.page_index);
        if (kept != staying.end() && held_by_staying_glyph(r, kept->second)) continue;
        found.push_back({i, 0.0f, 0.0f, true});
    }
    return found;
}

std::vector<StrokeShift> find_blanked_underscores(std::span<const Glyph> glyphs, std::span<const Region> regions,
                                                  const GlyphIdSet& blanked, const GlyphIdSet& drawn_anew) {
    std::vector<StrokeShift> found;
    if (blanked.empty() || regions.empty()) return found;
    const std::map<pdf::ObjectId, bool> shared = shared_streams(regions);
    auto [gone, staying] = glyph_fates(glyphs, blanked, drawn_anew, [](const Glyph& g) {
        return g.font_size > 0.0f && std::isfinite(g.matrix[5]);
    });
    std::map<std::uint32_t, std::vector<std::size_t>> paths_by_page;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (draws_as_path(regions[i])) paths_by_page[regions[i].page_index].push_back(i);
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region& r = regions[i];
        if (!r.place || !draws_as_path(r) || shared.contains(r.place->stream)) continue;
        const auto page = gone.find(r.page_index);
        if (page == gone.end()) continue;
        const auto before = std::find_if(page->second.begin(), page->second.end(),
                                         [&](const Glyph* g) { return underscore_rule_after(r.bbox, *g); });
        if (before == page->second.end()) continue;
        if (std::none_of(page->second.begin(), page->second.end(),
                         [&](const Glyph* g) { return underscore_rule_before(r.bbox, **before, *g); })) {
            continue;
        }
        const std::vector<std::size_t>& same_page = paths_by_page[r.page_index];
        if (std::any_of(same_page.begin(), same_page.end(),
                        [&](std::size_t j) { return j != i && continues_rule(regions[j].bbox, r.bbox); })) {
            continue;
        }
        const auto kept = staying.find(r.page_index);
        if (kept != staying.end() && std::any_of(kept->second.begin(), kept->second.end(), [&](const Glyph* g) {
                return stands_over_rule(*g, r.bbox, **before);
            })) {
            continue;
        }
        found.push_back({i, 0.0f, 0.0f, true});
    }
    return found;
}

void shift_formula_strokes(pdf::Document& doc, std::span<const Region> regions,
                           std::span<const StrokeShift> strokes, GrownRanges& grown) {
    std::map<pdf::ObjectId, std::vector<const StrokeShift*>> by_stream;
    for (const StrokeShift& s : strokes) {
        if (s.region < regions.size() && regions[s.region].place) by_stream[regions[s.region].place->stream].push_back(&s);
    }
    for (const auto& [id, stream_strokes] : by_stream) {
        try {
            pdf::Object object = doc.object(id);
            if (!object.is_stream()) continue;
            std::optional<std::string> content = stream_content(doc, object);
            if (!content) continue;
            std::vector<GrownRange>& growth = grown[id];
            struct Edit {
                std::uint64_t start;  // in the content as it stands now
                std::uint64_t end;
                std::string text;
                GrownRange range;  // in the stream as extracted
            };
            std::vector<Edit> edits;
            for (const StrokeShift* s : stream_strokes) {
                const PathPlace& place = *regions[s->region].place;
                const std::uint64_t start = offset_after_growth(growth, place.byte_start);
                const std::uint64_t end = offset_after_growth(growth, place.byte_end);
                if (!(start < end && end <= content->size())) continue;
                const std::string_view bytes = std::string_view(*content).substr(start, end - start);
                if (!ends_in_painting(bytes)) continue;
                std::string text;
                if (s->erase) {
                    text = unpainted(bytes);
                } else {
                    const std::optional<std::pair<float, float>> move = move_in_user_space(place.ctm, s->dx, s->dy);
                    if (!move) continue;
                    text = "q 1 0 0 1 " + format_number(move->first) + " " + format_number(move->second) + " cm\n" +
                           std::string(bytes) + "\nQ";
                }
                const std::uint64_t length = text.size();
                edits.push_back({start, end, std::move(text), {place.byte_start, place.byte_end, length}});
            }
            if (edits.empty()) continue;
            std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
            // Two regions of one path cannot be, but a stream edited twice over
            // the same bytes would be garbled: overlapping edits are dropped.
            std::string out = *content;
            std::uint64_t floor = out.size();
            std::vector<GrownRange> added;
            for (const Edit& e : edits) {
                if (e.end > floor) continue;
                out.replace(e.start, e.end - e.start, e.text);
                floor = e.start;
                added.push_back(e.range);
            }
            if (!pdf::replace_stream_data(object, std::move(out))) continue;
            for (const GrownRange& range : added) add_growth(growth, range);
        } catch (const std::bad_alloc&) {
            // The rules keep their place: the formula is drawn without them
            // rather than the page not at all.
        }
    }
}

}  // namespace zvk::rewrite
