#include "platform/threads/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

void RaiseCurrentThreadPriority()
{
    // On Linux a nice value belongs to one thread. Lowering it needs a right that an ordinary
    // user may not have; the refusal is harmless.
    const pid_t thread = gettid();
    for (int nice = -10; nice < 0; nice += 5)
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0)
            return;
}
