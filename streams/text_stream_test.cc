// Text streams over real files: byte rules, buffering, and failure codes.
#include "streams/text_stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "host/failure_codes.h"
#include "host/host.h"
#include "tests/test_support.h"

namespace streams {
namespace {

using host::kAccessDenied;
using host::kDiskFull;
using host::kFileNotFound;
using host::kGeneralFailure;
using host::kNoFailure;
using host::kNoFreeHandle;
using host::kNotBound;
using host::kNotOpen;
using host::kNotOpenForReading;
using host::kNotOpenForWriting;
using host::kPathNotFound;
using host::kReadFault;
using host::kWriteFault;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Tests here drive real files in a temporary directory through the platform's host, then compare
// the bytes delivered, the bytes on disk or PendingError with what the rules promise. ReaderOver
// and Writer hand out the two shared streams already open. The failure code belongs to the process
// and not to a stream, and while one is pending the streams neither read nor write, so the fixture
// clears it before and after each test. Tests that lower a process limit or change the working
// directory put it back themselves.
class TextStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Install(host::PlatformHost());
    ResetStreams();
  }
  void TearDown() override {
    // A TextStream has no destructor, so one that a test left open keeps its handle until Close.
    // Streams that are not open are passed over, because closing one records kNotOpen.
    for (TextStream* stream : {&reader_, &writer_}) {
      if (stream->state == StreamState::kReading ||
          stream->state == StreamState::kWriting)
        Close(*stream);
    }
    ResetStreams();
  }

  TextStream& ReaderOver(const std::string& bytes) {
    WriteFile(dir_.File("in"), bytes);
    Bind(reader_, dir_.File("in").c_str());
    OpenForReading(reader_);
    // EXPECT_EQ, since ASSERT_EQ compiles only in a function that returns void.
    EXPECT_EQ(PendingError, kNoFailure);
    return reader_;
  }

  TextStream& Writer() {
    Bind(writer_, dir_.File("out").c_str());
    CreateForWriting(writer_);
    EXPECT_EQ(PendingError, kNoFailure);
    return writer_;
  }

  ScopedTempDir dir_;
  TextStream reader_;
  TextStream writer_;
};

TEST_F(TextStreamTest, EmptyFileIsAtItsEndForEveryOperation) {
  TextStream& stream = ReaderOver("");
  EXPECT_TRUE(AtEndOfFile(stream));
  EXPECT_TRUE(AtEndOfLine(stream));
  // Reading past the end is no failure: it delivers byte 26 as often as asked, and PendingError
  // stays 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadChar(stream), kEndOfFileMark);
  SkipLine(stream);
  EXPECT_TRUE(AtPhysicalEnd(stream));
  EXPECT_EQ(PendingError, kNoFailure);
}

TEST_F(TextStreamTest, ReadCharDeliversEveryByteThenTheMarkForever) {
  TextStream& stream = ReaderOver("AB\r\nD");
  EXPECT_FALSE(AtEndOfLine(stream));
  EXPECT_EQ(ReadChar(stream), 'A');
  EXPECT_EQ(ReadChar(stream), 'B');
  // AtEndOfLine only looks at the next byte; the CR it saw is still there for the ReadChar that
  // follows.
  EXPECT_TRUE(AtEndOfLine(stream));
  EXPECT_EQ(ReadChar(stream), '\r');
  EXPECT_FALSE(AtEndOfLine(stream)) << "LF is no line end";
  EXPECT_EQ(ReadChar(stream), '\n');
  EXPECT_EQ(ReadChar(stream), 'D');
  // The end of the data counts as a line end too, though no CR follows the D.
  EXPECT_TRUE(AtEndOfLine(stream));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadChar(stream), kEndOfFileMark);
}

