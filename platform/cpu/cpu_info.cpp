/*
 * Reads the processor's identification leaves into a raw record and turns that record into feature
 * flags; the decoding step runs no instruction itself, so it gives the same result for the same
 * leaves.
 */
#include "platform/cpu/cpu_info.h"

#include <cpuid.h>
#include <cstring>

SCpuInfo DecodeProcessor(const SCpuIdLeaves& leaves)
{
    SCpuInfo info;
    if (leaves.maxLeaf < 1)
        return info;
    // The source is 12 bytes without a terminator; the 13th byte of info.vendor stays zero from
    // its initializer, which the strcmp below relies on.
    std::memcpy(info.vendor, leaves.vendor, sizeof leaves.vendor);
    info.standardFeatures = leaves.standardEdx;
    if (leaves.maxExtendedLeaf >= 0x80000001u)
        info.extendedFeatures = leaves.extendedEdx;
    info.hasTSC = (info.standardFeatures >> 4) & 1;
    info.hasMMX = (info.standardFeatures >> 23) & 1;
    info.hasSSE = (info.standardFeatures >> 25) & 1;
    info.hasSSE2 = (info.standardFeatures >> 26) & 1;
    info.has3DNow = std::strcmp(info.vendor, "AuthenticAMD") == 0 && (info.extendedFeatures >> 31) & 1;
    return info;
}

SCpuInfo DetectProcessor()
{
    SCpuIdLeaves leaves;
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Every x86-64 processor has the identification instruction.
    __cpuid(0, a, b, c, d);
    leaves.maxLeaf = a;
    // The text is spread over EBX, EDX, ECX in that order: "Auth", "enti", "cAMD" joins to
    // "AuthenticAMD".
    std::memcpy(leaves.vendor + 0, &b, 4);
    std::memcpy(leaves.vendor + 4, &d, 4);
    std::memcpy(leaves.vendor + 8, &c, 4);
    if (leaves.maxLeaf >= 1) {
        __cpuid(1, a, b, c, d);
        // Saved at once, because the next query overwrites d.
        leaves.standardEdx = d;
        __cpuid(0x80000000u, a, b, c, d);
        leaves.maxExtendedLeaf = a;
        if (leaves.maxExtendedLeaf >= 0x80000001u) {
            __cpuid(0x80000001u, a, b, c, d);
            leaves.extendedEdx = d;
        }
    }
    return DecodeProcessor(leaves);
}

const SCpuInfo& CpuInfo()
{
    static const SCpuInfo info = DetectProcessor();
    return info;
}
