// A list item's mark drawn in the output face that comes closest to the look
// of its own source glyph: a bullet before a bold run-in label ("• Domain:")
// is placed with the label's translation, in the label's bold face, though
// the source drew it in the regular face of its text.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "content/records.h"
#include "geometry/glyph_id_index.h"
#include "rewrite/placement/covering_font.h"
#include "rewrite/placement/text_run.h"

namespace zvk::rewrite {

// The trimmed text is one character that starts_with_bullet: the text of a
// glyph that may mark a list item.
bool is_list_mark_text(std::string_view text);

// Each run that draws one list mark alone (its trimmed text one character
// that starts_with_bullet, or the square standing for a private-use mark),
// whose source glyphs hold that mark leading its line, is drawn in the entry
// covering its text whose style (`styles`, by resource name) is closest to
// the mark glyph's font (style_closeness); the run's own font wins a tie. A
// run set in another font keeps the middle of its advance where it was (a
// bullet's ink stands in the middle of its em), its size, baseline, colour,
// slant and source ids.
// The source glyph of a run that draws one list mark alone, as
// restyle_list_mark_runs finds it; none for any other run.
const Glyph* list_mark_source_glyph(const TextRun& run, std::span<const Glyph> glyphs,
                                    const geometry::GlyphIdIndex& glyph_index);

void restyle_list_mark_runs(std::vector<TextRun>& runs, std::span<const Glyph> glyphs,
                            const geometry::GlyphIdIndex& glyph_index, std::span<const FontEntry> entries,
                            const OutputFontStyles& styles);

}  // namespace zvk::rewrite
