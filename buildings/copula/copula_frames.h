#pragma once
// What the two copula files share: the copula's three animations and the marks of its state
// byte. A copula's animations are A, the opening (run backward it closes the copula), B, the
// building (it rises while a construction progresses and sinks while a building is
// dismantled), and C, the working loop. Their frames are the object's counter bytes 0, 1 and 2,
// which the drawer shows as the mesh's animations 1, 2 and 3.

#include <cstdint>

#include "objects/game_object.h"

class CBuilding;

namespace copula {

enum EAnimation : int { kOpening = 0, kBuilding = 1, kWorking = 2 };

// The copula states of the building state word.
namespace State {
constexpr int32_t Waiting = 15;
constexpr int32_t Opening = 16;
constexpr int32_t Working = 17;
constexpr int32_t Dismantling = 18;
constexpr int32_t Converting = 19;
constexpr int32_t Finished = 20;
constexpr int32_t Closing = 21;
constexpr int32_t Stored = 22;
} // namespace State

// `buildTime` of a copula: above 0 a paid construction of that many ticks, 0 a deployment
// without cost, and these two.
constexpr int32_t kDismantle = -1;
constexpr int32_t kConvert = -2;

// State-byte marks: the stamped events of the opening and of the closing, and the lasting mark
// while the copula works.
constexpr uint8_t kOpeningEvent = 0x02;
constexpr uint8_t kClosingEvent = 0x04;
constexpr uint8_t kWorkingMark = 0x20;

// The frame count of an animation of the object's mesh; a count of 0 (or no mesh) counts as 1.
inline int FrameCount(const CGameObject& object, EAnimation animation)
{
    const IObjectMesh* mesh = object.GetMesh();
    const int frames = mesh != nullptr ? mesh->GetAnimationLength(animation + 1) : 0;
    return frames > 0 ? frames : 1;
}
inline int Frame(const CGameObject& object, EAnimation animation) { return object.GetCounterByte(animation); }
inline void SetFrame(CGameObject& object, EAnimation animation, int frame)
{
    object.SetCounterByte(animation, static_cast<uint8_t>(frame));
}
// The run time of a deployment: the building animation's last frame, at least 1.
inline int32_t DeploymentTime(const CGameObject& object)
{
    const int last = FrameCount(object, kBuilding) - 1;
    return last > 1 ? last : 1;
}

// The sale refund of a dismantled building: its recycle percent of its price, scaled by its hit
// points over their maximum, divided by 100 (unsigned, rounding down, in 64 bits).
uint64_t SaleRefund(CBuilding& building);
// One dust effect (the template's `dustEffect`) at the centre of every footprint tile at the
// tile, layer and heading; the effect, or -1 when the template has none.
int32_t SpawnSiteDust(CBuilding& building, int tileX, int tileY, int layer, int heading);

} // namespace copula