TEST_F(TextStreamTest, EndOfFileMarkInsideAFile) {
  // The literal is split because a hex escape runs on over every hex digit behind it: written in
  // one piece, \x1aB would take the B into the escape.
  TextStream& stream = ReaderOver(
      "A\x1a"
      "B\r\n");
  EXPECT_EQ(ReadChar(stream), 'A');
  EXPECT_TRUE(AtEndOfFile(stream));
  EXPECT_TRUE(AtEndOfLine(stream));
  // Byte 26 ends the file for AtEndOfFile and AtEndOfLine, yet three bytes still follow it.
  // ReadChar steps over the mark, after which AtEndOfFile is false again and B comes next.
  EXPECT_FALSE(AtPhysicalEnd(stream));
  SkipLine(stream);
  EXPECT_EQ(ReadChar(stream), kEndOfFileMark) << "SkipLine stops in front";
  EXPECT_FALSE(AtEndOfFile(stream));
  EXPECT_EQ(ReadChar(stream), 'B');
}

struct SkipCase {
  const char* name;
  std::string bytes;
  std::string rest;  // what ReadChar finds after one SkipLine
};

TEST_F(TextStreamTest, SkipLineTakesOneLineEnd) {
  // A CR takes at most one LF with it, so CR LF LF leaves the second LF as the start of the rest.
  // An LF without a CR is an ordinary byte, and a byte 26 stops the skip without being taken.
  const SkipCase kCases[] = {
      {"CR LF", "ab\r\ncd", "cd"},
      {"CR alone", "ab\rcd", "cd"},
      {"CR LF LF", "ab\r\n\ncd", "\ncd"},
      {"LF alone runs to the end", "ab\ncd\nef", ""},
      {"mark before the CR", "ab\x1a\r\ncd", "\x1a\r\ncd"},
      {"no line end", "abc", ""},
  };
  for (const SkipCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TextStream& stream = ReaderOver(c.bytes);
    SkipLine(stream);
    // The rest is gathered up to the physical end; AtEndOfFile would stop at once in the case
    // whose rest begins with byte 26.
    std::string rest;
    while (!AtPhysicalEnd(stream)) rest += static_cast<char>(ReadChar(stream));
    EXPECT_EQ(rest, c.rest);
    Close(stream);
  }
}

TEST_F(TextStreamTest, LfOnlyFileHasNoLineEnd) {
  // Eight bytes, two of them LF, and none ends a line; only the end of the file does.
  TextStream& stream = ReaderOver("one\ntwo\n");
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(AtEndOfLine(stream)) << i;
    ReadChar(stream);
  }
  EXPECT_TRUE(AtEndOfLine(stream));
}

TEST_F(TextStreamTest, ReadsAcrossBufferFills) {
  // With a buffer of 128 bytes, the CR at index 127 is the last byte of the first fill and the LF
  // at 128 the first of the second. SkipLine has to fill again to find that LF; otherwise ReadChar
  // would deliver it in place of the b at 129.
  std::string bytes(300, 'a');
  bytes[129] = 'b';
  bytes[127] = '\r';
  bytes[128] = '\n';
  TextStream& stream = ReaderOver(bytes);
  SkipLine(stream);
  EXPECT_EQ(ReadChar(stream), 'b')
      << "the LF behind a CR at a block's end belongs to the line end";
}

TEST_F(TextStreamTest, FileStreamPassesOnWholeBlocksAndTheRestAtClose) {
  struct Case {
    int written;
    size_t on_disk_while_open;
  };
  // The write that fills the buffer also passes it on, so 128 bytes are on disk at once while 127
  // are all held back. Of 300 bytes, two blocks make 256 and the last 44 wait for Close.
  const Case kCases[] = {{127, 0}, {128, 128}, {300, 256}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.written);
    TextStream& stream = Writer();
    for (int i = 0; i < c.written; ++i) WriteChar(stream, 'x');
    EndStatement(stream);
    EXPECT_EQ(ReadFile(dir_.File("out")).size(), c.on_disk_while_open);
    Close(stream);
    EXPECT_EQ(ReadFile(dir_.File("out")).size(),
              static_cast<size_t>(c.written));
  }
}

