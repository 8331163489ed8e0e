// What the check learns of the board, shared by its steps: the facts the
// summary says, and the display file the next run would write, caught.
#ifndef CHECK_CHECK_STATE_H_
#define CHECK_CHECK_STATE_H_

#include <cstdint>

namespace check {

// Room for the display file of any real quote; a longer one is shown in
// part, with the count of the rest.
constexpr int kKeptDisplayBytes = 4096;
// The counted lines the pointer reaches: it counts in 16 bits.
constexpr int32_t kReachableLines = 32768;

// Where a pointer leads in the rotation.
struct Place {
  // The counted line a run starts at for it, and its line in an editor.
  int32_t line;
  int32_t editor_line;
  // Within which quote (1 for the first), and whether at its start.
  bool found;
  int quote;
  bool at_start;
  int32_t quote_line;
  int32_t quote_editor_line;
  // Where the quote after it starts.
  int32_t next_line;
  int32_t next_editor_line;
};

struct Facts {
  bool config_read;
  bool pointer_read;
  bool quotes_read;
  int64_t header_bytes;
  // The number in pointer.ndx, and as the run keeps it.
  int32_t pointer_value;
  int16_t pointer;
  // The next run, made with the display file caught.
  bool posted;
  bool posted_fallback;
  int16_t posted_lines;
  int16_t next_pointer;
  // The rotation over the whole quote file.
  int32_t lines;
  int quotes;
  bool comes_round_by_fallback;
  bool goes_straight_back;
  bool stops_early;
  Place pointer_place;
  Place next_place;
};

struct Display {
  uint8_t bytes[kKeptDisplayBytes];
  int kept;
  int64_t total;
  bool keeping;
};

// The one instance of each, owned by the board's check.
extern Facts Board;
extern Display Caught;

// The rotation from its first quote on, as run after run would post it,
// and a survey of every line of the quote file.
void SurveyQuotes();
// The facts, the display file the next run writes, and the verdict.
void SumUpBoard();

}  // namespace check

#endif  // CHECK_CHECK_STATE_H_
