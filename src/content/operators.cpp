// The operators of content streams and their effect on the interpreter.
#include <cmath>

#include "content/color_spaces.h"
#include "content/interpreter.h"
#include "content/operand_readers.h"
#include "content/text_showing.h"
#include "content/xobjects.h"
#include "font/font_loader.h"

namespace zvk {

// Intersection of two boxes given as x0, y0, x1, y1. Disjoint boxes give an inverted result that
// callers must check. For example, {0,0,1,1} and {2,2,3,3} give {2,2,1,1}.
Box meet_boxes(const Box& a, const Box& b) {
    return {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3])};
}

// The box of a path only when the path draws exactly an upright rectangle. That is either one re
// on an empty path, or one subpath of four straight corners lying on the corners of the bounding
// box. For example, m 0 0, l 10 0, l 10 5, l 0 5 passes.
std::optional<Box> drawn_rectangle(const PathBounds& path) {
    if (path.kind == PathKind::SingleRectangle) return path.box;
    // Curves, or more corners than the corner array holds, clear `straight`. More than one subpath
    // never counts as a single rectangle.
    if (path.kind != PathKind::General || path.subpaths != 1 || !path.straight) return std::nullopt;
    std::size_t n = path.corner_count;
    const auto& p = path.corners;
    // A closing line back to the start draws nothing new.
    if (n == 5 && p[4].x == p[0].x && p[4].y == p[0].y) n = 4;
    // A triangle or a path of five distinct corners is not a rectangle.
    if (n != 4) return std::nullopt;
    const Box& b = path.box;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& a = p[i];
        const Point& next = p[(i + 1) % 4];
        // Each point must sit on an extreme of the box in both x and y.
        const bool corner = (a.x == b[0] || a.x == b[2]) && (a.y == b[1] || a.y == b[3]);
        // Each side runs along x or along y, never both or neither.
        const bool side = (a.x == next.x) != (a.y == next.y);
        // The side from the fourth corner back to the first is checked through the modulo, so an
        // unclosed rectangle still passes. A diagonal side, as in 0,0 then 10,5, fails.
        if (!corner || !side) return std::nullopt;
    }
    return path.box;
}

