#include "world/tiles/unit_stamp.h"

namespace {
uint16_t g_stamp = 0;
UnitStampClearer g_clearer = nullptr;
} // namespace

void SetUnitStampClearer(UnitStampClearer clearer) { g_clearer = clearer; }

uint16_t NextUnitStamp()
{
    if (g_stamp >= 0xFFFE) {
        if (g_clearer)
            g_clearer();
        g_stamp = 1;
        return g_stamp;
    }
    g_stamp = static_cast<uint16_t>(g_stamp + 2);
    return g_stamp;
}

void ResetUnitStamp() { g_stamp = 0; }
