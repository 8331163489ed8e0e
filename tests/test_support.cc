// Files and boards for the tests, the same on every host.
#include "tests/test_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// Reads and writes whole files in binary mode, so a board's "\r\n" line ends pass unchanged on
// every host, and lays out a board from three such files.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, just as an empty one does.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

size_t FileSize(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  // A missing file counts as 0 bytes, so pair this with FileExists where the difference matters.
  return error ? 0 : static_cast<size_t>(size);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

void WriteBoard(const ScopedTempDir& dir, const Board& board) {
  WriteFile(dir.File("dix.cfg"), board.config);
  WriteFile(dir.File("quotes.bbs"), board.quotes);
  WriteFile(dir.File("pointer.ndx"), board.pointer);
}

}  // namespace testing_support
