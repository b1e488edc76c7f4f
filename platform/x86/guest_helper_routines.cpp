/*
 * Recognises 64-bit division, bit count and parity routines in guest code by their bytes, and
 * computes their results on the host from the guest's stack. RecogniseGuestHelper names the
 * routine at an offset, GuestHelperShape tells how its arguments and result are laid out, and
 * ServeGuestHelper uses that shape to do the work and return to the guest caller. When
 * ServeGuestHelper returns false, neither the registers in call nor the stack have been changed.
 */
#include "platform/x86/guest_helper_routines.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct SHelperBody {
    EGuestHelper helper;
    std::vector<uint8_t> bytes;
    // Calls of other helpers: the offset of a call's rel32 field, and the helper it must reach.
    std::vector<std::pair<uint32_t, EGuestHelper>> calls;
};

// Built once, on the first call; the recursion in Matches walks this same table.
const std::vector<SHelperBody>& Bodies()
{
    static const std::vector<SHelperBody> bodies = {
#include "platform/x86/guest_helper_bodies.inc"
    };
    return bodies;
}

// Compares the bytes between the rel32 fields, which depend on where the code was placed, then
// follows each call. A field at 10 means bytes 0 to 9 are compared and the comparison resumes at
// 14, so a body's calls must be listed by rising offset.
bool Matches(const uint8_t* code, uint32_t size, uint32_t offset, const SHelperBody& body)
{
    if (offset >= size || size - offset < body.bytes.size())
        return false;
    const uint8_t* at = code + offset;
    size_t from = 0;
    for (const auto& [field, callee] : body.calls) {
        if (std::memcmp(at + from, body.bytes.data() + from, field - from) != 0)
            return false;
        from = field + 4;
    }
    if (std::memcmp(at + from, body.bytes.data() + from, body.bytes.size() - from) != 0)
        return false;
    for (const auto& [field, callee] : body.calls) {
        int32_t rel = 0;
        std::memcpy(&rel, at + field, 4);
        // A rel32 counts from the end of its field: for a body at 100 with a field at 10, a value
        // of -50 leads to 64.
        const int64_t target = int64_t(offset) + field + 4 + rel;
        if (target < 0 || target >= int64_t(size))
            return false;
        // The table's calls go from a helper to a simpler one: the recursion ends.
        bool found = false;
        for (const SHelperBody& other : Bodies()) {
            if (other.helper == callee) {
                found = Matches(code, size, uint32_t(target), other);
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

uint64_t Read64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

EGuestHelper RecogniseGuestHelper(const uint8_t* code, uint32_t size, uint32_t offset)
{
    if (offset >= size)
        return EGuestHelper::eNone;
    for (const SHelperBody& body : Bodies()) {
        // The first byte is a cheap filter before the full comparison; the empty test has to
        // precede it, as bytes[0] needs an element.
        if (!body.bytes.empty() && body.bytes[0] == code[offset] && Matches(code, size, offset, body))
            return body.helper;
    }
    return EGuestHelper::eNone;
}

SGuestHelperShape GuestHelperShape(EGuestHelper helper)
{
    switch (helper) {
    case EGuestHelper::eUdivmoddi4:
    case EGuestHelper::eDivmoddi4:
        // Two 64-bit operands take 16 bytes; the last 4 hold the address the remainder is written
        // to.
        return {20, true, true, true};
    case EGuestHelper::eUdivdi3:
    case EGuestHelper::eUmoddi3:
    case EGuestHelper::eDivdi3:
    case EGuestHelper::eModdi3:
        return {16, true, false, true};
    case EGuestHelper::ePopcountsi2:
    case EGuestHelper::eParitysi2:
        return {4, false, false, false};
    case EGuestHelper::ePopcountdi2:
    case EGuestHelper::eParitydi2:
        return {8, false, false, false};
    case EGuestHelper::eNone:
        break;
    }
    return {};
}

bool ServeGuestHelper(EGuestHelper helper, uint8_t* stackHost, uint32_t stackBegin, uint32_t stackEnd,
                      SGuestHelperCall& call)
{
    const SGuestHelperShape shape = GuestHelperShape(helper);
    // The return address and the arguments must lie wholly inside the stack; the 64-bit sum keeps
    // a high esp from wrapping.
    if (helper == EGuestHelper::eNone || call.esp < stackBegin ||
        uint64_t(call.esp) + 4 + shape.argumentBytes > stackEnd)
        return false;
    uint8_t* frame = stackHost + (call.esp - stackBegin);
    const uint64_t n = shape.argumentBytes >= 8 ? Read64(frame + 4) : Read32(frame + 4);
    const uint64_t d = shape.divides ? Read64(frame + 12) : 0;
    // This must come before the host divides, where a zero divisor is undefined behaviour.
    if (shape.divides && d == 0)
        return false;
    uint32_t remAt = 0;
    if (shape.remainder) {
        remAt = Read32(frame + 20);
        // A remainder address of 0 means none is stored. Any other must lie above the arguments:
        // with esp 0x1000 and 20 argument bytes, the lowest accepted is 0x1018.
        if (remAt != 0 && (remAt < uint64_t(call.esp) + 4 + shape.argumentBytes || uint64_t(remAt) + 8 > stackEnd))
            return false;
    }
    uint64_t result = 0, remainder = 0;
    const bool isSigned = helper == EGuestHelper::eDivdi3 || helper == EGuestHelper::eModdi3 ||
                          helper == EGuestHelper::eDivmoddi4;
    if (shape.divides && isSigned) {
        // Magnitudes divided unsigned, as the bodies do: the least number over -1 wraps, no fault.
        const bool nNegative = int64_t(n) < 0, dNegative = int64_t(d) < 0;
        const uint64_t un = nNegative ? 0 - n : n, ud = dNegative ? 0 - d : d;
        const uint64_t q = un / ud, r = un % ud;
        const uint64_t quotient = nNegative != dNegative ? 0 - q : q;
        // The remainder takes the dividend's sign: -7 / 2 divides 7 by 2 and gives quotient -3,
        // remainder -1.
        remainder = nNegative ? 0 - r : r;
        result = helper == EGuestHelper::eModdi3 ? remainder : quotient;
    } else if (shape.divides) {
        remainder = n % d;
        result = helper == EGuestHelper::eUmoddi3 ? remainder : n / d;
    } else {
        const uint32_t count = uint32_t(__builtin_popcountll(n));
        // Parity is the lowest bit of the count: 7 has three bits set and gives 1.
        result = helper == EGuestHelper::eParitysi2 || helper == EGuestHelper::eParitydi2 ? count & 1 : count;
    }
    if (remAt != 0)
        std::memcpy(stackHost + (remAt - stackBegin), &remainder, 8);
    // The return address is read after the remainder is stored, as the body reads it at its "ret".
    call.eip = Read32(frame);
    // Only the return address is popped; the arguments stay for the guest caller to remove.
    call.esp += 4;
    call.eax = uint32_t(result);
    if (shape.wide)
        call.edx = uint32_t(result >> 32);
    return true;
}
