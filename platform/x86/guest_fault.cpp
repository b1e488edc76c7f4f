/*
 * Turns a fault code into a fixed English text; the strings are literals, so the pointer stays
 * valid for the whole run and must not be freed.
 */
#include "platform/x86/guest_fault.h"

const char* DescribeGuestFault(EGuestFault fault)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a new fault that has no text yet.
    switch (fault) {
    case EGuestFault::eNone:
        return "no fault";
    case EGuestFault::eReadUnmapped:
        return "read of an unmapped address";
    case EGuestFault::eWriteUnmapped:
        return "write to an unmapped address";
    case EGuestFault::eFetchUnmapped:
        return "execution at an unmapped address";
    case EGuestFault::eReadProtected:
        return "read of protected memory";
    case EGuestFault::eWriteProtected:
        return "write to protected memory";
    case EGuestFault::eFetchProtected:
        return "execution of non-executable memory";
    case EGuestFault::eInvalidInstruction:
        return "invalid instruction";
    case EGuestFault::eInterrupt:
        return "processor exception";
    case EGuestFault::ePrivilegedInstruction:
        return "privileged or system instruction";
    case EGuestFault::eBudgetExceeded:
        return "work budget exceeded";
    case EGuestFault::eUnboundBuiltin:
        return "call of an unbound built-in";
    case EGuestFault::eBadStack:
        return "built-in arguments outside the stack";
    case EGuestFault::eHandlerFailed:
        return "built-in handler failed";
    case EGuestFault::eTooDeep:
        return "script calls nested too deep";
    case EGuestFault::eBadCall:
        return "bad script call";
    case EGuestFault::eStopped:
        return "processor stopped";
    }
    // Every enumerator returns above, so this is reached only by a value cast from outside the
    // enumeration, and callers get a printable string, not null.
    return "unknown fault";
}
