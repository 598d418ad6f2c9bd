/*
 * Marks each open glyph either as not text, when invisible, or as kept in place with its skip
 * reason, leaving final glyphs untouched.
 */
#include "rewrite/placement/glyph_classification.h"

#include <optional>
#include <string>

#include "base/keep_reasons.h"
#include "geometry/glyph_classes.h"

namespace zvk::rewrite {

void classify_open_glyphs(std::span<const Glyph> glyphs, GlyphReasons& non_text_reasons,
                          GlyphReasons& keep_reasons) {
    for (const Glyph& g : glyphs) {
        if (g.disposition.is_final()) continue;
        // Invisibility takes precedence, so an invisible glyph's skip reason is never looked up
        // and it never lands in keep_reasons.
        if (g.invisible) {
            non_text_reasons[g.id] = std::string(keep_word(KeepReason::Invisible));
        } else if (const std::optional<std::string_view> reason = geometry::glyph_skip_reason(g)) {
            keep_reasons[g.id] = std::string(*reason);
        }
    }
}

}  // namespace zvk::rewrite
