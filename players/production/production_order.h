#pragma once
// One unit in production, paid in instalments (CPlayer::productionOrders, player_production.cpp).

#include <cstdint>
#include <vector>

class CStream;

struct SProductionOrder {
    static constexpr int32_t kNoLimit = 0;
    static constexpr int32_t kCivilLimit = 1;
    static constexpr int32_t kMilitaryLimit = 2;

    int32_t designId = -1;
    int32_t worldIndex = 0; // the world whose queue the order came from
    int32_t serial = 0;     // of the request that started it
    int32_t limitKind = kNoLimit;
    int32_t reserved = 0;  // reserved in the limit group; 0 = nothing reserved yet
    int32_t remaining = 0; // ticks of production left, from the share paid
    int32_t total = 0;
    int32_t countdown = 0; // ticks to the next instalment
    int32_t shortOfMoney = 0;
    int32_t instalment = 0;
    int32_t paid = 0;
    int32_t price = 0;
    // The production indices the order occupies, each counted once in unitsFactoryBusy.
    std::vector<int32_t> factoryIndices;

    // The twelve fields as int32 in the order above, then factoryIndices in array form.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
