// Preloaded into a test process, makes every pidfd_open fail as a kernel
// without pidfds (before 5.3) or a seccomp filter that forbids it does.
#include <cerrno>
#include <sys/types.h>

extern "C" int pidfd_open(pid_t /*pid*/, unsigned int /*flags*/)
{
    errno = ENOSYS;
    return -1;
}
