// The pointer file as read and written, and the decimal form of numbers.
#include "streams/number_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/failure_codes.h"
#include "host/host.h"
#include "streams/text_stream.h"
#include "tests/test_support.h"

namespace streams {
namespace {

using host::kMalformedNumber;
using host::kNoFailure;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// The expected number is what is left after the cast to 16 bits, not what ReadNumber returns: for
// 70000 it is 70000 - 65536 = 4464.
struct PointerCase {
  std::string bytes;
  std::optional<int16_t> line_number;  // empty: the number is malformed
};

// A token keeps its first 32 bytes and drops the rest: 32 zeros and a 7 give 0, and in 31 zeros
// followed by "1x" the x falls away unseen. The decimal limit is tested before the sign is
// applied, so -2147483648 is malformed too, while hexadecimal may fill all 32 bits. Literals are
// split behind \x1a and the like where the next character would otherwise be read as part of the
// escape.
const PointerCase kPointerFiles[] = {
    {"", 0},
    {"\r\n  \t\r\n\t ", 0},
    {"\r\n\r\n  7\r\n", 7},
    {"7", 7},
    {"+7", 7},
    {"-3", -3},
    {"00012", 12},
    {"$1F", 31},
    {"$1f", 31},
    {"-$1F", -31},
    {"12 abc\r\n", 12},
    {"5\n6\r\n", 5},
    {"\t\t42\r\n", 42},
    {"12abc", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"0x1F", std::nullopt},
    {"abc", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"--3", std::nullopt},
    {"+-3", std::nullopt},
    {"$-1", std::nullopt},
    {"$G", std::nullopt},
    {"32767", 32767},
    {"32768", -32768},
    {"-32768", -32768},
    {"-32769", 32767},
    {"65536", 0},
    {"70000", 4464},
    {"99999", -31073},
    {"2147483647", -1},
    {"2147483648", std::nullopt},
    // Times ten wraps past 32 bits to 0 here, unless the digit loop stops.
    {"4294967296", std::nullopt},
    {"-2147483647", 1},
    {"-2147483648", std::nullopt},
    {"$FFFF", -1},
    {"$7FFFFFFF", -1},
    {"$80000000", 0},
    {"$FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$000000000001", 1},
    {"\x1a"
     "7",
     0},
    {"7\x1a"
     "9",
     7},
    {std::string(32, '0') + "7", 0},
    {std::string(31, '0') + "7", 7},
    {std::string(31, '0') + "1x", 1},
    {std::string(1, '1').append(40, '0'), std::nullopt},
    {"8\r\n9\r\n", 8},
    {"\x80"
     "5",
     std::nullopt},
    {"\x01\x1f"
     "9",
     9},
};

// The pointer file read and written through a stream over a real file.
class PointerFileTest : public ::testing::Test {
 protected:
  void SetUp() override { host::Install(host::PlatformHost()); }
};

TEST_F(PointerFileTest, ReadsEveryShapeOfPointerFile) {
  ScopedTempDir dir;
  for (const PointerCase& c : kPointerFiles) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    WriteFile(dir.File("pointer.ndx"), c.bytes);
    // A malformed case leaves its code pending. While one is pending, ReadNumber returns 0 without
    // reading, so each case has to start from a cleared state.
    ResetStreams();
    TextStream stream;
    Bind(stream, dir.File("pointer.ndx").c_str());
    OpenForReading(stream);
    int32_t value = ReadNumber(stream);
    // Takes the rest of the line, such as " abc" behind 12, which must raise no failure. After a
    // malformed number it returns at once and leaves the code as it is.
    SkipLine(stream);
    int16_t line_number = static_cast<int16_t>(value);
    if (c.line_number) {
      EXPECT_EQ(PendingError, kNoFailure);
      EXPECT_EQ(line_number, *c.line_number);
    } else {
      EXPECT_EQ(PendingError, kMalformedNumber);
      EXPECT_EQ(value, 0);
    }
    Close(stream);
  }
  // The pending code outlives the test's own stream, so none is left for the next test.
  ResetStreams();
}

TEST_F(PointerFileTest, NumberStopsInFrontOfTheByteThatEndsIt) {
  ScopedTempDir dir;
  WriteFile(dir.File("p"),
            "  42\x1a"
            "x");
  ResetStreams();
  TextStream stream;
  Bind(stream, dir.File("p").c_str());
  OpenForReading(stream);
  EXPECT_EQ(ReadNumber(stream), 42);
  EXPECT_EQ(ReadChar(stream), kEndOfFileMark);
  // ReadChar also returns the end mark when nothing can be read; getting the x shows that the mark
  // before it was a real byte, left in place by ReadNumber and then taken.
  EXPECT_EQ(ReadChar(stream), 'x');
  Close(stream);
}

TEST_F(PointerFileTest, WritesDecimalAndLineEndThatReadBackTheSame) {
  const struct {
    int16_t line_number;
    const char* bytes;
  } kWritten[] = {
      {1, "1\r\n"},           {12, "12\r\n"},       {0, "0\r\n"},
      {-32768, "-32768\r\n"}, {32767, "32767\r\n"}, {-1, "-1\r\n"},
  };
  ScopedTempDir dir;
  for (const auto& c : kWritten) {
    SCOPED_TRACE(c.line_number);
    ResetStreams();
    TextStream stream;
    Bind(stream, dir.File("pointer.ndx").c_str());
    CreateForWriting(stream);
    WriteNumber(stream, c.line_number);
    WriteLineEnd(stream);
    // The few bytes written wait in the stream's buffer until the close, so the file can be
    // compared only after it.
    Close(stream);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), c.bytes);
    // Closing keeps the bound name, so the same stream opens again without another Bind.
    OpenForReading(stream);
    EXPECT_EQ(static_cast<int16_t>(ReadNumber(stream)), c.line_number);
    Close(stream);
  }
}

TEST(NumberFormatTest, DecimalFormOfTheExtremes) {
  uint8_t form[kLongestDecimalForm];
  const struct {
    int32_t value;
    const char* text;
  } kForms[] = {{0, "0"},
                {-5, "-5"},
                {INT32_MAX, "2147483647"},
                {INT32_MIN, "-2147483648"}};
  for (const auto& c : kForms) {
    int length = FormatDecimal(c.value, form);
    // The form has no terminating zero, and -2147483648 fills all 11 bytes, so the string is built
    // from the returned length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(form), length), c.text);
  }
}

}  // namespace
}  // namespace streams
