// What follows the reading of a text mesh: skin weights bound to the welded vertices, the height
// of a mesh without boxes, centring a mesh with boxes on its tile, the footprint words.

#include <algorithm>
#include <unordered_map>

#include "render/render_state.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_text.h"
#include "scene/mesh/mesh_text_local.h"
#include "scene/mesh/mesh_walk.h"

namespace meshtext {

namespace {

// Every vertex welded from each position index of the root part, in weld order.
std::unordered_map<int32_t, std::vector<int32_t>> VerticesByPosition(const std::vector<SWeldEntry>& weld)
{
    std::unordered_map<int32_t, std::vector<int32_t>> byPosition;
    for (const SWeldEntry& entry : weld)
        byPosition[entry.position].push_back(entry.vertex);
    return byPosition;
}

void RebindSkin(CMeshPart& part, const std::unordered_map<int32_t, std::vector<int32_t>>& byPosition)
{
    const int32_t read = part.skinVertexIndices.GetCount();
    for (int32_t j = 0; j < read; ++j) {
        const auto found = byPosition.find(part.skinVertexIndices[j]);
        if (found == byPosition.end())
            continue;
        const std::vector<int32_t>& vertices = found->second;
        part.skinVertexIndices[j] = vertices[0];
        const float weight = part.skinWeights[j];
        for (size_t k = 1; k < vertices.size(); ++k) {
            part.skinVertexIndices.Add(vertices[k]);
            part.skinWeights.Add(weight);
        }
    }
}

} // namespace

bool PrepareSkin(CMesh& mesh, const std::vector<SWeldEntry>& rootWeld)
{
    // The walk runs on the drawer's state: keep it and start from the identity.
    SRenderState& rs = RenderState();
    const SMatrix44 savedTransform = rs.modelTransform;
    const int32_t savedDepth = rs.modelTransformDepth;
    const int32_t savedAnimation = rs.effectAnimation;
    const int32_t savedRotor = rs.modelRotorAngle;
    rs.modelTransform = SMatrix44();
    rs.modelTransformDepth = 0;
    const auto byPosition = VerticesByPosition(rootWeld);
    CMeshWalk walk(mesh);
    bool invertible = true;
    while (const CMeshPart* visited = walk.Next()) {
        if (!invertible)
            continue;
        CMeshPart& part = const_cast<CMeshPart&>(*visited);
        RebindSkin(part, byPosition);
        SMatrix44 inverse = rs.modelTransform;
        // Preparation stops at a transform that cannot be inverted.
        if (!inverse.Invert()) {
            invertible = false;
            continue;
        }
        std::copy(&inverse.m[0][0], &inverse.m[0][0] + 16, part.inverseBind);
    }
    rs.modelTransform = savedTransform;
    rs.modelTransformDepth = savedDepth;
    rs.effectAnimation = savedAnimation;
    rs.modelRotorAngle = savedRotor;
    // The skinned transform writes the root part's vertices by these indices.
    const int32_t rootVertices = mesh.Root().vertexCount;
    for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next)
        for (int32_t index : part->skinVertexIndices)
            if (index < 0 || index >= rootVertices)
                return false;
    return true;
}

} // namespace meshtext

float GetMeshHeight(const CMesh& mesh)
{
    // Offsets of the open levels; a nested part's vertices lie at its level's offset plus its
    // own position.
    std::vector<float> offsets{0.0f};
    float highest = 0;
    for (const CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next) {
        if (part != &mesh.Root()) {
            for (uint32_t close = part->flags & kPartCloseMask; close > 0 && offsets.size() > 1; --close)
                offsets.pop_back();
            if ((part->flags & kPartNested) != 0)
                offsets.push_back(offsets.back() + part->position[2]);
        }
        for (const SMeshVertex& vertex : part->vertices)
            highest = std::max(highest, vertex.position[2] + offsets.back());
    }
    return highest;
}

void CenterMeshOnTile(CMesh& mesh)
{
    auto move = [](float* p) {
        p[0] -= 0.5f;
        p[1] -= 0.5f;
    };
    auto moveSlot = [](SMeshSlot& slot) {
        if (slot.position[0] == kMissingSlot)
            return;
        slot.position[0] = static_cast<int16_t>(slot.position[0] - 128);
        slot.position[1] = static_cast<int16_t>(slot.position[1] - 128);
    };
    int32_t depth = 0;
    uint32_t baseMounts = 0; // the "MI" slots declared by parts at depth 0
    for (CMeshPart* part = &mesh.Root(); part != nullptr; part = part->next) {
        if (part != &mesh.Root())
            depth += ((part->flags & kPartNested) != 0 ? 1 : 0) - static_cast<int32_t>(part->flags & kPartCloseMask);
        if (depth == 0) {
            for (SMeshVertex& vertex : part->vertices)
                move(vertex.position);
            baseMounts |= part->flags;
        } else if (depth == 1) {
            move(part->position);
            for (SMeshKeyVector& key : part->translationKeys)
                move(key.value);
        }
    }
    for (int i = 0; i < 4; ++i) {
        move(mesh.bcPoints[i]);
        move(mesh.ssPoints[i]);
        move(mesh.spotLights[i].position);
        move(mesh.omniLights[i].position);
    }
    for (int slot = 0; slot < kMeshSlotCount; ++slot)
        if (slot < 4 || slot > 7 || (baseMounts & (kPartMountSlot1 << (slot - 4))) != 0)
            moveSlot(mesh.slots[slot]);
}

void FinishTextMesh(CMesh& mesh)
{
    if (mesh.footprintMask == 0) {
        mesh.footprintMask = 0x8000;
        mesh.boxHeights[0] = meshtext::TruncateShort(GetMeshHeight(mesh) * 256);
        mesh.boxSides[0] = 0;
    } else {
        CenterMeshOnTile(mesh);
    }
    mesh.BuildFootprintWords();
}
