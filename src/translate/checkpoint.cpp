#include "translate/checkpoint.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/core_error.h"
#include "base/file_kind.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/settings.h"
#include "base/utf8.h"
#include "translate/answer_quality.h"
#include "translate/comma_lists.h"
#include "translate/normalize.h"
#include "translate/placeholders.h"

namespace zvk {

namespace {

constexpr const char* kCheckpointVariable = "ZVK_TRANSLATE_CHECKPOINT";
// The file is read in pieces of this size, whatever its length.
constexpr std::size_t kReadPieceBytes = std::size_t{1} << 16;

// Shared by every run and worker thread of the process; it guards appends
// only (reading happens once, on the calling thread, before any worker).
std::mutex& checkpoint_lock() {
    static std::mutex lock;
    return lock;
}

std::optional<std::string> checkpoint_path() {
    std::optional<std::string> path = read_environment(kCheckpointVariable);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

// The entry of one line, when the line is usable for `target_lang`.
std::optional<CheckpointEntry> read_checkpoint_line(std::string_view line,
                                                    std::string_view target_lang) {
    // Checked per line so that one bad byte costs its line, not the file.
    if (!is_valid_utf8(line)) return std::nullopt;
    auto value = read_json(line);
    if (!value || !value->is_object()) return std::nullopt;
    auto source = value->find("source");
    auto translated = value->find("translated");
    if (source == value->end() || !source->is_string()) return std::nullopt;
    if (translated == value->end() || !translated->is_string()) return std::nullopt;
    // A file written for one target must not answer a run into another.
    if (auto target = value->find("target_lang"); target != value->end()) {
        if (!target->is_string() || target->get_ref<const std::string&>() != target_lang) {
            return std::nullopt;
        }
    }
    return CheckpointEntry{source->get<std::string>(), translated->get<std::string>()};
}

// Cuts bytes that come in pieces into the file's lines: at each "\n", a "\r"
// right before it removed; a last line without "\n" counts (and keeps any
// final "\r"). A line longer than kMaxCheckpointLineBytes is dropped as soon
// as it grows past the limit, so no more than that is ever held.
class LineSplitter {
public:
    template <typename Take>
    void feed(std::string_view bytes, Take&& take) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            if (end == std::string_view::npos) {
                hold(bytes);
                return;
            }
            std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(end + 1);
            if (!pending_.empty()) {
                hold(line);
                line = pending_;
            } else if (line.size() > kMaxCheckpointLineBytes) {
                too_long_ = true;
            }
            if (!too_long_) {
                if (line.ends_with('\r')) line.remove_suffix(1);
                take(line);
            }
            pending_.clear();
            too_long_ = false;
        }
    }

    template <typename Take>
    void finish(Take&& take) {
        if (!too_long_ && !pending_.empty()) take(std::string_view(pending_));
        pending_.clear();
        too_long_ = false;
    }

private:
    void hold(std::string_view piece) {
        if (too_long_) return;
        if (pending_.size() + piece.size() > kMaxCheckpointLineBytes) {
            too_long_ = true;
            std::string().swap(pending_);  // give the memory back at once
            return;
        }
        pending_.append(piece);
    }

    std::string pending_;  // the start of a line cut by a piece's end
    bool too_long_ = false;
};

// The "source" of a line in the form this module writes, its first member
// ({"source":"...",...}), read without parsing the rest of the line; none
// for a line of another form, which only a full reading can judge. `scratch`
// holds the decoded text.
std::optional<std::string_view> leading_source(std::string_view line, std::string& scratch) {
    constexpr std::string_view kStart = "{\"source\":\"";
    if (!line.starts_with(kStart)) return std::nullopt;
    const std::size_t close = line.find('"', kStart.size());
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view raw = line.substr(kStart.size(), close - kStart.size());
    // Without an escape the text is the bytes as they stand (whether they
    // make a valid string is for the full reading to say, if it comes to it).
    if (raw.find('\\') == std::string_view::npos) return raw;
    if (!read_json_string_at(line, kStart.size() - 1, scratch)) return std::nullopt;
    return std::string_view(scratch);
}

// Opening a FIFO for reading or writing must not wait for its other end, nor
// a terminal become ours: the descriptor is opened without blocking and its
// kind checked before any byte moves. A file of another kind fails with
// EINVAL, its kind in `kind` when given.
int open_regular_file(const std::string& path, int flags, mode_t* kind = nullptr) {
    struct stat info {};
    // A device is not even opened (opening some has effects of its own).
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (kind != nullptr) *kind = info.st_mode;
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (kind != nullptr) *kind = info.st_mode;
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Whether a line break must come before what is appended: the file holds
// text whose last line was cut off (a run interrupted inside its write), and
// the first new entry would otherwise be glued to it and lost with it.
bool needs_line_break(int fd, bool readable) {
    struct stat info{};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) return false;
    if (!readable) return true;  // an empty line is skipped when read; a glued one is lost
    char last = 0;
    ssize_t got;
    do {
        got = ::pread(fd, &last, 1, info.st_size - 1);
    } while (got < 0 && errno == EINTR);
    return got != 1 || last != '\n';
}

// The warning of a run whose answers could not be appended: a caller who
// named the file counts on the next run finding them there.
std::string unwritable_checkpoint(const std::string& path, const std::string& reason) {
    return "the checkpoint file '" + utf8_lossy(path) + "' cannot be written (" + reason +
           "): the answers of this run are not kept for the next";
}

}  // namespace

