// The POSIX calls' one way of going on after a signal cuts them short.
#ifndef HOST_RETRYING_POSIX_H_
#define HOST_RETRYING_POSIX_H_

#include <errno.h>

namespace host {

// A network or FUSE file system may cut any call short; each is asked
// again, as the kernel would have it asked.
template <typename Call>
auto Retrying(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace host

#endif  // HOST_RETRYING_POSIX_H_
