// The owning descriptor: closed exactly once, by its last holder.
#include "host/descriptor-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace host {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(DescriptorTest, ClosedByItsLastHolderOnly) {
  int fd = OpenNull();
  ASSERT_GE(fd, 0);
  {
    Descriptor first(fd);
    Descriptor second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), fd);
    Descriptor third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_TRUE(IsOpen(fd));
  }
  EXPECT_FALSE(IsOpen(fd));
}

TEST(DescriptorTest, ReleasedNumberStaysOpen) {
  int fd = OpenNull();
  ASSERT_GE(fd, 0);
  {
    Descriptor held(fd);
    EXPECT_EQ(held.release(), fd);
    EXPECT_FALSE(held);
  }
  EXPECT_TRUE(IsOpen(fd));
  close(fd);
}

TEST(DescriptorTest, TakingAnotherClosesTheOldOne) {
  int old_fd = OpenNull();
  int new_fd = OpenNull();
  ASSERT_GE(old_fd, 0);
  ASSERT_GE(new_fd, 0);
  Descriptor held(old_fd);
  Descriptor other(new_fd);
  held = std::move(other);
  EXPECT_FALSE(IsOpen(old_fd));
  EXPECT_EQ(held.get(), new_fd);
  held.reset();
  EXPECT_FALSE(IsOpen(new_fd));
}

// A close that fails itself (here on a number already closed) must not
// put its own errno in place of the one being reported.
TEST(DescriptorTest, ClosingKeepsTheFailureBeingReported) {
  int fd = OpenNull();
  ASSERT_GE(fd, 0);
  close(fd);
  Descriptor held(fd);
  errno = ENOSPC;
  held.reset();
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace host
