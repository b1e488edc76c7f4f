/*
 * Fills a buffer from getrandom, looping because a call may deliver fewer bytes than asked, and
 * repeating calls that a signal interrupted.
 */
#include "platform/system/random_bytes.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

bool FillRandomBytes(void* out, size_t size)
{
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t n = ::getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
