// Starts a command in a new session, so with no controlling terminal: the
// way cron starts it, and the same way for every command compared.
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setsid();
  execv(argv[1], argv + 1);
  return 127;
}