TEST_F(TextStreamTest, CreatingEmptiesAnExistingFileAtOnce) {
  WriteFile(dir_.File("out"), std::string(1000, 'o'));
  Writer();
  // The stream is open and has written nothing, so the open alone emptied the file.
  EXPECT_EQ(ReadFile(dir_.File("out")), "");
}

TEST_F(TextStreamTest, WidthsPadWithSpacesInFront) {
  TextStream& stream = Writer();
  WriteChar(stream, 'a', 3);
  WriteChar(stream, 'b', 1);
  WriteChar(stream, 'c', 0);
  WriteChar(stream, 'd', -5);
  WriteText(stream, "xyz", 5);
  // A width smaller than the text never cuts it; widths of 0 or below add nothing either.
  WriteText(stream, "xyz", 2);
  WriteNumber(stream, -5, 0);
  WriteNumber(stream, 0);
  WriteNumber(stream, 7, 4);
  // INT32_MIN has no positive counterpart in int32_t, so a conversion that negated the value first
  // would overflow.
  WriteNumber(stream, INT32_MIN);
  WriteLineEnd(stream);
  Close(stream);
  EXPECT_EQ(ReadFile(dir_.File("out")), "  abcd  xyzxyz-50   7-2147483648\r\n");
}

TEST_F(TextStreamTest, ReopeningAnOpenStreamClosesItFirst) {
  TextStream& stream = Writer();
  WriteText(stream, "held");
  OpenForReading(stream);  // flushes what it held, then reads it back
  ASSERT_EQ(PendingError, kNoFailure);
  EXPECT_EQ(ReadChar(stream), 'h');
  CreateForWriting(stream);  // releases the reader, then empties the file
  ASSERT_EQ(PendingError, kNoFailure);
  EXPECT_EQ(ReadFile(dir_.File("out")), "");
  EXPECT_EQ(stream.state, StreamState::kWriting);
}

TEST_F(TextStreamTest, NameIsCutTo79Bytes) {
  std::string long_name(100, 'n');
  TextStream stream;
  Bind(stream, long_name.c_str());
  // The name array has 80 bytes, which leaves one for the closing zero that this std::string
  // relies on.
  EXPECT_EQ(std::string(stream.name), std::string(79, 'n'));
}

TEST_F(TextStreamTest, MisuseRecordsItsCode) {
  struct Case {
    const char* name;
    void (*misuse)(TextStream&);
    uint16_t code;
  };
  const Case kCases[] = {
      {"open unbound", [](TextStream& s) { OpenForReading(s); }, kNotBound},
      {"create unbound", [](TextStream& s) { CreateForWriting(s); }, kNotBound},
      {"close unbound", [](TextStream& s) { Close(s); }, kNotOpen},
      {"read unopened", [](TextStream& s) { EXPECT_EQ(ReadChar(s), 26); },
       kNotOpenForReading},
      {"test unopened", [](TextStream& s) { EXPECT_FALSE(AtEndOfFile(s)); },
       kNotOpenForReading},
      {"write unopened", [](TextStream& s) { WriteText(s, "x"); },
       kNotOpenForWriting},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // RecordFailure keeps the first code, so without this reset each later case would still see
    // the kNotBound of the first.
    ResetStreams();
    TextStream stream;
    c.misuse(stream);
    EXPECT_EQ(PendingError, c.code);
  }
}

TEST_F(TextStreamTest, NothingHappensWhileAFailureIsPending) {
  TextStream& reader = ReaderOver("abc");
  TextStream& writer = Writer();
  RecordFailure(kDiskFull);
  EXPECT_EQ(ReadChar(reader), kEndOfFileMark);
  EXPECT_FALSE(AtEndOfLine(reader));
  WriteText(writer, "lost");
  ResetStreams();
  // Getting the a now proves that the ReadChar made under the pending failure took nothing from
  // the buffer. In the same way the empty file below shows that "lost" was dropped, not held for
  // later.
  EXPECT_EQ(ReadChar(reader), 'a');
  Close(writer);
  EXPECT_EQ(ReadFile(dir_.File("out")), "");
}

