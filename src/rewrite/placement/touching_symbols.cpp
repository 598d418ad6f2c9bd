/*
 * Finds glyphs without text that are not yet settled and ties each one to the group of glyphs it
 * touches most closely. collect_unmapped_symbols gathers these candidates from the pages a segment
 * reaches, leaving out the segment's own glyphs. find_touching_symbols is the shared matcher: it
 * gives each symbol to at most one group. find_formula_companions turns formula group ids into
 * glyphs before matching. carry_touching_symbols builds one group per shift and page, then appends
 * the matched symbols' ids to the owning shifts in place.
 */
#include "rewrite/placement/touching_symbols.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/keep_reasons.h"
#include "geometry/glyph_classes.h"
#include "geometry/textless_signs.h"

namespace zvk::rewrite {

bool is_unmapped_symbol(const Glyph& g) { return geometry::is_textless_sign(g) && !g.disposition.is_final(); }

std::vector<const Glyph*> collect_unmapped_symbols(PageContext& context,
                                                   std::span<const Glyph* const> segment_glyphs) {
    std::vector<const Glyph*> symbols;
    std::unordered_set<std::uint32_t> own;
    // Pages are kept in the order the segment first reaches them, and that order sets the order of
    // the result.
    std::vector<std::uint32_t> pages;
    for (const Glyph* g : segment_glyphs) {
        own.insert(g->id);
        if (std::find(pages.begin(), pages.end(), g->page_index) == pages.end()) pages.push_back(g->page_index);
    }
    for (const std::uint32_t page : pages) {
        for (const Glyph* g : context.page_glyphs(page)) {
            if (is_unmapped_symbol(*g) && !own.contains(g->id)) symbols.push_back(g);
        }
    }
    return symbols;
}

std::vector<std::vector<const Glyph*>> find_touching_symbols(std::span<const std::vector<const Glyph*>> groups,
                                                             std::span<const Glyph* const> symbols) {
    std::vector<std::vector<const Glyph*>> touching(groups.size());
    for (const Glyph* symbol : symbols) {
        // The strict comparison below keeps the earlier group on a tie: equal gaps of 0.5 in
        // groups 0 and 2 give group 0. A symbol that touches no group is dropped.
        std::optional<std::size_t> best;
        float best_gap = 0.0f;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            for (const Glyph* g : groups[k]) {
                const std::optional<float> gap = geometry::sign_touching_gap(*symbol, *g);
                if (gap && (!best || *gap < best_gap)) {
                    best = k;
                    best_gap = *gap;
                }
            }
        }
        if (best) touching[*best].push_back(symbol);
    }
    return touching;
}

std::vector<std::vector<const Glyph*>> find_formula_companions(const geometry::FormulaGroups& groups,
                                                               std::span<const Glyph* const> segment_glyphs,
                                                               std::span<const Glyph* const> symbols) {
    // Even with no symbols, one empty list per group is returned, so callers can still index the
    // result by group.
    if (symbols.empty()) return std::vector<std::vector<const Glyph*>>(groups.size());
    std::unordered_map<std::uint32_t, const Glyph*> by_id;
    // try_emplace keeps the first glyph seen for a repeated id.
    for (const Glyph* g : segment_glyphs) by_id.try_emplace(g->id, g);
    std::vector<std::vector<const Glyph*>> members(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        for (const std::uint32_t id : groups[k]) {
            if (const auto it = by_id.find(id); it != by_id.end()) members[k].push_back(it->second);
        }
    }
    return find_touching_symbols(members, symbols);
}

void carry_touching_symbols(std::vector<GlyphShift>& shifts, std::span<const Glyph> glyphs,
                            const geometry::GlyphIdIndex& glyph_index, const GlyphIdSet& replaced_glyph_ids,
                            const GlyphReasons& keep_reasons) {
    if (shifts.empty()) return;
    GlyphIdSet named;
    // Symbols a shift already names are skipped later, so no id is appended to a shift twice.
    for (const GlyphShift& s : shifts) named.insert(s.glyph_ids.begin(), s.glyph_ids.end());
    // The symbols that may go, by page; only their pages are looked at.
    std::map<std::uint32_t, std::vector<const Glyph*>> symbols_by_page;
    for (const Glyph& g : glyphs) {
        if (!is_unmapped_symbol(g) || named.contains(g.id) || replaced_glyph_ids.contains(g.id)) continue;
        const auto reason = keep_reasons.find(g.id);
        // A symbol with no keep reason is a candidate. One kept for any reason other than Unmapped
        // is left alone.
        if (reason != keep_reasons.end() && !is_keep_word(reason->second, KeepReason::Unmapped)) continue;
        symbols_by_page[g.page_index].push_back(&g);
    }
    if (symbols_by_page.empty()) return;
    // The glyphs of each shift on each of those pages: one group per shift
    // and page.
    struct PageGroups {
        std::vector<std::vector<const Glyph*>> groups;
        std::vector<std::size_t> owners;  // the shift of each group
    };
    std::map<std::uint32_t, PageGroups> groups_by_page;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        for (const std::uint32_t id : shifts[i].glyph_ids) {
            const std::optional<std::size_t> pos = glyph_index.position(id);
            // Ids the index cannot place in the glyph list are passed over.
            if (!pos || *pos >= glyphs.size()) continue;
            const Glyph& g = glyphs[*pos];
            if (!symbols_by_page.contains(g.page_index)) continue;
            PageGroups& page = groups_by_page[g.page_index];
            // Shifts are walked in order, so a page's last owner shows whether shift i already has
            // a group there. This yields one group per shift and page.
            if (page.owners.empty() || page.owners.back() != i) {
                page.groups.emplace_back();
                page.owners.push_back(i);
            }
            page.groups.back().push_back(&g);
        }
    }
    for (const auto& [page, found] : groups_by_page) {
        // This lookup always finds an entry: groups exist only for pages already in
        // symbols_by_page.
        const auto touching = find_touching_symbols(found.groups, symbols_by_page[page]);
        for (std::size_t k = 0; k < touching.size(); ++k) {
            // owners maps group k back to its shift. On each page a symbol joins exactly one
            // shift.
            for (const Glyph* symbol : touching[k]) shifts[found.owners[k]].glyph_ids.push_back(symbol->id);
        }
    }
}

}  // namespace zvk::rewrite
