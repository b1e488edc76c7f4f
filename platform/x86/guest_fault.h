#pragma once
// Why a guest call ended early, and the record the error callback receives.

#include <cstdint>

enum class EGuestFault : uint8_t {
    eNone,
    eReadUnmapped, // read of an address outside every block
    eWriteUnmapped,
    eFetchUnmapped, // jump or call to an address outside every block
    eReadProtected, // access against the block's rights
    eWriteProtected,
    eFetchProtected,
    eInvalidInstruction,
    eInterrupt,             // a processor exception or software interrupt (detail: its number)
    ePrivilegedInstruction, // a privileged or system instruction (detail: 13, or 0x0F05 syscall, 0x0F34 sysenter)
    eBudgetExceeded,        // the call ran past its budget
    eUnboundBuiltin,        // a thunk without a handler was called (detail: the index)
    eBadStack,              // a built-in's argument words lie outside writable guest memory
    eHandlerFailed,         // a host handler threw (detail: the index)
    eTooDeep,               // nesting past the machine's limit
    eBadCall,               // a call the host made wrongly (no machine, too many words, no stack)
    eStopped,               // the processor stopped for another reason (a halt instruction)
};

struct SGuestError {
    EGuestFault fault = EGuestFault::eNone;
    uint32_t eip = 0;     // guest instruction address where the call ended
    uint32_t address = 0; // the faulting memory address, for memory faults
    uint32_t detail = 0;  // interrupt number or built-in index
    int depth = 0;        // nesting level of the call that ended (1 = outermost)
};

// A short English name of the fault, for error reports and logs.
const char* DescribeGuestFault(EGuestFault fault);