bool load_checkpoint_cache(TranslationCache& cache, std::string_view target_lang,
                           const CheckpointSources& sources) {
    std::optional<std::string> path = checkpoint_path();
    if (!path) return false;
    const int fd = open_regular_file(*path, O_RDONLY);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // Entries go to the cache only once the whole file was read: a file that
    // fails half way gives nothing, as one that can't be read at all.
    TranslationCache found;
    std::string scratch;
    auto take = [&](std::string_view line) {
        // Most lines of a shared file belong to other documents: their
        // source decides before anything else of them is parsed.
        if (auto source = leading_source(line, scratch); source && !sources.contains(*source)) return;
        std::optional<CheckpointEntry> entry = read_checkpoint_line(line, target_lang);
        if (!entry || !sources.contains(entry->source)) return;
        found.insert_or_assign(std::move(entry->source), normalize_translated_text(entry->translated));
    };
    LineSplitter lines;
    std::vector<char> buffer(kReadPieceBytes);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), take);
    }
    lines.finish(take);
    for (auto& [source, translated] : found) cache.insert_or_assign(source, std::move(translated));
    return true;
}

bool accept_cached_translation(std::string_view source, std::string_view cached, std::string_view target_lang) {
    // A fresh answer whose tokens are not the source's never gets past its
    // restoration; a stored one would reach the rewrite, which reads a token
    // as a formula slot, and keep its page in English without a word.
    if (!placeholder_tokens_match(source, cached)) return false;
    // No translation of the source is that long: it could only overflow the
    // source's place and leave the page in English.
    if (is_oversized_answer(source, cached)) return false;
    if (list_items_lost(source, cached)) return false;
    // Eight CJK characters make an answer plainly translated; below that the
    // answer tests decide, as they would for a fresh answer.
    constexpr std::size_t kPlainlyTranslated = 8;
    std::size_t cjk = 0;
    for (Utf8Step step : Utf8Range(cached)) {
        if (step.valid && is_cjk_character(step.scalar) && ++cjk >= kPlainlyTranslated) return true;
    }
    return !needs_translation_again(source, cached, target_lang) && has_quality_problem(source, cached) == 0;
}

std::string checkpoint_line(std::string_view source, std::string_view target_lang,
                            std::string_view translated) {
    std::string line;
    JsonWriter writer(line, false);
    writer.begin_object();
    writer.member("source", source);
    writer.member("target_lang", target_lang);
    writer.member("translated", translated);
    writer.end_object();
    return line;
}

std::vector<CheckpointEntry> read_checkpoint_entries(std::string_view text,
                                                     std::string_view target_lang) {
    std::vector<CheckpointEntry> entries;
    auto take = [&](std::string_view line) {
        if (auto entry = read_checkpoint_line(line, target_lang)) entries.push_back(std::move(*entry));
    };
    LineSplitter lines;
    lines.feed(text, take);
    lines.finish(take);
    return entries;
}

std::optional<std::string> append_checkpoint(std::span<const Segment> units, std::span<const BatchAnswer> answers,
                                             std::string_view target_lang) {
    std::optional<std::string> path = checkpoint_path();
    if (!path) return std::nullopt;

    // The whole block is built first so that the lock covers one write.
    std::string block;
    for (const BatchAnswer& answer : answers) {
        if (answer.source_kept || answer.unit_index >= units.size()) continue;
        block += checkpoint_line(units[answer.unit_index].source, target_lang, answer.translated);
        block += '\n';
    }
    if (block.empty()) return std::nullopt;

    std::lock_guard<std::mutex> guard(checkpoint_lock());
    constexpr int kFlags = O_APPEND | O_CREAT;
    bool readable = true;
    mode_t kind = 0;
    int fd = open_regular_file(*path, O_RDWR | kFlags, &kind);
    if (fd < 0 && errno == EACCES) {
        readable = false;  // a file we may append to but not read
        fd = open_regular_file(*path, O_WRONLY | kFlags, &kind);
    }
    if (fd < 0) {
        if (kind != 0) return unwritable_checkpoint(*path, std::string("not a regular file: ") + file_kind_name(kind));
        return unwritable_checkpoint(*path, os_error_text(errno));
    }
    if (needs_line_break(fd, readable)) block.insert(block.begin(), '\n');
    const bool written = write_all(fd, block);
    const int write_error = errno;
    ::close(fd);
    if (!written) return unwritable_checkpoint(*path, os_error_text(write_error));
    return std::nullopt;
}

}  // namespace zvk
