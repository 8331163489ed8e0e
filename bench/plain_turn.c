// The least a run's turn on a shared board can cost: the same record lock
// of the pointer's byte, the read of its number, the write of the next one
// and the flush, in plain C with a blocking wait.
// The open-file-description locks are Linux's own.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
  int pointer = open("pointer.ndx", O_RDWR | O_CLOEXEC);
  if (pointer < 0) return 2;
  struct flock byte = {0};
  byte.l_type = F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = (off_t)1 << 30;
  byte.l_len = 1;
  if (fcntl(pointer, F_OFD_SETLKW, &byte) != 0) return 5;
  char number[16] = {0};
  if (pread(pointer, number, sizeof number - 1, 0) < 0) return 161;
  int length =
      snprintf(number, sizeof number, "%ld\r\n", strtol(number, NULL, 10) + 2);
  if (pwrite(pointer, number, (size_t)length, 0) != length) return 160;
  if (ftruncate(pointer, length) != 0 || fdatasync(pointer) != 0) return 160;
  return close(pointer) == 0 ? 0 : 160;
}