namespace {

using Op = OperatorCode;

// What a shading paints under no clip: the whole page, and more.
constexpr Box kWholePlane{-1.0e6f, -1.0e6f, 1.0e6f, 1.0e6f};

// The message of an operation that cannot run.
void skip_operation(ContentInterpreter& interp, OperatorCode code, const std::string& why) {
    // Once the interpreter's diagnostics are full, the skip is silent.
    if (diagnostics_full(interp)) return;
    push_diagnostic(interp, "operator '" + std::string(operator_name(code)) + "' skipped: " + why);
}

// --- graphics state -------------------------------------------------------

void save_state(ContentInterpreter& interp) {
    // Past the cap, a q takes no snapshot but is only counted in surplus_saves. The message is
    // given once per interpreter, guarded by save_limit_reported.
    if (interp.saved_states.size() >= kMaxSavedStates) {
        if (!interp.save_limit_reported) {
            interp.save_limit_reported = true;
            push_diagnostic(interp, "more than " + std::to_string(kMaxSavedStates) +
                                        " saved graphics states; further q and their Q ignored");
        }
        ++interp.surplus_saves;
        return;
    }
    interp.saved_states.push_back(snapshot_graphics_state(interp));
}

// Whether a saved state was there to restore.
bool restore_state(ContentInterpreter& interp) {
    // Surplus saves are the innermost ones, so the first Q calls consume them before any real
    // snapshot is restored. This keeps each saved state paired with its own Q.
    if (interp.surplus_saves > 0) {
        --interp.surplus_saves;
        return true;
    }
    // States at or below saved_floor are never popped here. A Q with nothing above the floor
    // counts as unmatched.
    if (interp.saved_states.size() <= interp.saved_floor) return false;
    // The state is moved out before the pop, which destroys the moved-from element.
    interp.state = std::move(interp.saved_states.back());
    interp.saved_states.pop_back();
    return true;
}

// --- colours --------------------------------------------------------------

void set_color(ContentInterpreter& interp, bool stroke, Color color) {
    (stroke ? interp.state.stroke_color : interp.state.fill_color) = std::move(color);
}

// sc, scn, SC, SCN: read under the space cs/CS selected (by the number of
// components when none was).
void set_color_components(ContentInterpreter& interp, OperatorCode code, bool stroke,
                          const OperandList& operands) {
    // With no number among the operands, the colour is left as it was and no message is given.
    NumberOperands numbers = collect_number_operands(operands);
    if (numbers.count == 0) return;
    // Only the count is reported here. color_in_space receives the collected numbers and the
    // space.
    if (numbers.count > kMaxColorComponents) {
        push_diagnostic(interp, "operator '" + std::string(operator_name(code)) + "' has " +
                                    std::to_string(numbers.count) + " colour components; only the first " +
                                    std::to_string(kMaxColorComponents) + " are kept");
    }
    // This is the space last chosen by cs/CS, or the device space set by g/rg/k.
    const ColorSpaceReading& space = stroke ? interp.state.stroke_space : interp.state.fill_space;
    set_color(interp, stroke, color_in_space(space, numbers.numbers));
}

// cs, CS: the space for the sc/scn that follow, and its initial colour.
void set_color_space(ContentInterpreter& interp, const ContentOperation& op, bool stroke) {
    // A missing or non-name operand skips the operation, leaving both the space and the colour
    // unchanged.
    auto name = operand_name(op.operands);
    if (!name) return skip_operation(interp, op.op, name.error());
    // The initial colour is taken from `space` before `space` is moved into the state. Swapping
    // these two steps would read a moved-from value.
    ColorSpaceReading space = read_color_space(interp.document, *interp.resources, **name);
    set_color(interp, stroke, initial_color(space));
    (stroke ? interp.state.stroke_space : interp.state.fill_space) = std::move(space);
}

// g, rg, k and their stroke forms select the device space as well.
void set_device_color(ContentInterpreter& interp, bool stroke, ColorSpaceKind kind, Color color) {
    (stroke ? interp.state.stroke_space : interp.state.fill_space) = ColorSpaceReading{kind, std::nullopt};
    // The colour and the space are changed together, so a later sc reads components in the device
    // space just set.
    set_color(interp, stroke, std::move(color));
}

// --- paths and clips ------------------------------------------------------

// The first operator of a path notes where the path starts. Operands that
// a stream's first operation takes over from the stream before stand in that
// other stream: such a path has no bytes of its own to move.
void begin_path(ContentInterpreter& interp, const OperationPlace& place, const ContentSource& source) {
    // Only the first operator of a path records its start. Later m/l/c/re on the same path keep
    // it. paint_path and n reset only `kind`, so these fields are reset here for the next path.
    if (interp.path.kind != PathKind::None) return;
    // The stream recorded here is compared in paint_path with the painting operator's source. Only
    // a match there gives the path a byte range.
    interp.path.stream = own_stream_of(place, source);
    interp.path.stream_index = source.stream_index;
    interp.path.byte_start = place.byte_start;
    // `plain` is later cleared by any non-path operator in run_operation, or by a clip.
    interp.path.plain = true;
    interp.path.subpaths = 0;
    interp.path.corner_count = 0;
    interp.path.straight = true;
}

// Corners fill a fixed array. A corner beyond its capacity is dropped, and the path is marked not
// straight so drawn_rectangle rejects it.
void add_corner(ContentInterpreter& interp, Point p) {
    PathBounds& path = interp.path;
    if (path.corner_count < path.corners.size()) {
        path.corners[path.corner_count++] = p;
    } else {
        path.straight = false;
    }
}

// The path and painting operators. Any other operator between a path's start and its painting
// clears path.plain in run_operation.
bool is_path_operator(OperatorCode code) {
    switch (code) {
    case Op::m: case Op::l: case Op::c: case Op::v: case Op::y: case Op::h: case Op::re:
    case Op::S: case Op::s: case Op::f: case Op::F: case Op::f_star: case Op::B: case Op::B_star:
    case Op::b: case Op::b_star: case Op::n: case Op::W: case Op::W_star:
        return true;
    default:
        return false;
    }
}

// The first points of a path grow from empty_bounds rather than from a stale box. Each coordinate
// passes through clamp_finite before it grows the box. Any point makes the path General, even one
// that began as a single rectangle.
void add_path_points(ContentInterpreter& interp, std::initializer_list<Point> points) {
    Box box = interp.path.kind == PathKind::None ? empty_bounds() : interp.path.box;
    for (Point p : points) box = grow_box(box, Point{clamp_finite(p.x), clamp_finite(p.y)});
    interp.path.box = box;
    interp.path.kind = PathKind::General;
}

// normalized_box orders the corners, so a negative width or height works. For example, re 10 10 -5
// -5 gives {5,5,10,10}. Rectangles add no corners.
void add_rectangle(ContentInterpreter& interp, float x, float y, float w, float h) {
    const float x1 = x + w;
    const float y1 = y + h;
    Box rect = normalized_box(x, y, x1, y1);
    // A second re raises subpaths to 2, so drawn_rectangle will reject the path.
    ++interp.path.subpaths;
    if (interp.path.kind == PathKind::None) {
        // begin_path has noted where the path starts: only its shape is new.
        interp.path.kind = PathKind::SingleRectangle;
        interp.path.box = rect;
    } else {
        interp.path.box = grow_box(interp.path.box, rect);
        interp.path.kind = PathKind::General;
    }
}

// Whether the matrix keeps a rectangle's sides upright, so that its bounds
// are the rectangle.
bool keeps_rectangles(const Matrix& m) { return (m[1] == 0.0f && m[2] == 0.0f) || (m[0] == 0.0f && m[3] == 0.0f); }

// A filled path as the judge of unseen text sees it: one opaque colour over
// exactly a rectangle, over one closed shape, or anything else.
void note_filled_path(ContentInterpreter& interp, const PathBounds& path, const Box& box) {
    // Without an RGB reading of the fill colour, the kind stays Unknown. Solid also needs the CTM
    // to keep sides upright. Shape covers any single subpath, including a path of l alone, whose
    // subpath count is 0.
    const GraphicsState& gs = interp.state;
    const std::optional<std::array<float, 3>> rgb = rgb_of(gs.fill_color);
    PaintKind kind = PaintKind::Unknown;
    if (rgb && drawn_rectangle(path) && keeps_rectangles(gs.ctm)) {
        kind = PaintKind::Solid;
    } else if (rgb && path.subpaths <= 1) {
        kind = PaintKind::Shape;
    }
    // For Unknown paint without RGB, black is passed as the colour.
    note_paint(interp, box, kind, rgb.value_or(std::array<float, 3>{0, 0, 0}));
}

// Called for S/s as a stroke and for the fill and fill-and-stroke operators as a fill. A fill is
// noted as paint first. Every painted path then becomes a region in device space.
void paint_path(ContentInterpreter& interp, const OperationPlace& place, const ContentSource& source, bool fills) {
    const PathBounds& path = interp.path;
    if (path.kind != PathKind::None) {
        if (fills) note_filled_path(interp, path, map_box(path.box, interp.state.ctm, true));
        std::optional<PathPlace> at;
        // The byte range from the path's first operator to just past this painting operator is
        // given only under strict conditions. The path must be plain, come from the same object
        // and stream index, and have a non-empty range. Otherwise the region has no place.
        if (path.plain && path.stream && source.object_id == path.stream && source.stream_index == path.stream_index &&
            path.byte_start < place.byte_end) {
            at = PathPlace{*path.stream, path.byte_start, place.byte_end, interp.state.ctm};
        }
        // push_region may add no region, so the count is compared before the last region is
        // marked.
        const std::size_t before = interp.regions.size();
        push_region(interp, map_box(path.box, interp.state.ctm, true), "path", std::move(at));
        if (interp.regions.size() > before) {
            // The filled flag does not look at the CTM; the stroked flag requires an upright CTM.
            interp.regions.back().filled_rectangle = fills && path.kind == PathKind::SingleRectangle;
            interp.regions.back().stroked_rectangle =
                !fills && path.kind == PathKind::SingleRectangle && keeps_rectangles(interp.state.ctm);
        }
    }
    // The path ends here whether or not anything was painted.
    interp.path.kind = PathKind::None;
}

// Updates the clip state for W/W*. The path is not ended; the n or painting operator that follows
// does that. clip (None, Rect, Empty, Uncertain) tracks an exact rectangle clip. paint_clip_box
// bounds the area an Uncertain clip can paint, while it can still be followed.
void clip_path(ContentInterpreter& interp) {
    GraphicsState& gs = interp.state;
    // The clip outlives the path's painting: wrapped in q/Q to move it, the
    // path would clip nothing after.
    interp.path.plain = false;
    // An empty path only gets a message and leaves the clip as it was.
    switch (interp.path.kind) {
    case PathKind::None: push_diagnostic_text(interp, "clip with an empty path"); return;
    case PathKind::General: {
        const std::optional<Box> rect = drawn_rectangle(interp.path);
        if (!rect) {
            // A general shape gives no usable bound, so the bound is dropped.
            gs.paint_clip_box.reset();
        } else if (gs.clip != ClipState::Uncertain || gs.paint_clip_box) {
            Box device = map_box(*rect, gs.ctm, true);
            if (gs.clip == ClipState::Rect) device = meet_boxes(device, gs.clip_box);
            // An empty clip makes the bound an inverted, empty box.
            if (gs.clip == ClipState::Empty) device = Box{1, 1, 0, 0};
            if (gs.paint_clip_box) device = meet_boxes(device, *gs.paint_clip_box);
            gs.paint_clip_box = device;
        }
        gs.clip = ClipState::Uncertain;
        return;
    }
    case PathKind::SingleRectangle: break;
    }
    // A single re: its box mapped through the CTM to device space.
    const Box device = map_box(interp.path.box, gs.ctm, true);
    // An uncertain clip stays uncertain, but its bound tightens.
    if (gs.clip == ClipState::Uncertain && gs.paint_clip_box) gs.paint_clip_box = meet_boxes(*gs.paint_clip_box, device);
    // An Empty clip stays Empty, and an Uncertain one stays Uncertain.
    if (gs.clip == ClipState::None) {
        gs.clip = ClipState::Rect;
        gs.clip_box = device;
    } else if (gs.clip == ClipState::Rect) {
        const Box& c = gs.clip_box;
        // For example, clip {0,0,100,100} meets {50,50,200,200} to give {50,50,100,100}. It meets
        // {200,200,300,300} to give {200,200,100,100}, which fails the test below and makes the
        // clip Empty.
        Box meet{max_pass_nan(c[0], device[0]), max_pass_nan(c[1], device[1]),
                 min_pass_nan(c[2], device[2]), min_pass_nan(c[3], device[3])};
        if (meet[0] <= meet[2] && meet[1] <= meet[3]) {
            gs.clip_box = meet;
        } else {
            gs.clip = ClipState::Empty;
        }
    }
}

// --- graphics-state parameter dictionaries and fonts ----------------------

// Makes a font current. Loading the font program from the entry is the font
// subsystem's; the selection keeps what it needs.
void make_font_current(ContentInterpreter& interp, const std::string& resource_name,
                       const pdf::Object& entry, float size) {
    // With a font cache, the cache supplies the font. Without one, the font is loaded afresh on
    // every selection and held in its own shared pointer.
    interp.state.font_size = size;
    std::shared_ptr<const font::PdfFont> loaded =
        interp.fonts != nullptr
            ? interp.fonts->font_for(interp.document, resource_name, entry)
            : std::make_shared<const font::PdfFont>(font::load_font(interp.document, resource_name, entry));
    // The selection keeps the resource name and entry along with the loaded font.
    interp.state.font = FontSelection{resource_name, entry, std::move(loaded)};
}

void select_font(ContentInterpreter& interp, const std::string& name, float size) {
    // The size is set even when the font is missing.
    interp.state.font_size = size;
    if (const pdf::Object* entry = interp.resources->find_font(name)) {
        make_font_current(interp, name, *entry, size);
        return;
    }
    push_diagnostic(interp, "font /" + name + " is not in the resource dictionary");
    // A missing font clears the selection rather than keeping the previous font.
    interp.state.font.reset();
}

// Resolves a reference first. Anything that is not a number gives none, so callers keep their
// current value.
std::optional<float> resolved_number(const pdf::Document& doc, const pdf::Object& object) {
    pdf::Object v = resolve_object(doc, object);
    if (!v.is_number()) return std::nullopt;
    return v.as_f32();
}

// A blend mode that paints a colour as it is: Normal, or its old name
// Compatible (first of an array, the mode a reader knows).
bool normal_blend(const pdf::Object& mode) {
    // A blend mode is read as a name, or as the first element of a non-empty array. Anything else
    // is not Normal, so the state counts as blended.
    std::optional<std::string> name = object_as_name(mode);
    if (!name && mode.is_array() && mode.array_size() > 0) name = object_as_name(mode.array_at(0));
    return name && (*name == "Normal" || *name == "Compatible");
}

// Returns a problem text for a gs that cannot apply, or none once applied. Only ca, BM, SMask, CA
// and Font are read. Non-numeric alphas are ignored without a message.
std::optional<std::string> apply_ext_gstate(ContentInterpreter& interp, const std::string& name) {
    const pdf::Object* entry = interp.resources->find_ext_gstate(name);
    if (!entry) return "ExtGState /" + name + " not found";
    const pdf::Document& doc = interp.document;
    pdf::Object dict = resolve_object(doc, *entry);
    if (!dict.is_dictionary()) return "ExtGState /" + name + " is not a dictionary";
    if (dict.has_key("ca")) {
        if (auto v = resolved_number(doc, dict.get("ca"))) interp.state.fill_alpha = *v;
    }
    // BM sets `blended` outright. SMask, read after it, can only add to it.
    if (dict.has_key("BM")) interp.state.blended = !normal_blend(resolve_object(doc, dict.get("BM")));
    if (dict.has_key("SMask")) {
        const std::optional<std::string> mask = object_as_name(resolve_object(doc, dict.get("SMask")));
        // Any SMask other than the name None counts as blending.
        interp.state.blended = interp.state.blended || !(mask && *mask == "None");
    }
    if (dict.has_key("CA")) {
        if (auto v = resolved_number(doc, dict.get("CA"))) interp.state.stroke_alpha = *v;
    }
    if (dict.has_key("Font")) {
        pdf::Object font = resolve_object(doc, dict.get("Font"));
        if (font.is_array() && font.array_size() >= 2) {
            // A Font entry is an array of font and size. A non-numeric size keeps the current
            // size.
            float size = resolved_number(doc, font.array_at(1)).value_or(interp.state.font_size);
            pdf::Object first = font.array_at(0);
            pdf::Object first_resolved = resolve_object(doc, first);
            // A name selects the font through the resources. Anything else, such as a font
            // dictionary or reference, is loaded directly under this ExtGState's resource name.
            if (auto font_name = object_as_name(first_resolved)) {
                select_font(interp, *font_name, size);
            } else {
                make_font_current(interp, name, first, size);
            }
        }
    }
    return std::nullopt;
}

// --- text -----------------------------------------------------------------

void translate_text_line(ContentInterpreter& interp, float tx, float ty) {
    // Premultiplies the line matrix by a translation by tx, ty; only the translation changes. For
    // example, a line matrix scaled by 2 at (100,700) with Td 10 -12 gives e = 120, f = 676. The
    // text matrix then restarts from the new line.
    Matrix& m = interp.text_line_matrix;
    m[4] = tx * m[0] + ty * m[2] + m[4];
    m[5] = tx * m[1] + ty * m[3] + m[5];
    interp.text_matrix = m;
}

// T* is Td 0 -leading.
void next_line(ContentInterpreter& interp) { translate_text_line(interp, 0.0f, -interp.state.leading); }

// NaN and negatives give 0, 255 and above give 255, and fractions truncate, so 2.7 gives 2.
std::uint8_t render_mode_from(float v) {
    if (std::isnan(v) || v <= 0.0f) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

// ' : next line, then show operand 0.
void next_line_show_text(ContentInterpreter& interp, const ContentOperation& op,
                         const OperationPlace& place, const ContentSource& source) {
    // The line moves before the string is checked, so a ' with a bad operand still advances the
    // line.
    next_line(interp);
    auto text = operand_string(op.operands, 0);
    if (!text) return skip_operation(interp, op.op, text.error());
    show_text(interp, **text, place, source);
}

// " : word spacing, character spacing, next line, then show operand 2; each
// step checks its operand when it comes to it.
void spaced_next_line_show_text(ContentInterpreter& interp, const ContentOperation& op,
                                const OperationPlace& place, const ContentSource& source) {
    // Each value takes effect before the next operand is checked. A bad operand 1 leaves the new
    // word spacing set and skips the rest.
    auto word = operand_number(op.operands, 0);
    if (!word) return skip_operation(interp, op.op, word.error());
    interp.state.word_spacing = *word;
    auto character = operand_number(op.operands, 1);
    if (!character) return skip_operation(interp, op.op, character.error());
    interp.state.char_spacing = *character;
    next_line(interp);
    auto text = operand_string(op.operands, 2);
    if (!text) return skip_operation(interp, op.op, text.error());
    show_text(interp, **text, place, source);
}

// Runs an operator whose operands are the last N numbers.
template <std::size_t N, typename F>
void with_numbers(ContentInterpreter& interp, const ContentOperation& op, F&& effect) {
    // On failure, the message is given and the effect does not run.
    auto v = operand_numbers<N>(op.operands);
    if (!v) return skip_operation(interp, op.op, v.error());
    effect(*v);
}

}  // namespace

// Dispatches one lexed operation to its effect on the interpreter. Operators with bad operands are
// skipped with a message, and the content goes on.
void run_operation(ContentInterpreter& interp, const ContentOperation& op,
                   const OperationPlace& place, const ContentSource& source) {
    // `gs` refers to interp.state itself. Q replaces the state's contents in place, so `gs` stays
    // valid across operations.
    GraphicsState& gs = interp.state;
    // A non-path operator in the middle of a path means the path's bytes alone no longer reproduce
    // it, so it gets no byte range.
    if (interp.path.kind != PathKind::None && !is_path_operator(op.op)) interp.path.plain = false;
    switch (op.op) {
    // Operators without effect on what is extracted; their operands are not checked.
    case Op::w: case Op::J: case Op::j: case Op::M: case Op::d: case Op::ri: case Op::i:
    case Op::h: case Op::d0: case Op::d1: case Op::ID:
    case Op::EI: case Op::BX: case Op::EX: case Op::MP: case Op::DP: case Op::BMC: case Op::BDC:
    case Op::EMC:
        // These return before any operand is read.
        return;
    // A shading fills the clip with colours not followed.
    case Op::sh: return note_paint(interp, kWholePlane, PaintKind::Unknown);
    case Op::BI: return paint_inline_image(interp, op.inline_image_pixels, place, source);

    case Op::q: return save_state(interp);
    case Op::Q:
        // An unmatched Q changes nothing but the message list.
        if (!restore_state(interp)) skip_operation(interp, op.op, "Q without q");
        return;
    case Op::cm:
        return with_numbers<6>(interp, op, [&](const std::array<float, 6>& m) {
            // The operand matrix premultiplies the current CTM.
            gs.ctm = multiply(m, gs.ctm);
        });
    case Op::gs: {
        auto name = operand_name(op.operands);
        if (!name) return skip_operation(interp, op.op, name.error());
        // A name that resolves to no usable dictionary skips with the problem text.
        if (auto problem = apply_ext_gstate(interp, **name)) skip_operation(interp, op.op, *problem);
        return;
    }

    case Op::g: case Op::G:
        return with_numbers<1>(interp, op, [&](const std::array<float, 1>& v) {
            // The uppercase form sets the stroke colour.
            set_device_color(interp, op.op == Op::G, ColorSpaceKind::Gray, make_gray_color(v[0]));
        });
    case Op::rg: case Op::RG:
        return with_numbers<3>(interp, op, [&](const std::array<float, 3>& v) {
            set_device_color(interp, op.op == Op::RG, ColorSpaceKind::Rgb, make_rgb_color(v[0], v[1], v[2]));
        });
    case Op::k: case Op::K:
        return with_numbers<4>(interp, op, [&](const std::array<float, 4>& v) {
            set_device_color(interp, op.op == Op::K, ColorSpaceKind::Cmyk,
                             make_cmyk_color(v[0], v[1], v[2], v[3]));
        });
    case Op::cs: return set_color_space(interp, op, false);
    case Op::CS: return set_color_space(interp, op, true);
    case Op::sc: case Op::scn: return set_color_components(interp, op.op, false, op.operands);
    case Op::SC: case Op::SCN: return set_color_components(interp, op.op, true, op.operands);

    case Op::m: case Op::l:
        return with_numbers<2>(interp, op, [&](const std::array<float, 2>& v) {
            begin_path(interp, place, source);
            // Only m starts a counted subpath, so a path of l alone has 0 subpaths.
            if (op.op == Op::m) ++interp.path.subpaths;
            // Corners are kept in user space, and the box grows with them.
            add_corner(interp, {v[0], v[1]});
            add_path_points(interp, {{v[0], v[1]}});
        });
    case Op::c:
        return with_numbers<6>(interp, op, [&](const std::array<float, 6>& v) {
            begin_path(interp, place, source);
            // Any curve rules out a rectangle.
            interp.path.straight = false;
            add_path_points(interp, {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}});
        });
    case Op::v: case Op::y:
        return with_numbers<4>(interp, op, [&](const std::array<float, 4>& v) {
            begin_path(interp, place, source);
            interp.path.straight = false;
            add_path_points(interp, {{v[0], v[1]}, {v[2], v[3]}});
        });
    case Op::re:
        return with_numbers<4>(interp, op, [&](const std::array<float, 4>& v) {
            begin_path(interp, place, source);
            add_rectangle(interp, v[0], v[1], v[2], v[3]);
        });
    // n ends the path without paint or a region. A clip set by W just before stays.
    case Op::n: interp.path.kind = PathKind::None; return;
    case Op::S: case Op::s: return paint_path(interp, place, source, false);
    // Fill-and-stroke operators count as fills.
    case Op::f: case Op::F: case Op::f_star: case Op::B: case Op::B_star: case Op::b: case Op::b_star:
        return paint_path(interp, place, source, true);
    case Op::W: case Op::W_star: return clip_path(interp);

    case Op::BT:
        // BT resets both text matrices to identity.
        interp.text_matrix = kIdentityMatrix;
        interp.text_line_matrix = kIdentityMatrix;
        interp.in_text_object = true;
        return;
    // ET keeps the matrices; only the flag changes.
    case Op::ET: interp.in_text_object = false; return;
    case Op::Tc:
        return with_numbers<1>(interp, op, [&](const std::array<float, 1>& v) { gs.char_spacing = v[0]; });
    case Op::Tw:
        return with_numbers<1>(interp, op, [&](const std::array<float, 1>& v) { gs.word_spacing = v[0]; });
    case Op::Tz:
        return with_numbers<1>(interp, op,
                               [&](const std::array<float, 1>& v) { gs.horizontal_scaling = v[0]; });
    case Op::TL:
        return with_numbers<1>(interp, op, [&](const std::array<float, 1>& v) { gs.leading = v[0]; });
    case Op::Ts:
        return with_numbers<1>(interp, op, [&](const std::array<float, 1>& v) { gs.rise = v[0]; });
    case Op::Tr:
        return with_numbers<1>(interp, op,
                               [&](const std::array<float, 1>& v) { gs.render_mode = render_mode_from(v[0]); });
    case Op::Tf: {
        auto name = operand_name(op.operands, 0);
        if (!name) return skip_operation(interp, op.op, name.error());
        // A bad size skips the whole Tf, leaving the font and size as they were.
        auto size = operand_number(op.operands, 1);
        if (!size) return skip_operation(interp, op.op, size.error());
        return select_font(interp, **name, *size);
    }
    case Op::Td:
        return with_numbers<2>(interp, op, [&](const std::array<float, 2>& v) {
            translate_text_line(interp, v[0], v[1]);
        });
    case Op::TD:
        return with_numbers<2>(interp, op, [&](const std::array<float, 2>& v) {
            // For example, TD 0 -14 sets the leading to 14 before moving.
            gs.leading = -v[1];
            translate_text_line(interp, v[0], v[1]);
        });
    case Op::Tm:
        return with_numbers<6>(interp, op, [&](const std::array<float, 6>& v) {
            // Tm replaces both matrices and is not concatenated with them.
            interp.text_matrix = v;
            interp.text_line_matrix = v;
        });
    case Op::T_star: return next_line(interp);

    case Op::Tj: {
        // Text is shown only when operand_string yields a string; otherwise the Tj is skipped with
        // its reason.
        auto text = operand_string(op.operands);
        if (!text) return skip_operation(interp, op.op, text.error());
        return show_text(interp, **text, place, source);
    }
    case Op::TJ: {
        auto elements = operand_array(op.operands);
        if (!elements) return skip_operation(interp, op.op, elements.error());
        return show_text_array(interp, **elements, place, source);
    }
    case Op::quote: return next_line_show_text(interp, op, place, source);
    case Op::double_quote: return spaced_next_line_show_text(interp, op, place, source);

    // Do takes an XObject name; painting the object is left to paint_xobject.
    case Op::Do: {
        auto name = operand_name(op.operands);
        if (!name) return skip_operation(interp, op.op, name.error());
        return paint_xobject(interp, **name, place, source);
    }
    }
    // Operations carry typed operator codes, so no unknown operator reaches here.
}

}  // namespace zvk
