// A whole run of the program over a huge quote file, measured from outside:
// its peak memory is the process's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_support.h"

namespace rotation {
namespace {

using testing_support::Board;
using testing_support::ReadFile;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::WriteBoard;

// The copy holds one line at a time in nothing but the streams' buffers:
// memory stays flat however long the quote.
TEST(FlatMemoryTest, HugeQuoteFileWithoutSeparatorEndsInFlatMemory) {
#ifdef DICTUMBOX_SANITIZED
  constexpr size_t kQuoteBytes = 10 * 1000 * 1000;  // sanitizers are slower
#else
  constexpr size_t kQuoteBytes = 100 * 1000 * 1000;
#endif
  ScopedTempDir small_dir, huge_dir;
  WriteBoard(small_dir, Board{});
  Board board;
  board.quotes = std::string(kQuoteBytes, 'q');
  WriteBoard(huge_dir, board);
  RunResult small = RunDictumbox(small_dir.path());
  RunResult huge = RunDictumbox(huge_dir.path());
  EXPECT_EQ(huge.status, 0);
  EXPECT_EQ(testing_support::FileSize(huge_dir.File("auto.asc")),
            12 + 2 + kQuoteBytes + 2 + 4);
  EXPECT_EQ(ReadFile(huge_dir.File("pointer.ndx")), "1\r\n");
  EXPECT_LE(huge.peak_memory_kib, small.peak_memory_kib + 256);
}

}  // namespace
}  // namespace rotation
