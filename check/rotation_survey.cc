// The rotation over the whole quote file: a walker passes the counted lines
// as the run's skip does, each quote is posted by the run's own copy from
// where it starts, and a second reader gives every byte to the survey, so
// that each counted line has the line an editor shows it on.
#include <cstdio>

#include "check/byte_survey.h"
#include "check/check_state.h"
#include "check/findings.h"
#include "host/failure_codes.h"
#include "rotation/run_state.h"
#include "streams/text_stream.h"

namespace check {
namespace {

using rotation::Files;
using rotation::Run;

struct {
  streams::TextStream walker;
  streams::TextStream bytes;
  int64_t bytes_surveyed;
  // The counted line the rotation's next quote starts at, and the pointer
  // that names it; open until the rotation goes back to its first quote.
  int32_t start;
  int16_t pointer;
  bool open;
  // The first counted line no pointer reaches, once the count has wrapped.
  int32_t unreachable;
} survey;

bool Stopped() {
  uint16_t code = streams::TakePendingFailure();
  if (code == host::kNoFailure) return false;
  FileFailed(BoardFile::kQuotes, code,
             "could not be read to its end, so a run may stop there too.");
  return true;
}

void SurveyUpTo(int64_t place) {
  while (survey.bytes_surveyed < place) {
    SurveyByte(streams::ReadChar(survey.bytes));
    ++survey.bytes_surveyed;
  }
}

void SurveyToEnd() {
  while (!streams::AtPhysicalEnd(survey.bytes))
    SurveyByte(streams::ReadChar(survey.bytes));
  EndSurvey();
}

void NoteEditorLine(Place& place, int32_t line, int32_t editor_line) {
  if (place.line == line) place.editor_line = editor_line;
  if (place.found && place.next_line == line)
    place.next_editor_line = editor_line;
}

// A pointer whose line falls within the quote just posted.
void Locate(Place& place, int32_t next_line, int32_t editor_line) {
  if (place.found || place.line < survey.start || place.line >= next_line)
    return;
  place.found = true;
  place.quote = Board.quotes;
  place.at_start = place.line == survey.start;
  place.quote_line = survey.start;
  place.quote_editor_line = editor_line;
  place.next_line = next_line;
}

// What the quote the run's copy just posted says of the file.
void JudgeQuote(int16_t copied, int32_t editor_line) {
  if (copied == 0)
    Trap(Kind::kEmptyQuote, BoardFile::kQuotes, editor_line,
         "is a separator with no quote above it: a run posts an empty quote "
         "here.");
  if (Run.QuoteFileRanOut)
    Trap(Kind::kNoSeparator, BoardFile::kQuotes, editor_line,
         "begins the last quote, which has no separator line behind it: a "
         "run posts the rest of the file as its quote.");
}

// The run's next pointer, and where it really leads: past 32,767 the
// number wraps, and a run starts at the first line again.
void FollowPointer(int16_t next, int32_t next_line) {
  if (next == 1) {
    survey.open = false;
    Board.goes_straight_back = !Run.QuoteFileRanOut;
  } else if (rotation::StartLineFor(next) != next_line) {
    survey.open = false;
    survey.unreachable = next_line;
  } else {
    survey.start = next_line;
    survey.pointer = next;
  }
}

// The quote that starts where the walker stands, posted by the run's copy.
void PostFrom(int64_t place, int32_t editor_line) {
  streams::MoveReadingTo(Files.QuoteFile, place);
  Run.LineNumber = survey.pointer;
  if (rotation::PostQuote()) {
    survey.open = false;
    Board.stops_early = true;
    Trap(Kind::kRotationStops, BoardFile::kQuotes, editor_line,
         "begins with a byte 26, which a run takes for the end of the file: "
         "the rotation starts again at its first quote here, and the quotes "
         "behind it are never shown.");
    return;
  }
  ++Board.quotes;
  int16_t copied = static_cast<int16_t>(Run.LineNumber - survey.pointer);
  JudgeQuote(copied, editor_line);
  // The copy ends on the separator's line or passes the line after a line
  // ending in *: either way the next quote starts one line further on.
  int32_t next_line = survey.start + copied + 1;
  Locate(Board.pointer_place, next_line, editor_line);
  Locate(Board.next_place, next_line, editor_line);
  rotation::NextStartLine();
  FollowPointer(Run.LineNumber, next_line);
}

void SayUnreachable(int32_t editor_line) {
  char text[kLongestText];
  std::snprintf(text, sizeof text,
                "begins counted line %d: past the %d lines the pointer can "
                "count, so no run reaches this quote or any after it.",
                survey.unreachable, kReachableLines);
  Trap(Kind::kBeyondLimit, BoardFile::kQuotes, editor_line, text);
}

// One counted line: its place noted, a quote posted where one starts.
void PassCountedLine(int64_t place) {
  int32_t line = Board.lines + 1;
  int32_t editor_line = SurveyLine();
  NoteEditorLine(Board.pointer_place, line, editor_line);
  NoteEditorLine(Board.next_place, line, editor_line);
  if (survey.open && line == survey.start) PostFrom(place, editor_line);
  if (line == survey.unreachable) SayUnreachable(editor_line);
  rotation::SkipCountedLine(survey.walker);
  ++Board.lines;
}

void OpenReaders() {
  streams::Bind(survey.walker, Files.QuoteFile.name);
  streams::Bind(survey.bytes, Files.QuoteFile.name);
  streams::OpenForReading(survey.walker);
  streams::OpenForReading(survey.bytes);
  streams::OpenForReading(Files.QuoteFile);
}

}  // namespace

void SurveyQuotes() {
  survey = decltype(survey){};
  survey.start = 1;
  survey.pointer = 1;
  survey.open = true;
  Board.pointer_place.line = rotation::StartLineFor(Board.pointer);
  Board.next_place.line = rotation::StartLineFor(Board.next_pointer);
  BeginSurvey(BoardFile::kQuotes, Scope::kQuotes);
  OpenReaders();
  if (Stopped()) return;
  for (;;) {
    int64_t place = streams::ReadingPlace(survey.walker);
    SurveyUpTo(place);
    bool at_end = streams::AtPhysicalEnd(survey.walker);
    if (Stopped()) return;
    if (at_end) break;
    PassCountedLine(place);
    if (Stopped()) return;
  }
  Board.comes_round_by_fallback = survey.open && Board.quotes > 0;
  SurveyToEnd();
  Stopped();
  if (Board.lines == 0)
    Trap(Kind::kNoQuotes, BoardFile::kQuotes, kNoLine,
         "is empty: every run posts the fallback quote.");
}

}  // namespace check
