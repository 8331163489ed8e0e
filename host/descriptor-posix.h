// A POSIX file descriptor owned by one holder, closed when it goes.
#ifndef HOST_DESCRIPTOR_POSIX_H_
#define HOST_DESCRIPTOR_POSIX_H_

#include <errno.h>
#include <unistd.h>

namespace host {

// Holds nothing but the number, so that owning a handle allocates nothing
// and costs what the int did.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Hands the number on to a holder that closes it itself.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // A handle let go on the way out of a failed call must leave the errno
  // the failure is reported from. Linux releases the number even when
  // close reports EINTR, so it is never asked again.
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      int error = errno;
      close(fd_);
      errno = error;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace host

#endif  // HOST_DESCRIPTOR_POSIX_H_
