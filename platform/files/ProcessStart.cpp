#include "platform/files/ProcessStart.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace platform {
namespace {

bool IsClosed(int descriptor) {
  return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// Opens `descriptor`, which is closed, on /dev/null; where there is no /dev/null, on the root
// folder, which takes no write, so the number at least stays out of reach of other files.
void OpenOnNothing(int descriptor) {
  int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened == -1) opened = open("/", O_RDONLY | O_DIRECTORY);
  // The lower numbers are open, so a new file takes this one.
  if (opened == -1 || opened == descriptor) return;
  dup2(opened, descriptor);
  close(opened);
}

}  // namespace

void PrepareProcess() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (IsClosed(descriptor)) OpenOnNothing(descriptor);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int BrokenPipeStatus() {
  return 128 + SIGPIPE;
}

}  // namespace platform
