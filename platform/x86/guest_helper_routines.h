#pragma once
// The compiler's helper routines of a script module (script_helpers.h: 64-bit division and
// remainder, bit counts), recognised by their exact bytes and run as native operations by both
// processors, the emulator and the translator alike.
//
// A helper is recognised at its entry when its body, and the body of every helper it calls, stand
// byte for byte as the module builder's compiler makes them (guest_helper_bodies.inc) inside one
// block the guest may run but not write. A call reaching such an entry is served natively when
//   - the budget left holds kGuestHelperWork,
//   - the return address and the argument words lie in the guest stack,
//   - a dividing helper's 64-bit divisor is not zero (the body then faults as it would), and
//   - a remainder pointer is null, or points at 8 bytes of the stack above the argument words;
// otherwise the body runs as any code. Served, the call is charged kGuestHelperWork (whatever path
// the body would take) and does what the body's result does: EAX (with EDX for a 64-bit result)
// holds the result, the remainder is stored, the helper returns (ESP past the return address).
// Every other register and the flags keep their values, and the stack below ESP is left alone:
// those the calling convention gives to the callee, so compiled code never reads them after a
// call. Both processors follow these rules, so both stop a runaway at the same instruction.

#include <cstdint>

enum class EGuestHelper : uint8_t {
    eNone,
    eUdivmoddi4, // unsigned 64-bit quotient, remainder through a pointer
    eUdivdi3,
    eUmoddi3,
    eDivdi3, // signed, truncated towards zero
    eModdi3,
    eDivmoddi4,
    ePopcountsi2,
    ePopcountdi2,
    eParitysi2,
    eParitydi2,
};

// Work charged for a helper call served natively: about the instructions the division body runs.
constexpr uint32_t kGuestHelperWork = 60;

// The helper whose body starts at `offset` of the code `code`..`code + size` (one guest block),
// eNone when none does.
EGuestHelper RecogniseGuestHelper(const uint8_t* code, uint32_t size, uint32_t offset);

// What the native form needs of a helper's frame.
struct SGuestHelperShape {
    uint32_t argumentBytes = 0; // argument words above the return address
    bool divides = false;       // a 64-bit divisor at ESP + 12
    bool remainder = false;     // a remainder pointer at ESP + 20
    bool wide = false;          // a 64-bit result in EDX:EAX (else EAX only)
};
SGuestHelperShape GuestHelperShape(EGuestHelper helper);

// Serves a helper call at its entry on the guest stack [stackBegin, stackEnd), whose host view is
// `stackHost`, with the registers EAX, EDX, ESP, EIP: false, with nothing changed, when the call
// is not served (the frame rules above; the budget is the caller's to check).
struct SGuestHelperCall {
    uint32_t eax = 0, edx = 0, esp = 0, eip = 0;
};
bool ServeGuestHelper(EGuestHelper helper, uint8_t* stackHost, uint32_t stackBegin, uint32_t stackEnd,
                      SGuestHelperCall& call);
