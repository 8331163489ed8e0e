// The colour console: the current text attribute, the screen output stream
// and the break key, on the operator's terminal.
#ifndef CONSOLE_CONSOLE_H_
#define CONSOLE_CONSOLE_H_

#include <csignal>
#include <cstdint>

#include "streams/text_stream.h"

namespace console {

// PC palette numbers; the program stores these foregrounds on black.
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kLightBlue = 9;
constexpr uint8_t kLightGreen = 10;
constexpr uint8_t kLightCyan = 11;
constexpr uint8_t kLightRed = 12;
constexpr uint8_t kLightMagenta = 13;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;

struct Terminal;

// What the console remembers through the run, in one place.
struct ConsoleState {
  // Bits 0-3 foreground, 4-6 background, 7 blink. A plain store; it colours
  // what is drawn, cleared and scrolled in from then on.
  uint8_t TextAttribute = kLightGrey;
  // A device stream: each statement's bytes are shown when it ends.
  streams::TextStream ScreenOutput;
  volatile std::sig_atomic_t BreakPending = 0;
  // The terminal the run draws on: the one installed when it started.
  const Terminal* terminal = nullptr;
};
extern ConsoleState Console;

void StartConsole();
// Sets the console and the terminal installed back as a process starts
// with them. A run never calls it; a test process that makes run after run
// inside itself does, between them.
void ResetConsole();
void ClearScreen();
// Shows the bytes by the PC console's rules, then acts on a pending break.
void ConsoleWrite(const uint8_t* bytes, int count);
// Ends the run with "^C" and status 255 when a break is pending.
void ActOnBreak();

// A screen text is written in pieces: each piece's colour is stored, then
// the piece is one write statement, checked like every other.
void ShowPiece(uint8_t colour, const char* text);
// A row's last piece, closed by the line end in the same statement.
void ShowLastPiece(uint8_t colour, const char* text);
// A line end as a statement of its own, in the colour in force.
void ShowLineEnd();

}  // namespace console

#endif  // CONSOLE_CONSOLE_H_
