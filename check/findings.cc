// The check's report: traps kept per file and kind and said together, facts
// wrapped to the screen, all of it on standard output.
#include "check/findings.h"

#include <cstdio>
#include <cstring>

#include "check/words.h"
#include "host/failure_codes.h"
#include "host/process.h"

namespace check {
namespace {

// An 80-column screen wraps a row of 80 that ends in a line end: one
// column is left free.
constexpr int kWidestRow = 79;
constexpr int kIndent = 2;
constexpr int kCommandIndent = 4;
constexpr int kFileCount = static_cast<int>(BoardFile::kCount);
constexpr int kKindCount = static_cast<int>(Kind::kCount);
// The platform's line end is one or two bytes.
constexpr int kLongestLineEnd = 2;
constexpr const char* kFileNames[kFileCount] = {"dix.cfg", "quotes.bbs",
                                                "pointer.ndx", "auto.asc"};

struct Tally {
  int32_t count;
  int32_t first_line;
  int32_t last_line;
  bool said;
  char text[kLongestText];
};

struct {
  Tally tallies[kFileCount][kKindCount];
  int traps;
  // The run's code for the first file it could not open; 0 while none.
  int failure;
  // The code of the first row standard output refused: a report nobody
  // can read must not end as though it had been read.
  uint16_t lost_output;
} report;

void WriteRow(const char* bytes, int count, int indent) {
  char row[kLongestText + kCommandIndent + kLongestLineEnd];
  if (count > kLongestText) count = kLongestText;
  std::memset(row, ' ', static_cast<size_t>(indent));
  std::memcpy(row + indent, bytes, static_cast<size_t>(count));
  size_t ending = std::strlen(kLineEnd);
  std::memcpy(row + indent + count, kLineEnd, ending);
  if (report.lost_output != host::kNoFailure) return;
  report.lost_output = host::WriteToStandardOutput(
      row, static_cast<size_t>(indent + count) + ending);
}

// The bytes of text from start that fill at most width columns; the last
// space among them, where there is one, is where a row may break.
int FitInRow(const char* text, int start, int length, int width,
             int* last_space) {
  int columns = 0;
  int end = start;
  *last_space = -1;
  while (end < length) {
    if (StartsColumn(text[end])) {
      if (columns == width) break;
      ++columns;
    }
    if (text[end] == ' ') *last_space = end;
    ++end;
  }
  return end;
}

// Rows broken at spaces; every row but the first is indented further.
void Wrap(const char* text, int indent) {
  int length = static_cast<int>(std::strlen(text));
  int start = 0;
  while (start < length) {
    int last_space = -1;
    int end = FitInRow(text, start, length, kWidestRow - indent, &last_space);
    int next = end;
    if (end < length && text[end] == ' ') {
      next = end + 1;
    } else if (end < length && last_space > start) {
      end = last_space;
      next = last_space + 1;
    }
    WriteRow(text + start, end - start, indent);
    start = next;
    if (indent < kIndent) indent = kIndent;
  }
}

void SayMend(Kind kind, BoardFile file) {
  const Mend& mend = MendFor(kind);
  const char* name = NameOf(file);
  char text[kLongestText];
  if (mend.words != nullptr) {
    std::snprintf(text, sizeof text, mend.words, name, name);
    Wrap(text, kIndent);
  }
  if (mend.commands == nullptr) return;
  std::snprintf(text, sizeof text, mend.commands, name, name);
  for (const char* line = text; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    int length = end == nullptr ? static_cast<int>(std::strlen(line))
                                : static_cast<int>(end - line);
    WriteRow(line, length, kCommandIndent);
    line += end == nullptr ? length : length + 1;
  }
}

void SayTally(Tally& tally, Kind kind, BoardFile file) {
  tally.said = true;
  Wrap(tally.text, 0);
  if (tally.count > 1) {
    char more[kLongestText];
    std::snprintf(more, sizeof more,
                  "The same on %d more line%s, the last "
                  "line %d.",
                  tally.count - 1, tally.count == 2 ? "" : "s",
                  tally.last_line);
    Wrap(more, kIndent);
  }
  SayMend(kind, file);
}

// The kind found in a file whose first line comes first, of those not yet
// said; kKindCount when all are.
int NextToSay(BoardFile file) {
  int next = kKindCount;
  for (int kind = 0; kind < kKindCount; ++kind) {
    const Tally& tally = report.tallies[static_cast<int>(file)][kind];
    if (tally.count == 0 || tally.said) continue;
    if (next == kKindCount ||
        tally.first_line <
            report.tallies[static_cast<int>(file)][next].first_line)
      next = kind;
  }
  return next;
}

}  // namespace

const char* NameOf(BoardFile file) {
  return kFileNames[static_cast<int>(file)];
}

void Trap(Kind kind, BoardFile file, int32_t line, const char* text) {
  Tally& tally = report.tallies[static_cast<int>(file)][static_cast<int>(kind)];
  tally.last_line = line;
  if (tally.count++ > 0) return;
  ++report.traps;
  tally.first_line = line;
  if (line == kNoLine) {
    std::snprintf(tally.text, sizeof tally.text, "%s %s", NameOf(file), text);
  } else {
    std::snprintf(tally.text, sizeof tally.text, "%s line %d %s", NameOf(file),
                  line, text);
  }
}

void SumUp(BoardFile file) {
  for (int kind = NextToSay(file); kind < kKindCount; kind = NextToSay(file))
    SayTally(report.tallies[static_cast<int>(file)][kind],
             static_cast<Kind>(kind), file);
}

void FileFailed(BoardFile file, uint16_t code, const char* text) {
  if (report.failure == 0) report.failure = code;
  char said[kLongestText];
  std::snprintf(said, sizeof said, "%s %s", NameOf(file), text);
  Wrap(said, 0);
}

void Say(const char* text) { Wrap(text, 0); }

void SayRow(const char* text) {
  WriteRow(text, static_cast<int>(std::strlen(text)), 0);
}

int TrapsFound() { return report.traps; }

int ExitStatus() {
  if (report.lost_output != host::kNoFailure) return report.lost_output;
  if (report.failure != 0) return report.failure;
  return report.traps > 0 ? 1 : 0;
}

void SayLostOutput() {
  if (report.lost_output == host::kNoFailure) return;
  char text[kLongestText];
  int length = std::snprintf(text, sizeof text,
                             "dictumbox-check: write error on standard "
                             "output: code %03u\n",
                             report.lost_output % 1000u);
  host::WriteToStandardError(text, static_cast<size_t>(length));
}

}  // namespace check
