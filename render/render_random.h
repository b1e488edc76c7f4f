#pragma once
// The random generator of drawing: the same rule as the game's streams (core/containers/
// tables.h) on a state of its own, so that nothing a frame draws or seeds can change what game
// logic draws, and no drawing code touches the C library's generator. Main thread only.

#include <cstdint>

#include "core/containers/tables.h"

class CRenderRandom {
public:
    void Seed(uint32_t seed) { m_state = seed; }
    // 0..32767.
    int32_t Next() { return DrawRandom(m_state); }
    uint32_t State() const { return m_state; }

private:
    uint32_t m_state = 1;
};

// The generator of the renderer and the scene.
CRenderRandom& RenderRandom();
