// Runs a command in a folder with no terminal and prints its peak resident
// memory in KiB, as the kernel counted it. Not the tests' runner: a child's
// peak starts from the pages of the process it was forked from, so the
// measuring process must be this small and the same for every run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_memory DIR COMMAND [ARG...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    setsid();
    if (chdir(argv[1]) != 0) _exit(120);
    execv(argv[2], argv + 2);
    _exit(122);
  }
  int status = 0;
  rusage usage = {};
  wait4(child, &status, 0, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
