# Renders the man page as plain text for the Windows zip: mandoc's ASCII
# output without its overstrikes (a character, a backspace, the character).
# Usage: cmake -DMANDOC=... -DPAGE=dictumbox.1 -DTEXT=dictumbox.txt -P plain_text.cmake
execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${PAGE}
  OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc could not render ${PAGE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
# Windows' own editors read CR LF.
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
