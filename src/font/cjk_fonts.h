// Finding the CJK font that translated text is written in: a font named by
// the options or the environment, then the usual Debian font locations (CFF
// collections, then TrueType, each subset as font/cff_subset_choice.h and
// font/truetype_subset.h do it), with the font files read once per process.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "font/font_style.h"
#include "font/subset_font.h"

namespace zvk::font {

// The two font paths of the translate options, already trimmed; an empty
// text there counts as unset.
struct CjkFontOptions {
    std::optional<std::string> cjk_font;
    std::optional<std::string> cjk_sans;
};

// How long one subsetting child may run; none: by the size of the request
// (cff_subset_time_limit).
using ChildTimeLimit = std::optional<std::chrono::milliseconds>;

// Where fonts are looked for, in the order they are tried. A serif file
// starting with "~/" lies under $HOME and is skipped when HOME is unset.
// Tests swap the table for paths of their own (or for none at all), and
// may give the children a shorter time.
struct CjkFontCandidates {
    std::string bold_serif_collection;     // CFF, face 2: bold serif text
    std::string bold_collection;           // CFF, face 2
    std::vector<std::string> serif_files;  // CFF, face 0
    std::string serif_collection;          // CFF, face 2
    std::string sans_collection;           // CFF, face 2
    std::vector<std::string> truetype_fallbacks;
    ChildTimeLimit subset_time_limit = std::nullopt;
};

// The face of the Noto CJK collections that holds the Simplified Chinese design.
inline constexpr std::uint32_t kNotoCjkScFace = 2;

// A user font that is a CFF collection is tried on at most this many faces.
inline constexpr std::uint32_t kMaxUserFontFaces = 6;

const CjkFontCandidates& default_cjk_font_candidates();

// A subset covering `code_points` in a face matching `style` (serif, bold;
// italic is not used), or none when no candidate yields one. Bold serif text
// takes the bold serif face, else the bold sans one. A candidate
// whose child fails or runs out of time leaves the next to be tried; once
// the calling thread's interrupt flag rises, none is.
std::optional<SubsetFont> load_cjk_font(FontNameStyle style, std::span<const std::uint32_t> code_points,
                                        const CjkFontOptions& options,
                                        const CjkFontCandidates& candidates = default_cjk_font_candidates());

// A subset of the first TrueType fallback candidate that maps every one of
// `code_points` (characters the output CJK faces lack), else of the one that
// maps the most; none when no candidate maps any. Its characters are drawn
// one by one in the middle of text set in another face.
std::optional<SubsetFont> load_fallback_cjk_font(std::span<const std::uint32_t> code_points,
                                                 const CjkFontCandidates& candidates = default_cjk_font_candidates());

// A subset of the font file the user named: of a CFF-based font the face with
// the most code points mapped, among the faces tried before a subsetting child
// ran out of time.
std::optional<SubsetFont> load_user_cjk_font(const std::string& path, std::span<const std::uint32_t> code_points,
                                             ChildTimeLimit time_limit = std::nullopt);

using SharedFontBytes = std::shared_ptr<const std::string>;

// The file's bytes from the process-wide cache, read on first use (regular
// files only, up to kMaxFontFileBytes); none for a missing, unreadable or
// empty file, which is not stored.
SharedFontBytes read_font_file_cached(const std::string& path);

// The environment variable trimmed of white space; none when unset, not
// valid UTF-8 or empty after trimming.
std::optional<std::string> env_nonempty_trimmed(const char* name);

}  // namespace zvk::font