// The codes the host's failures map onto, each made for real: opening,
// then one read or one written line. /proc/self/mem has no page at its
// start, and /dev/full is always full.
TEST_F(TextStreamTest, HostFailuresMapOntoTheirCodes) {
  mkdir(dir_.File("folder").c_str(), 0755);
  WriteFile(dir_.File("in"), "x");
  // Two links that lead to each other can never be resolved, which gives an open error outside the
  // cases that have a code of their own.
  symlink("loop-b", dir_.File("loop-a").c_str());
  symlink("loop-a", dir_.File("loop-b").c_str());
  struct Case {
    const char* name;
    std::string path;
    bool for_writing;
    uint16_t code;
  };
  const Case kCases[] = {
      {"missing file", dir_.File("absent"), false, kFileNotFound},
      {"missing folder", dir_.File("nowhere/absent"), false, kPathNotFound},
      {"missing folder, writing", dir_.File("nowhere/absent"), true,
       kPathNotFound},
      {"a file used as a folder", dir_.File("in/x"), false, kPathNotFound},
      {"folder read", dir_.File("folder"), false, kAccessDenied},
      {"folder written", dir_.File("folder"), true, kAccessDenied},
      {"read fault", "/proc/self/mem", false, kReadFault},
      {"write fault", "/proc/self/mem", true, kWriteFault},
      {"full device", "/dev/full", true, kDiskFull},
      {"anything else", dir_.File("loop-a"), false, kGeneralFailure},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ResetStreams();
    TextStream stream;
    Bind(stream, c.path.c_str());
    if (c.for_writing) {
      CreateForWriting(stream);
      // After a failed open these writes do nothing and the open's code stands. After a good one,
      // a device gets the bytes at the line end, while a file stream holds the three bytes until
      // Close, which is why the code is checked only after it.
      WriteText(stream, "x");
      WriteLineEnd(stream);
    } else {
      OpenForReading(stream);
      EXPECT_EQ(ReadChar(stream), kEndOfFileMark);
    }
    if (stream.state != StreamState::kClosed) Close(stream);
    EXPECT_EQ(PendingError, c.code);
    EXPECT_EQ(stream.state, StreamState::kClosed);
  }
}

TEST_F(TextStreamTest, NoFreeHandleIs4) {
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  WriteFile(dir_.File("in"), "x");
  std::vector<TextStream> streams(64);
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
  // again. Sixteen handles run out well before the 64 streams do.
  rlimit tight = {16, saved.rlim_max};
  setrlimit(RLIMIT_NOFILE, &tight);
  for (TextStream& stream : streams) {
    Bind(stream, dir_.File("in").c_str());
    OpenForReading(stream);
    if (PendingError != kNoFailure) break;
  }
  uint16_t code = PendingError;
  for (TextStream& stream : streams) {
    if (stream.state == StreamState::kReading) Close(stream);
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, kNoFreeHandle);
}

// A file-size limit makes the host take fewer bytes than it was handed.
// The early ends write out every open writer; one more than their table
// holds is refused rather than left out of reach.
TEST_F(TextStreamTest, WriterBeyondTheTableIsNoFreeHandle) {
  std::vector<TextStream> writers(kMostOpenWriters + 1);
  int opened = 0;
  for (TextStream& stream : writers) {
    Bind(stream, dir_.File("w" + std::to_string(opened)).c_str());
    CreateForWriting(stream);
    if (PendingError != kNoFailure) break;
    ++opened;
  }
  // The loop stops at the seventeenth stream, which is refused and left closed while the sixteen
  // before it stay open.
  EXPECT_EQ(opened, kMostOpenWriters);
  EXPECT_EQ(PendingError, kNoFreeHandle);
  EXPECT_EQ(writers[kMostOpenWriters].state, StreamState::kClosed);
  // Clears the kNoFreeHandle, so that the check after the loop speaks for the closes alone.
  ResetStreams();
  for (int i = 0; i < opened; ++i) Close(writers[i]);
  EXPECT_EQ(PendingError, kNoFailure);
}

