#include "platform/x86/native_guest_support.h"

#include <asm/ldt.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

// The kernel's 32-bit user code segment, and the first entry of the local descriptor table at
// ring 3 (index 0, table bit, privilege 3).
constexpr uint32_t kKernelUser32Code = 0x23;
constexpr uint32_t kLocalEntry0 = 0x07;
constexpr uint64_t kFourGigabytes = 1ull << 32;

// The access rights of a selector as the processor sees them ("lar"), or 0 when the processor
// refuses the selector (not present, or not visible at this privilege).
uint32_t AccessRights(uint32_t selector)
{
    uint32_t rights = 0;
    uint8_t valid = 0;
    __asm__ volatile("lar %2, %0\n\tsetz %1" : "=r"(rights), "=q"(valid) : "r"(selector) : "cc");
    return valid ? rights : 0;
}

// Present, a code segment, privilege 3, 32-bit default size, not a 64-bit segment.
bool Is32BitUserCode(uint32_t rights)
{
    const bool present = rights & (1u << 15);
    const bool code = (rights & (1u << 12)) && (rights & (1u << 11));
    const bool userPrivilege = ((rights >> 13) & 3) == 3;
    const bool longMode = rights & (1u << 21);
    const bool defaultSize32 = rights & (1u << 22);
    return present && code && userPrivilege && !longMode && defaultSize32;
}

long WriteLocalEntry(const user_desc& descriptor)
{
    user_desc copy = descriptor;
    return syscall(SYS_modify_ldt, 0x11, &copy, sizeof copy);
}

// Writes a flat 32-bit code segment into entry 0 of the local table, asks the processor whether
// it sees it, and clears the entry again. Returns the sentence of what failed, empty on success.
std::string CheckLocalCodeSegment()
{
    user_desc code{};
    code.entry_number = 0;
    code.base_addr = 0;
    code.limit = 0xFFFFF;
    code.seg_32bit = 1;
    code.contents = 2; // code, not conforming
    code.limit_in_pages = 1;
    code.useable = 1;
    if (WriteLocalEntry(code) != 0) {
        return "the kernel switches off its 32-bit user code segment and refuses local descriptor tables";
    }
    const bool seen = Is32BitUserCode(AccessRights(kLocalEntry0));
    user_desc empty{};
    empty.entry_number = 0;
    empty.read_exec_only = 1;
    empty.seg_not_present = 1;
    WriteLocalEntry(empty);
    if (!seen) {
        return "the kernel switches off its 32-bit user code segment, and a local descriptor table written "
               "by the program does not reach the processor (a hypervisor that runs without them)";
    }
    return {};
}

} // namespace

std::string FindLowMapping(std::string_view maps)
{
    while (!maps.empty()) {
        const size_t end = maps.find('\n');
        const std::string_view line = maps.substr(0, end);
        maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        uint64_t start = 0;
        size_t digits = 0;
        for (char c : line) {
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0 || digits == 16)
                break;
            start = start * 16 + uint64_t(value);
            ++digits;
        }
        // A range line is "start-end ...": anything else is not a mapping.
        if (digits == 0 || digits >= line.size() || line[digits] != '-')
            continue;
        if (start < kFourGigabytes)
            return std::string(line);
    }
    return {};
}

SNativeGuestSupport CheckNativeGuestSupport()
{
    SNativeGuestSupport support;
    std::string segmentReason;
    if (Is32BitUserCode(AccessRights(kKernelUser32Code))) {
        support.codeSegment = true;
    } else {
        segmentReason = CheckLocalCodeSegment();
        support.codeSegment = segmentReason.empty();
    }

    std::ifstream in("/proc/self/maps");
    const std::string maps(std::istreambuf_iterator<char>(in), {});
    std::string lowReason;
    if (maps.empty()) {
        lowReason = "the process's own mappings cannot be read";
    } else if (const std::string low = FindLowMapping(maps); !low.empty()) {
        lowReason = "something else lies below 4 GB: " + low;
    } else {
        support.lowSpaceFree = true;
    }

    support.reason = segmentReason;
    if (!lowReason.empty())
        support.reason += (support.reason.empty() ? "" : "; ") + lowReason;
    return support;
}
