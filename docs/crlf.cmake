# Writes a text with CR LF line ends, as Windows' own editors read it.
# Usage: cmake -DIN=text -DOUT=text.txt -P crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
