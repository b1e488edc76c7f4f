#pragma once
// The triangle queue: textured triangles drawn after everything else (textures marked for sorted
// drawing). Its key half is shared by all renderers: one texture reference and frame selector
// per queued triangle; the vertex half (three transformed vertices per entry) belongs to the
// renderer and is sized with ReserveVertices. The array's length is the queue's capacity,
// TriangleQueueCount() the entries in use; a key keeps its texture reference until an append
// overwrites it or ClearTriangleQueueTextures releases it.
//
// Beside it the clip records of the transformed-vertex buffer (one per buffer entry).

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "render/renderer_table.h"

struct STriangleQueueKey {
    CTexture* texture; // counted
    int32_t frameSelector;
};

// Dropped keys release their texture.
struct STriangleQueueKeyElement {
    static void Construct(STriangleQueueKey* slot) { *slot = {}; }
    static void Release(STriangleQueueKey* slot);
};
using CTriangleQueueKeys = CDynArray<STriangleQueueKey, STriangleQueueKeyElement>;

CTriangleQueueKeys& TriangleQueueKeys();
int32_t& TriangleQueueCount();
// Stores a key at index (releasing the texture the slot held, adding one to the new one).
void SetTriangleQueueKey(int32_t index, CTexture* texture, int32_t frameSelector);
// Releases and clears the texture of every key (renderer open and close, level changes).
void ClearTriangleQueueTextures();

CDynArray<SVertexClip>& VertexClips();

// What a renderer open sizes: queue keys, transformed vertices, queue vertices and clip records.
inline constexpr int32_t kInitialQueueKeys = 50000;
inline constexpr int32_t kInitialVertices = 50000;
inline constexpr int32_t kInitialQueueVertices = 150000;
