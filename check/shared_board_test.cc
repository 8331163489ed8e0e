// A board that several accounts run: the check names the file that another
// node's account could not write, by its mode and its group, and says
// nothing of a board one account runs alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/test_support.h"

namespace check {
namespace {

using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::WriteBoard;
using testing_support::WriteFile;

RunResult CheckWithModes(mode_t pointer, mode_t display, gid_t display_group) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old display\r\n");
  chmod(dir.File("pointer.ndx").c_str(), pointer);
  chmod(dir.File("auto.asc").c_str(), display);
  if (display_group != static_cast<gid_t>(-1)) {
    EXPECT_EQ(chown(dir.File("auto.asc").c_str(), static_cast<uid_t>(-1),
                    display_group),
              0);
  }
  ChildLimits limits;
  limits.program = DICTUMBOX_CHECK_BINARY;
  return RunDictumbox(dir.path(), {}, limits);
}

TEST(SharedBoardTest, TheFileAnotherNodeCannotWriteIsNamed) {
  const gid_t kSameGroup = static_cast<gid_t>(-1);
  const struct {
    mode_t pointer;
    mode_t display;
    // The start of the finding, or nullptr for none.
    const char* finding;
  } kCases[] = {
      {0600, 0600, nullptr},
      {0644, 0644, nullptr},
      {0660, 0660, nullptr},
      {0660, 0644, "auto.asc has mode 0644 and group "},
      {0640, 0664, "pointer.ndx has mode 0640 and group "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.pointer) + " " + std::to_string(c.display));
    RunResult check = CheckWithModes(c.pointer, c.display, kSameGroup);
    if (c.finding == nullptr) {
      EXPECT_EQ(check.status, 0) << check.standard_output;
    } else {
      EXPECT_EQ(check.status, 1);
      EXPECT_EQ(check.standard_output.rfind(c.finding, 0), 0u)
          << check.standard_output;
    }
  }
}

TEST(SharedBoardTest, AGroupOtherThanThePointersIsNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file another group";
  // A group no one here belongs to, so that only root can have given it.
  const gid_t kOtherGroup = 65533;
  RunResult check = CheckWithModes(0660, 0660, kOtherGroup);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.standard_output.rfind("auto.asc has mode 0660 and group "
                                        "65533, while pointer.ndx has mode "
                                        "0660",
                                        0),
            0u)
      << check.standard_output;
}

}  // namespace
}  // namespace check
