// The boxed banner that opens every run and the summary that closes it.
#ifndef CONSOLE_BANNER_H_
#define CONSOLE_BANNER_H_

namespace console {

// The maker's board, shown in the banner: (NNN) NNN-NNNN keeps the box
// 31 columns wide. 555-01xx numbers are reserved for fiction.
constexpr char kBoardTelephone[] = "(555) 010-0437";

void ShowBanner();
void ShowSummary();

}  // namespace console

#endif  // CONSOLE_BANNER_H_
