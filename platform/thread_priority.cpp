/*
 * Reads and raises the nice value of the calling thread, named by its kernel thread id.
 */
#include "platform/thread_priority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

id_t ownThreadId()
{
    return static_cast<id_t>(::syscall(SYS_gettid));
}

} // namespace

int CurrentThreadNiceValue()
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, ownThreadId());
}

bool LowerCurrentThreadPriority(int steps)
{
    const int now = CurrentThreadNiceValue();
    // From 17, five steps give 22, capped to 19; negative steps count as 0.
    const int wanted = std::min(19, now + std::max(0, steps));
    if (wanted <= now)
        return true;
    return ::setpriority(PRIO_PROCESS, ownThreadId(), wanted) == 0;
}

} // namespace platform
