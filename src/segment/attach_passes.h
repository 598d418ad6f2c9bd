// Passes that give small pieces of a line back to it: raised note markers
// (superscript digits, daggers) and short formula pieces (a symbol or two set
// a little above or below the text), which the line grouping cut off as lines
// of their own because their baselines differ.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "segment/text_line.h"

namespace zvk {

// The band of lines on one baseline at one size, which the attaching passes
// and the filling of formula holes both walk: baselines in multiples of the
// first line's glyph size, sizes bare ratios of it.
namespace attach_passes_thresholds {
// Lines whose baselines lie within this many sizes form one band.
constexpr float kSameBandOverSize = 0.1f;
// Lines of a band within these shares of one size are of the same size
// (ratio).
constexpr float kMinSameSizeRatio = 0.85f;
constexpr float kMaxSameSizeRatio = 1.15f;
}  // namespace attach_passes_thresholds

// Lines of 1 to 16 glyphs, each a note mark (digits, * † ‡ § ¶ …).
bool is_note_marker_line(const TextLine& line);

// Lines of 1 to 8 glyphs written only with letters (Latin or Greek), digits, signs, brackets,
// slashes, primes and stars: what an exponent or an index is made of; or of
// up to 16 glyphs when they are reference numbers parted by commas and
// dashes. is_script_glyphs asks the same of the glyphs of a line.
bool is_script_line(const TextLine& line);
bool is_script_glyphs(std::span<const Glyph* const> glyphs);
// Glyphs whose texts hold only digits, commas and dashes, at least one digit
// among them: a piece of a list of reference numbers ("25", "28–31", "16,").
bool is_citation_glyphs(std::span<const Glyph* const> glyphs);

// Takes the glyphs of `from` into `into`, in origin-x order, and rebuilds
// its text and extents (keeping its font name, page and flags).
void take_glyphs(TextLine& into, const TextLine& from);

// Where line i's chain of targets (each line's target, if any, is the line it
// goes to) ends: the line that stays. None when i has no target, or when
// the chain runs longer than there are lines (a loop): such a chain is left
// alone.
std::optional<std::size_t> chain_root(std::span<const std::optional<std::size_t>> targets, std::size_t i);

// Each pass first finds every moving line's target, the line it belongs to,
// among the other lines of its page: the nearest by baseline, the earlier
// line on a tie. Every line with a target then gives its glyphs to the
// target, which puts them in origin-x order and takes its text and extents
// anew (keeping its font name, page and flags); the given lines go.
//
// A note-marker line goes to a line, not itself a note-marker line, that it
// sits 0.12 to 0.9 sizes above, at most 0.85 of its size, within its extent,
// each mark near one of its glyphs.
void attach_note_markers(std::vector<TextLine>& lines);
// A list mark line (one glyph: a bullet mark, or a symbol font's mark in the
// private-use area) goes to a line of text, itself opening with no bullet,
// that it stands before: its right edge at most 3 sizes before the text's
// left edge (or 0.1 into it), its baseline more than the line walk's
// baseline move (kMaxBaselineMovePoints) and at most 0.25 sizes off the
// text's, which the line keeps. A producer that draws each bullet on a
// baseline a point off its text's (a form filler) leaves it a line of its
// own under or over the item's first line; the item's next lines would go
// on from the lone mark, and the first line stand apart as a paragraph set
// over them.
void attach_list_marks(std::vector<TextLine>& lines);
// A short math line goes to a line with 16 or more ASCII letters, not a
// short math line, whose baseline is 0.08 to 0.7 of its size away and whose
// extent holds it.
void attach_short_math_lines(std::vector<TextLine>& lines);
// A script line is an exponent or index of a line (a short one of script
// characters too, when it is larger: the base "10" that the column-gap cut
// left alone) that it sits 0.12 to 0.9 sizes above or 0.08 to 0.6 sizes
// below, every glyph at most 0.85 of its size, starting right after one of
// its glyphs (or ending right before one). The reading order puts a raised
// exponent before its line and a lowered index after it, so the line
// grouping cuts them off whenever they do not continue the line they follow
// (an exponent at a line's start, an index after a base glyph that maps to
// no text); without this pass they would become paragraphs of their own, and
// the paragraph drawn over them. A script line gives its glyphs to the end
// of its chain of targets (an index on an exponent joins the exponent's
// line), and that line keeps its baseline.
void attach_script_lines(std::vector<TextLine>& lines);

// An accent line (1 to 8 glyphs, each a spacing accent) goes to the line
// with a glyph under each of its accents (accent_stands_over), the nearest
// by baseline, the earlier on a tie; that line keeps its baseline. The walk by baseline
// cuts off the dot of an Ṙ raised over a formula of running text; left on
// its own line, it stays where it stands while its letter moves with the
// translation.
void attach_accent_lines(std::vector<TextLine>& lines);

// A line of 1 to 8 glyphs, whatever signs or lone letters they read (not
// spaces alone, no two letters in a row: those are text, a word set small
// under a heading, not a mark), goes to the line whose ink holds it: it sits 0.12 to 0.9 sizes above or 0.08 to 0.6 sizes below that
// line's baseline, every glyph at most 0.85 of its size, and each of its
// glyphs has glyphs of that line (other than spaces) on both sides within
// half a size, or under it. A raised registered sign, the raised unit
// letters of "12ʰ15ᵐ55ˢ", a degree sign, an arrow drawn over a vector's name:
// marks the passes above do not know by their characters, left on their own
// line they would be records of their own inside the paragraph, drawn where
// its translation goes. The nearest such line by baseline takes them (the
// earlier on a tie), through chains as for scripts, and keeps its baseline.
void attach_inside_marks(std::vector<TextLine>& lines);

// The glyphs that line grouping leaves out (no mapping to text, or empty
// text), with finite positions, ordered by page. Each of them ended the line
// it stood in.
std::vector<const Glyph*> collect_unmapped_glyphs(std::span<const Glyph> glyphs);

// Joins two lines of one page, baseline and size where the gap between them
// is filled by glyphs of `unmapped` (a sign no font mapping names, such as
// the "+" of "Ca2+" or the "±" of "2.57 ± .97", which cut the line in two):
// at least one such glyph overlaps the gap and no stretch of it that they
// leave open is wider than 0.8 sizes (a space or two); lines trimmed as
// contents entries stay apart. The right line's
// glyphs go to the left line, which takes its text and extents anew; lines
// are compared in baseline bands of the page, neighbours by left edge.
void rejoin_across_unmapped(std::vector<TextLine>& lines, std::span<const Glyph* const> unmapped);

}  // namespace zvk
