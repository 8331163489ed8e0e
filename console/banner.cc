// The banner and the closing summary: fixed texts, pieces and colours.
#include "console/banner.h"

#include "console/console.h"
#include "streams/text_stream.h"

namespace console {
namespace {

using streams::CheckIo;

constexpr uint8_t kTopLeft = 218;
constexpr uint8_t kHorizontal = 196;
constexpr uint8_t kTopRight = 191;
constexpr uint8_t kVertical = 179;
constexpr uint8_t kBottomLeft = 192;
constexpr uint8_t kBottomRight = 217;
constexpr int kBoxInside = 29;
constexpr int16_t kIndent = 24;

static_assert(sizeof kBoardTelephone - 1 == 14);

// One write statement in the given colour.
void Piece(uint8_t colour, const char* text) {
  TextAttribute = colour;
  streams::WriteText(ScreenOutput, text);
  streams::EndStatement(ScreenOutput);
  CheckIo();
}

// A row's last piece, closed by the line end in the same statement.
void LastPiece(uint8_t colour, const char* text) {
  TextAttribute = colour;
  streams::WriteText(ScreenOutput, text);
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
}

void Indent() {
  TextAttribute = kWhite;
  streams::WriteText(ScreenOutput, "", kIndent);
  streams::EndStatement(ScreenOutput);
  CheckIo();
}

void LineEnd() {
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
}

// A box row that is one piece: a corner or edge, 29 fill bytes, another.
void WholeRow(uint8_t left, uint8_t fill, uint8_t right) {
  Indent();
  TextAttribute = kWhite;
  streams::WriteChar(ScreenOutput, left);
  for (int i = 0; i < kBoxInside; ++i) streams::WriteChar(ScreenOutput, fill);
  streams::WriteChar(ScreenOutput, right);
  LineEnd();
}

void Edge(const char* spaces) {
  streams::WriteChar(ScreenOutput, kVertical);
  streams::WriteText(ScreenOutput, spaces);
  streams::EndStatement(ScreenOutput);
  CheckIo();
}

void EdgeAfter(const char* spaces) {
  TextAttribute = kWhite;
  streams::WriteText(ScreenOutput, spaces);
  streams::WriteChar(ScreenOutput, kVertical);
  LineEnd();
}

}  // namespace

void ShowBanner() {
  ClearScreen();
  LineEnd();
  TextAttribute = kWhite;
  WholeRow(kTopLeft, kHorizontal, kTopRight);
  WholeRow(kVertical, ' ', kVertical);

  Indent();
  Edge("    ");
  Piece(kLightBlue, "Dictumbox version 1.1");
  EdgeAfter("    ");

  Indent();
  Edge("   ");
  Piece(kYellow, "Written by ");
  Piece(kLightGreen, "Penhallowick");
  EdgeAfter("   ");

  WholeRow(kVertical, ' ', kVertical);

  Indent();
  Edge("    ");
  Piece(kLightCyan, "For more info, call:");
  EdgeAfter("     ");

  Indent();
  Edge("     ");
  Piece(kLightMagenta, "Ravenfieldhold BBS");
  EdgeAfter("      ");

  Indent();
  Edge("       ");
  Piece(kLightGreen, kBoardTelephone);
  EdgeAfter("        ");

  Indent();
  Edge("      ");
  Piece(kYellow, "SysOp: ");
  Piece(kLightRed, "Tallowcap");
  EdgeAfter("       ");

  WholeRow(kVertical, ' ', kVertical);
  WholeRow(kBottomLeft, kHorizontal, kBottomRight);
  LineEnd();
}

void ShowSummary() {
  TextAttribute = kYellow;
  LineEnd();
  LineEnd();
  Piece(kYellow, "Auto.Asc");
  LastPiece(kWhite, " has been created.");
  Piece(kYellow, "Pointer.Ndx");
  LastPiece(kWhite, " has been updated.");
  Piece(kLightGreen, "Thanks for using ");
  Piece(kLightBlue, "Dictumbox v1.1");
  LastPiece(kLightGreen, "!");
  LineEnd();
  TextAttribute = kLightGrey;
}

}  // namespace console

