// The answers to a SysOp's two questions, in the words and line ends of
// the system the program is built for.
#ifndef ROTATION_COMMAND_TEXTS_H_
#define ROTATION_COMMAND_TEXTS_H_

#include <string_view>

namespace rotation {

// The release, then the copyright and the licence, as GNU tools print
// them: the screen's "version 1.1" is fixed by its layout, so only this
// tells two releases apart.
#define DICTUMBOX_VERSION_TEXT(END)                                        \
  "Dictumbox " DICTUMBOX_RELEASE END                                       \
  "Copyright (C) 2026 The Dictumbox authors." END                          \
  "License MIT: <https://opensource.org/license/mit>." END                 \
  "This is free software: you are free to change and redistribute it." END \
  "There is NO WARRANTY, to the extent permitted by law." END

// The end of each line the program writes of its own, as the system's
// own programs end theirs.
extern const std::string_view kTextLineEnd;
extern const std::string_view kVersionText;
extern const std::string_view kUsageText;
// A second word that asks for the usage where the system's own programs
// take it ("/?" on Windows); empty where there is none.
extern const std::string_view kSystemHelpWord;

}  // namespace rotation

#endif  // ROTATION_COMMAND_TEXTS_H_
