#pragma once
// CByteArray: a growable, owned block of bytes. Holds the code and data blocks of compiled
// script images and the bytes the x86 encoder appends. Every block starts out all zero, and
// growth follows the dynamic-array rule (a grow step of 0 grows by count/8 clamped to 4..1024).

#include <cstdint>

class CByteArray {
public:
    CByteArray() = default;
    CByteArray(const CByteArray&) = delete;
    CByteArray& operator=(const CByteArray&) = delete;
    virtual ~CByteArray();

    // Sets the count to n. A grow step of -1 keeps the stored step. With n == 0 and
    // freeIfEmpty set the block is freed.
    void SetSize(int32_t n, int32_t growStep = -1, int freeIfEmpty = 1);

    uint8_t* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growStep = 0;
};
