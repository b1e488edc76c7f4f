#pragma once
// Mesh parts: the pieces of a mesh (scene/mesh.h) that the renderers transform and draw. A mesh
// is a flat list of parts starting at the root part held inside the mesh; the tree is encoded in
// the list order and each part's flags: a part first closes the number of levels in its flags'
// low byte, then, when nested, opens a level with its own transform. The records below are read
// by the renderers' mesh transforms and the game logic directly, and the binary ".msh" file
// stores them as they lie in memory (little-endian).

#include <cstddef>
#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/text/ref_string.h"
#include "render/renderer_table.h"

class CTexture;

// One welded vertex (80 bytes, stored as is in the binary file).
struct SMeshVertex {
    float position[3];
    float normal[3];
    float tangent[3];
    float binormal[3];
    float tangentNormal[3];
    float u, v; // already multiplied by the renderer's texCoordScale
    int32_t reserved;
    // First vertex built from the same normal, -1 when none came before.
    int16_t normalShare;
    // The vertex that holds this vertex's position (the vertex itself when it is the first).
    int16_t positionOwner;
    // For the first vertex of a position: the next such vertex, -1 after the last; 0 otherwise.
    // The chain from vertex 0 visits every distinct position once.
    int16_t nextPosition;
    uint8_t pad[2];
};
static_assert(sizeof(SMeshVertex) == 80 && offsetof(SMeshVertex, u) == 60 && offsetof(SMeshVertex, normalShare) == 72);

// Part flags.
constexpr uint32_t kPartCloseMask = 0xFF; // levels to close before the part
constexpr uint32_t kPartFacesViewer = 0x100;
constexpr uint32_t kPartBarrel = 0x200;
constexpr uint32_t kPartRotor = 0x400;
constexpr uint32_t kPartNested = 0x800;
constexpr uint32_t kPartMountSlot1 = 0x1000; // << (d - 1) for slot "MI" d
constexpr uint32_t kPartSkinned = 0x1000000;

// The most vertices a part may hold: the vertex links are 16-bit indices, and the renderers'
// transformed-vertex buffers hold 50 000 vertices, so every part fits them whole.
inline constexpr int32_t kMaxPartVertices = 32767;

struct SMeshKeyVector {
    float value[3];
};
struct SMeshKeyMatrix {
    float value[16]; // row-major
};

class CMeshPart {
public:
    CMeshPart() = default;
    CMeshPart(const CMeshPart&) = delete;
    CMeshPart& operator=(const CMeshPart&) = delete;
    // Destroys the rest of the list too (without recursing, lists can be long).
    ~CMeshPart();

    // Replaces the texture (takes over the caller's reference).
    void SetTexture(CTexture* texture);
    CTexture* GetTexture() const { return texture; }
    // Takes over a part built by the caller as the next one; returns it.
    CMeshPart* Append(CMeshPart* part);
    // Destroys every part after this one.
    void DropNext();

    CDynArray<SMeshVertex> vertices;
    int32_t vertexCount = 0;   // equals vertices.GetCount()
    CMeshPart* next = nullptr; // owned
    uint32_t flags = 0;
    float position[3] = {};
    int32_t animationIndex = 0;
    int32_t barrelValue = 0; // 256ths of a turn; only the low byte is kept in the binary file
    SFaceList faces;
    CDynArray<SMeshKeyVector> scaleKeys;
    CDynArray<SMeshKeyVector> translationKeys;
    CDynArray<SMeshKeyMatrix> rotationKeys;
    CRefString name;
    float inverseBind[16] = {};
    CDynArray<int32_t> skinVertexIndices;
    CDynArray<float> skinWeights;

private:
    CTexture* texture = nullptr; // owned reference
};
