// How the lines of a paragraph run together into one text: a space between
// lines, none inside a URL broken after its punctuation, and a word broken
// at a line-final hyphen put back together unless the hyphen is its own.
// Every path that writes a segment's text from its lines joins them here, so
// the translator reads the same words whichever path wrote them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zvk {

enum class LineJoin : std::uint8_t { direct, hyphen_then_space, keep_hyphen, drop_hyphen, space };

// The characters of a word that the joins ask about, counted as the word
// grows (words can grow to the length of a whole block: a URL or a
// hyphenated chain broken over many lines).
struct WordMarks {
    std::size_t dots = 0;
    std::size_t slashes = 0;
    std::size_t ats = 0;
    std::size_t hyphens = 0;

    void add(char c);
    void remove(char c);
};

// A word that reads as a web address or a path: an http(s) or www start, or
// a dot and a slash without an '@' (which marks a mail address).
bool is_url_like_word(std::string_view word);

// Mail and web addresses alone: every word holds an '@' or reads as a web
// address ("{ann,bo}@cs.uni.edu", "jeff@google.com, sanjay@google.com").
bool is_address_text(std::string_view text);

// Mail addresses alone: every word is a name, an '@' and a domain
// ("ann@cs.uni.edu", "{ann,bo}@x.org"). A web address may end a sentence of
// a paragraph; a line of mail addresses is an author block's.
bool is_mail_address_text(std::string_view text);

// A line's trailing white space is cut only when it is three bytes or more;
// a shorter tail (one or two spaces, one no-break space) stays in the text.
std::string_view end_trim_if_long(std::string_view text);

// How text ending in `trimmed` (no trailing white space; its last word
// `word` with `marks`) meets the next line, `start_trimmed` without its
// leading white space and `next` that also cut by end_trim_if_long.
LineJoin choose_line_join(std::string_view trimmed, std::string_view word, const WordMarks& marks,
                          std::string_view start_trimmed, std::string_view next);

// The text of a paragraph as it grows line by line. Joins only ever cut
// white space or a hyphen off the end and append, so the text is grown in
// place and its character count kept as it goes; the last word is found by
// scanning only what was added since the previous look. A block of
// thousands of lines without a sentence end thus costs time linear in its
// text.
class RunningText {
public:
    struct End {
        std::size_t bytes = 0;
        std::size_t chars = 0;
    };

    // A line's join worked out but not yet made: `next` views the line.
    struct Plan {
        LineJoin join = LineJoin::space;
        End end;
        std::string_view next;
        std::size_t joined_chars = 0;  // characters after the join
    };

    std::string_view view() const { return text_; }
    bool blank() const;
    std::size_t chars() const { return chars_; }

    void assign(std::string_view text);
    std::string take();

    // Where the text ends without its trailing white space.
    End trimmed_end() const;

    // The join of `line` (as it comes, white space and all) to the text;
    // the text must not be blank.
    Plan plan(std::string_view line);
    void apply(const Plan& plan);

    // `line` joined on: assigned (end-trimmed when long) while the text is
    // blank, otherwise planned and applied.
    void join_line(std::string_view line);

private:
    struct Word {
        std::string_view text;
        WordMarks marks;
    };

    void truncate(End end);
    void append(std::string_view text);
    // The last word of the first `end` bytes: what follows their last
    // White_Space character.
    Word last_word(std::size_t end);
    // Bytes from `end` on may change: the known part of the last word stops
    // there.
    void forget_from(std::size_t end);

    std::string text_;
    std::size_t chars_ = 0;
    // [word_from_, word_to_) holds no White_Space and word_from_ is 0 or
    // follows White_Space: the known part of the last word, with its marks.
    std::size_t word_from_ = 0;
    std::size_t word_to_ = 0;
    WordMarks marks_;
};

}  // namespace zvk
