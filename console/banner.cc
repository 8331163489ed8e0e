// The banner and the closing summary: fixed texts, pieces and colours.
#include "console/banner.h"

#include "console/console.h"
#include "streams/check_points.h"
#include "streams/text_stream.h"

namespace console {

namespace {

using streams::CheckIo;

// Draws the banner and the summary as a series of checked write statements on
// Console.ScreenOutput, so StartConsole must have run first. A text row of the box goes through
// Indent, Edge, one or more coloured pieces and EdgeAfter, in that order, while WholeRow draws a
// plain row by itself. The spaces passed to Edge and EdgeAfter must bring the pieces to kBoxInside
// columns.
constexpr uint8_t kTopLeft = 218;
constexpr uint8_t kHorizontal = 196;
constexpr uint8_t kTopRight = 191;
constexpr uint8_t kVertical = 179;
constexpr uint8_t kBottomLeft = 192;
constexpr uint8_t kBottomRight = 217;
constexpr int kBoxInside = 29;
constexpr int16_t kIndent = 24;

// The number's row is 7 spaces, 14 characters and 8 spaces, which makes 29; sizeof also counts the
// closing zero.
static_assert(sizeof kBoardTelephone - 1 == 14);

constexpr char kVersionRow[] = "Dictumbox version " DICTUMBOX_VERSION;
constexpr char kThanksName[] = "Dictumbox v" DICTUMBOX_VERSION;
// The box is 31 columns wide: a version of another length needs new spaces.
static_assert(sizeof kVersionRow - 1 == 21);

void Indent() {
  Console.TextAttribute = kWhite;
  // An empty text in a field of 24 gives 24 blanks, so the box's left edge stands in column 25.
  streams::WriteText(Console.ScreenOutput, "", kIndent);
  streams::EndStatement(Console.ScreenOutput);
  CheckIo(streams::kShowingBannerIndent);
}

// A box row that is one piece: a corner or edge, 29 fill bytes, another.
void WholeRow(uint8_t left, uint8_t fill, uint8_t right) {
  Indent();
  streams::WriteChar(Console.ScreenOutput, left);
  for (int i = 0; i < kBoxInside; ++i)
    streams::WriteChar(Console.ScreenOutput, fill);
  streams::WriteChar(Console.ScreenOutput, right);
  ShowLineEnd();
}

void Edge(const char* spaces) {
  streams::WriteChar(Console.ScreenOutput, kVertical);
  streams::WriteText(Console.ScreenOutput, spaces);
  // The statement ends here because its bytes are shown in the colour in force at its end: left
  // open, the edge would take the next piece's colour. The white itself comes from Indent.
  streams::EndStatement(Console.ScreenOutput);
  CheckIo(streams::kShowingBannerEdge);
}

void EdgeAfter(const char* spaces) {
  // The piece before has left its own colour in force.
  Console.TextAttribute = kWhite;
  streams::WriteText(Console.ScreenOutput, spaces);
  streams::WriteChar(Console.ScreenOutput, kVertical);
  ShowLineEnd();
}

}  // namespace

void ShowBanner() {
  ClearScreen();
  // Leaves the top row empty, so the box begins on the second.
  ShowLineEnd();
  Console.TextAttribute = kWhite;
  WholeRow(kTopLeft, kHorizontal, kTopRight);
  WholeRow(kVertical, ' ', kVertical);

  Indent();
  Edge("    ");
  ShowPiece(kLightBlue, kVersionRow);
  EdgeAfter("    ");

  Indent();
  Edge("   ");
  // Two pieces share this row: 3 + 11 + 12 + 3 = 29.
  ShowPiece(kYellow, "Written by ");
  ShowPiece(kLightGreen, "Penhallowick");
  EdgeAfter("   ");

  WholeRow(kVertical, ' ', kVertical);

  Indent();
  Edge("    ");
  ShowPiece(kLightCyan, "For more info, call:");
  EdgeAfter("     ");

  Indent();
  Edge("     ");
  ShowPiece(kLightMagenta, "Ravenfieldhold BBS");
  EdgeAfter("      ");

  Indent();
  Edge("       ");
  ShowPiece(kLightGreen, kBoardTelephone);
  EdgeAfter("        ");

  Indent();
  Edge("      ");
  ShowPiece(kYellow, "SysOp: ");
  ShowPiece(kLightRed, "Tallowcap");
  EdgeAfter("       ");

  WholeRow(kVertical, ' ', kVertical);
  WholeRow(kBottomLeft, kHorizontal, kBottomRight);
  ShowLineEnd();
}

void ShowSummary() {
  Console.TextAttribute = kYellow;
  ShowLineEnd();
  ShowLineEnd();
  ShowPiece(kYellow, "Auto.Asc");
  ShowLastPiece(kWhite, " has been created.");
  ShowPiece(kYellow, "Pointer.Ndx");
  ShowLastPiece(kWhite, " has been updated.");
  ShowPiece(kLightGreen, "Thanks for using ");
  ShowPiece(kLightBlue, kThanksName);
  ShowLastPiece(kLightGreen, "!");
  ShowLineEnd();
  // Stored after the last line end, so it recolours nothing of the summary.
  Console.TextAttribute = kLightGrey;
}

}  // namespace console
