#pragma once
// Processor identification: the vendor text and feature words of the identification instruction,
// and the feature flags that the start-up check (MMX), the renderer (SSE) and the sound mixer read.

#include <cstdint>

// The raw answers of the identification instruction that the record is made from.
struct SCpuIdLeaves {
    uint32_t maxLeaf = 0;         // leaf 0, EAX
    char vendor[12] = {};         // leaf 0, EBX EDX ECX
    uint32_t standardEdx = 0;     // leaf 1, EDX
    uint32_t maxExtendedLeaf = 0; // leaf 0x80000000, EAX
    uint32_t extendedEdx = 0;     // leaf 0x80000001, EDX
};

struct SCpuInfo {
    char vendor[13] = {};          // empty when no standard feature word was read
    uint32_t standardFeatures = 0; // leaf 1 EDX
    uint32_t extendedFeatures = 0; // leaf 0x80000001 EDX, 0 when that leaf is missing
    bool hasMMX = false;           // standard bit 23
    bool hasTSC = false;           // standard bit 4
    bool hasSSE = false;           // standard bit 25
    bool hasSSE2 = false;          // standard bit 26
    bool has3DNow = false;         // "AuthenticAMD" and extended bit 31
};

// Builds the record from the instruction's answers (leaf 1 counts only when maxLeaf >= 1, the
// extended leaf only when maxExtendedLeaf >= 0x80000001).
SCpuInfo DecodeProcessor(const SCpuIdLeaves& leaves);
// Asks this machine's processor.
SCpuInfo DetectProcessor();
// The program's record, detected once on first use.
const SCpuInfo& CpuInfo();