TEST_F(TextStreamTest, ShortWriteOfAFileStreamIs101AndKeepsWhatWasTaken) {
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the file-size limit raises SIGXFSZ, which by default kills the process; ignored, it
  // lets the write come back short or fail.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  TextStream& stream = Writer();
  rlimit tight = {200, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &tight);
  for (int i = 0; i < 200; ++i) WriteChar(stream, 'x');  // first block taken
  WriteChar(stream, 'y');
  // The first 128 bytes went out whole. The second block is full at byte 256, on the 55th z, and
  // only 72 of its bytes fit under the limit of 200, so the loop ends before its bound of 60.
  for (int i = 0; i < 60 && PendingError == kNoFailure; ++i)
    WriteChar(stream, 'z');
  uint16_t code = PendingError;
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(ReadFile(dir_.File("out")).size(), 200u);
  EXPECT_EQ(stream.position, 0) << "the buffer is given up after a failure";
}

TEST_F(TextStreamTest, DeviceStreamPassesOnAtEveryStatement) {
  Bind(writer_, "/dev/null");
  CreateForWriting(writer_);
  ASSERT_EQ(writer_.kind, StreamKind::kDevice);
  WriteText(writer_, "abc");
  // What /dev/null takes cannot be read back, so the count of bytes held shows when the flush
  // happens.
  EXPECT_EQ(writer_.position, 3);
  EndStatement(writer_);
  EXPECT_EQ(writer_.position, 0);
}

TEST_F(TextStreamTest, MatchesAnotherCaseOnlyWhenTheExactNameIsAbsent) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The names under test are bare ones, looked up in the working directory.
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  struct Case {
    const char* name;
    std::vector<std::string> present;
    const char* read;  // the file whose bytes are read, or "" for none
  };
  const Case kCases[] = {
      {"exact name", {"quotes.bbs", "QUOTES.BBS"}, "quotes.bbs"},
      {"one other case", {"QUOTES.BBS"}, "QUOTES.BBS"},
      {"mixed case", {"Quotes.Bbs"}, "Quotes.Bbs"},
      {"two other cases", {"QUOTES.BBS", "Quotes.bbs"}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each file holds its own name, so the bytes read tell which file was opened.
    for (const std::string& name : c.present) WriteFile(name, name);
    ResetStreams();
    TextStream stream;
    Bind(stream, "quotes.bbs");
    OpenForReading(stream);
    if (*c.read == '\0') {
      // With two candidates and no exact match, neither is chosen.
      EXPECT_EQ(PendingError, kFileNotFound);
    } else {
      std::string seen;
      while (!AtEndOfFile(stream)) seen += static_cast<char>(ReadChar(stream));
      EXPECT_EQ(seen, c.read);
      Close(stream);
    }
    for (const std::string& name : c.present) unlink(name.c_str());
  }
  // Writing follows the same rule.
  WriteFile("AUTO.ASC", "old");
  ResetStreams();
  TextStream stream;
  Bind(stream, "auto.asc");
  CreateForWriting(stream);
  WriteText(stream, "new");
  Close(stream);
  EXPECT_EQ(ReadFile("AUTO.ASC"), "new");
  // The old file was written over under its own spelling, and no second file appeared beside it.
  EXPECT_FALSE(FileExists("auto.asc"));
  ASSERT_EQ(chdir(here), 0);
}

}  // namespace
}  // namespace streams
