#pragma once
// Money a player receives in instalments: what remains to be paid, the amount of one instalment,
// the ticks between instalments and the ticks until the next one.

#include <cstdint>

struct SIncomeInstalment {
    int32_t remaining = 0;
    int32_t instalment = 0;
    int32_t period = 0;
    int32_t countdown = 0;
};
