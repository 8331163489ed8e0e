// The check's summary: the header and prefix code, the quotes and their
// lines, where the pointer stands, the display file the next run writes and
// the pointer it leaves, then the verdict.
#include <cstdio>

#include "check/check_state.h"
#include "check/findings.h"
#include "check/words.h"
#include "rotation/run_state.h"
#include "streams/text_stream.h"

namespace check {
namespace {

// A row of the display file's picture: the line's number, then its glyphs.
constexpr int kShownGlyphs = 72;
// Continuation rows count too, so at most 32 × (72 + 2) = 2,368 bytes are drawn, fewer than
// kKeptDisplayBytes: for a longer file this cap ends the picture before the kept bytes run out.
constexpr int kMostShownRows = 32;
// A part of a sentence: where a pointer leads, what a run posts.
constexpr int kLongestPhrase = 160;

void SayConfig() {
  long long header = Board.header_bytes;
  // Zeroed and one byte longer than the longest glyph, so the text ends in a NUL whatever length
  // GlyphOf writes.
  char glyph[kLongestGlyph + 1] = {};
  GlyphOf(rotation::Run.PrefixCode, glyph);
  char text[kLongestText];
  std::snprintf(text, sizeof text,
                "dix.cfg: a header line of %lld byte%s, and the prefix code %s "
                "(byte %u).",
                header, header == 1 ? "" : "s", glyph,
                rotation::Run.PrefixCode);
  Say(text);
}

void SayQuotes() {
  char text[kLongestText];
  // Exactly 32,768 lines still reads "of"; 32,769 is the first count that reads "more than". The
  // number is spelled out in the text, so it has to change together with kReachableLines.
  std::snprintf(text, sizeof text,
                "quotes.bbs: %d quote%s in %d counted line%s, %s the 32,768 "
                "that the pointer can count.",
                Board.quotes, Board.quotes == 1 ? "" : "s", Board.lines,
                Board.lines == 1 ? "" : "s",
                Board.lines > kReachableLines ? "more than" : "of");
  Say(text);
  if (Board.comes_round_by_fallback)
    Say("After the last quote, one run posts the fallback quote, then the "
        "first quote comes again (end the file right after the last * to "
        "go straight back).");
  // At most one of these two sentences is said: going straight back closes the rotation, and
  // coming round by the fallback needs it still open. Neither is said when the rotation stops
  // early or the pointer wraps.
  if (Board.goes_straight_back)
    Say("After the last quote the first comes again.");
}

// A place said in words: "the start of quote 4 (quotes.bbs line 7)".
void Describe(const Place& place, char* text, int size) {
  // Tested first, because the quote's number and lines are filled in only once the survey has
  // located the place.
  if (!place.found) {
    std::snprintf(text, static_cast<size_t>(size),
                  "past the last quote, so a run posts the fallback quote "
                  "and sets the pointer to 1");
  } else if (place.at_start) {
    std::snprintf(text, static_cast<size_t>(size),
                  "the start of quote %d (quotes.bbs line %d)", place.quote,
                  place.quote_editor_line);
  } else {
    std::snprintf(text, static_cast<size_t>(size),
                  "quotes.bbs line %d, inside quote %d, which starts at line "
                  "%d",
                  place.editor_line, place.quote, place.quote_editor_line);
  }
}

// A pointer inside a quote, as an insert above it leaves it.
void JudgePointer() {
  const Place& place = Board.pointer_place;
  char text[kLongestText];
  // Comes before the test for a place inside a quote: such a run starts at the first quote, so the
  // place alone would look sound. INT16_MIN is left to that second test.
  if (Board.pointer < 1 && Board.pointer != INT16_MIN) {
    std::snprintf(text, sizeof text,
                  "holds %d: a run starts at the first quote but counts "
                  "its lines from %d, not 1, so the pointer it writes falls "
                  "short of the next quote (write 1 into it).",
                  Board.pointer, Board.pointer);
    Trap(Kind::kPointerPlace, BoardFile::kPointer, kNoLine, text);
  } else if (place.found && !place.at_start) {
    std::snprintf(
        text, sizeof text,
        "holds %d, quotes.bbs line %d, inside quote %d, as after a "
        "quote was added above it: the next run posts %s, and "
        "quote %d follows at line %d (write %d into it to post "
        "quote %d whole).",
        Board.pointer, place.editor_line, place.quote,
        Board.posted && Board.posted_lines == 0 ? "an empty quote"
                                                : "the rest of that quote",
        place.quote + 1, place.next_editor_line, place.quote_line, place.quote);
    Trap(Kind::kPointerPlace, BoardFile::kPointer, kNoLine, text);
  }
}

void SayPointer() {
  char where[kLongestPhrase];
  Describe(Board.pointer_place, where, sizeof where);
  char text[kLongestText];
  // They differ when the number does not fit 16 bits: 40000 is kept as -25536.
  if (Board.pointer_value != Board.pointer) {
    std::snprintf(text, sizeof text,
                  "pointer.ndx: %d, which a run reads as %d (it keeps 16 "
                  "bits): %s.",
                  Board.pointer_value, Board.pointer, where);
  } else {
    std::snprintf(text, sizeof text, "pointer.ndx: %d, %s.", Board.pointer,
                  where);
  }
  Say(text);
}

// The caller makes sure that at is below Caught.kept. A CR or LF alone, or a CR as the last kept
// byte, is no line end and is drawn as a glyph.
bool LineEndAt(int at) {
  return Caught.bytes[at] == streams::kCarriageReturn && at + 1 < Caught.kept &&
         Caught.bytes[at + 1] == streams::kLineFeed;
}

// The display file's lines as the next run writes them, CR LF ending each
// and any other byte shown as the PC shows it; a long line goes on in rows
// without a number of their own.
void ShowDisplay() {
  char row[kLongestText];
  int line = 1, at = 0, rows = 0;
  bool continued = false;
  while (at < Caught.kept && rows < kMostShownRows) {
    // Both prefixes take seven columns, which with 72 glyphs fills the 79 that a row may have.
    int length = continued ? std::snprintf(row, sizeof row, "     | ")
                           : std::snprintf(row, sizeof row, "%4d | ", line);
    // Counts glyphs rather than bytes of text, since one glyph may take several bytes in the row;
    // length follows the bytes.
    for (int glyphs = 0;
         at < Caught.kept && glyphs < kShownGlyphs && !LineEndAt(at); ++glyphs)
      length += GlyphOf(Caught.bytes[at++], row + length);
    row[length] = '\0';
    SayRow(row);
    ++rows;
    // A line of exactly 72 bytes has its CR LF next, so it is not continued and leaves no blank
    // row behind it; one of 100 bytes goes on with 28 in a second row.
    continued = at < Caught.kept && !LineEndAt(at);
    if (at < Caught.kept && LineEndAt(at)) {
      at += 2;
      ++line;
    }
  }
  // Covers both the kept bytes that the row cap left out and those never kept: a single line of
  // 3,000 bytes shows 32 × 72 = 2,304 and reports 696 more.
  if (Caught.total > at) {
    char more[kLongestText];
    std::snprintf(more, sizeof more, "     | ... and %lld bytes more",
                  static_cast<long long>(Caught.total - at));
    SayRow(more);
  }
}

void SayNextRun() {
  char what[kLongestPhrase];
  const Place& place = Board.pointer_place;
  if (Board.posted_fallback) {
    std::snprintf(what, sizeof what, "the fallback quote");
  } else if (Board.posted_lines == 0) {
    std::snprintf(what, sizeof what, "an empty quote");
  } else if (place.found && place.at_start) {
    std::snprintf(what, sizeof what, "quote %d", place.quote);
  } else {
    std::snprintf(what, sizeof what, "the rest of quote %d", place.quote);
  }
  char text[kLongestText];
  std::snprintf(text, sizeof text,
                "The next run posts %s, and auto.asc will hold:", what);
  Say(text);
  ShowDisplay();
  char where[kLongestPhrase];
  Describe(Board.next_place, where, sizeof where);
  // Replaces what Describe wrote, which tells where the run starts but not that its line count is
  // off.
  if (Board.next_pointer < 1 && Board.next_pointer != INT16_MIN)
    std::snprintf(where, sizeof where,
                  "below 1, so the run after starts at the first quote but "
                  "counts its lines from %d",
                  Board.next_pointer);
  std::snprintf(text, sizeof text, "Then pointer.ndx holds %d: %s.",
                Board.next_pointer, where);
  Say(text);
}

void SayVerdict() {
  char text[kLongestText];
  // Statuses 0 and 1 speak only of traps; anything higher is a failure's code and outranks the
  // count of traps.
  if (ExitStatus() > 1) {
    Say("No run can work on this board until the files above are mended.");
  } else if (TrapsFound() == 0) {
    Say("No traps found: the board is ready.");
  } else {
    std::snprintf(text, sizeof text, "%d %s found, each said above.",
                  TrapsFound(), TrapsFound() == 1 ? "trap" : "traps");
    Say(text);
  }
}

}  // namespace

void SumUpBoard() {
  // Has to run before SumUp, which says only the traps kept so far: one added later would be
  // counted in the verdict without having been said above it.
  if (Board.pointer_read && Board.quotes_read) JudgePointer();
  SumUp(BoardFile::kPointer);
  if (Board.config_read) SayConfig();
  if (Board.quotes_read) SayQuotes();
  if (Board.pointer_read && Board.quotes_read) SayPointer();
  if (Board.posted) SayNextRun();
  if (Board.config_read && Board.quotes_read && !Board.pointer_read &&
      ExitStatus() <= 1)
    Say("Until pointer.ndx holds a number, no run posts a quote.");
  SayVerdict();
}

}  // namespace check
