/*
 * Answers questions about a mesh that need no drawing: where an attachment slot lies once turned,
 * which file a part's texture comes from, and whether the part list's levels balance. Both slot
 * queries let StoredSlot decide whether the slot exists and then apply the same turn, one in
 * quarters and one in 256 steps. Texture loading and reloading search one static table of folder
 * names, so the folders have to be set before either runs.
 */
#include "scene/mesh/mesh.h"

#include <string>

#include "render/render_state.h"
#include "scene/mesh/mesh_cache.h"
#include "render/textures/texture.h"
#include "core/containers/tables.h"

CMeshBase::CMeshBase()
{
    // A zeroed slot would count as present, because presence is judged by x, so each slot starts
    // out with the missing mark.
    for (SMeshSlot& slot : slots) {
        slot = SMeshSlot{};
        slot.position[0] = slot.position[1] = slot.position[2] = kMissingSlot;
    }
}

CMeshBase::~CMeshBase() = default;

void CMeshBase::Release() { ReleaseMesh(this); }

bool CMeshBase::GetSlotPositionAt(int slot, int heading, SMapOffset* out) const
{
    int16_t turned[3];
    // The int16_t array selects the overload that does the turning. For a missing slot *out is not
    // written and keeps the caller's value.
    if (!GetSlotPositionAt(static_cast<int32_t>(slot), static_cast<int32_t>(heading), turned))
        return false;
    *out = {turned[0], turned[1], turned[2]};
    return true;
}

CMesh::~CMesh()
{
    // The mesh holds one reference to each shadow texture it has; null means there is none to give
    // back.
    if (planShadowTexture != nullptr)
        planShadowTexture->Release();
    for (CTexture* texture : directionShadowTextures)
        if (texture != nullptr)
            texture->Release();
}

namespace {

enum EMeshFolder { kFolderMesh, kFolderMainMesh, kFolderBumpMesh, kFolderBumpMainMesh, kFolderCount };

CRefString& Folder(int which)
{
    static CRefString folders[kFolderCount];
    return folders[which];
}

bool BumpFolders() { return (RenderState().rendererFeatures & 2) != 0; }

// The folders a mesh texture is looked for in, in order; empty names are skipped by the callers.
void SearchFolders(const CRefString* out[4])
{
    // Without the bump bit, entries 0 and 2 are the same folder, and so are 1 and 3. With it, the
    // bump folders come before the plain ones.
    out[0] = &GetMeshTextureFolder();
    out[1] = &GetMainMeshTextureFolder();
    out[2] = &Folder(kFolderMesh);
    out[3] = &Folder(kFolderMainMesh);
}

std::string Joined(const CRefString& folder, const char* fileName)
{
    std::string path(folder.View());
    path += '\\';
    path += fileName;
    return path;
}

const char* AfterLastBackslash(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != 0; ++c)
        if (*c == '\\')
            name = c + 1;
    return name;
}

} // namespace

void SetMeshTextureFolder(const char* folder) { Folder(kFolderMesh) = folder; }
void SetMainMeshTextureFolder(const char* folder) { Folder(kFolderMainMesh) = folder; }
void SetBumpMeshTextureFolder(const char* folder) { Folder(kFolderBumpMesh) = folder; }
void SetBumpMainMeshTextureFolder(const char* folder) { Folder(kFolderBumpMainMesh) = folder; }

const CRefString& GetMeshTextureFolder() { return Folder(BumpFolders() ? kFolderBumpMesh : kFolderMesh); }

const CRefString& GetMainMeshTextureFolder() { return Folder(BumpFolders() ? kFolderBumpMainMesh : kFolderMainMesh); }

CTexture* GetMeshTexture(const char* fileName)
{
    const CRefString* folders[4];
    SearchFolders(folders);
    for (int i = 0; i < 4; ++i) {
        const bool last = i == 3;
        // The last folder is tried even when its name is empty, because that call is the one that
        // passes true and so may yield the default texture.
        if (folders[i]->IsEmpty() && !last)
            continue;
        if (CTexture* texture = GetTexture(Joined(*folders[i], fileName).c_str(), last))
            return texture;
    }
    return nullptr;
}

void CMesh::ReloadTextures()
{
    const CRefString* folders[4];
    SearchFolders(folders);
    for (CMeshPart* part = &root; part != nullptr; part = part->next) {
        CTexture* texture = part->GetTexture();
        if (texture == nullptr)
            continue;
        // The name is copied: a successful reload renames the texture.
        const std::string fileName = AfterLastBackslash(texture->GetName().GetText());
        // The first folder that reloads the texture ends the search for this part; the outer loop
        // then goes on with the next part.
        for (const CRefString* folder : folders)
            if (!folder->IsEmpty() && texture->Reload(Joined(*folder, fileName.c_str()).c_str()))
                break;
    }
}

namespace {

// The stored values of a slot, or of a missing slot for numbers outside the table.
bool StoredSlot(const SMeshSlot* slots, int32_t slot, int16_t out[3], const SMeshSlot*& found)
{
    static const int16_t missing[3] = {kMissingSlot, kMissingSlot, kMissingSlot};
    found = slot >= 0 && slot < kMeshSlotCount ? &slots[slot] : nullptr;
    const int16_t* stored = found != nullptr ? found->position : missing;
    // A true result implies that found is set, which both callers rely on; out is then left for
    // them to fill.
    if (stored[0] != kMissingSlot)
        return true;
    out[0] = stored[0];
    out[1] = stored[1];
    out[2] = stored[2];
    return false;
}

} // namespace

bool CMeshBase::GetSlotPosition(int32_t slot, int32_t direction, int16_t out[3]) const
{
    const SMeshSlot* found = nullptr;
    if (!StoredSlot(slots, slot, out, found))
        return false;
    const int16_t x = found->position[0], y = found->position[1];
    // A slot at (100, 30) gives (30, -100) for 0, (100, 30) for 64, (-30, 100) for 128 and (-100,
    // -30) otherwise. Nothing is rounded to the nearest quarter: direction 32 takes the default
    // case too.
    switch (direction) {
    case 0:
        out[0] = y;
        out[1] = static_cast<int16_t>(-x);
        break;
    case 64:
        out[0] = x;
        out[1] = y;
        break;
    case 128:
        out[0] = static_cast<int16_t>(-y);
        out[1] = x;
        break;
    default:
        out[0] = static_cast<int16_t>(-x);
        out[1] = static_cast<int16_t>(-y);
        break;
    }
    out[2] = found->position[2];
    return true;
}

bool CMeshBase::GetSlotPositionAt(int32_t slot, int32_t direction, int16_t out[3]) const
{
    const SMeshSlot* found = nullptr;
    if (!StoredSlot(slots, slot, out, found))
        return false;
    const float x = found->position[0], y = found->position[1];
    // The mask wraps the direction into the table: 320 reads entry 64, and -64 reads entry 192.
    const float s = SinTable[static_cast<size_t>(direction & 0xFF)];
    const float c = CosTable[static_cast<size_t>(direction & 0xFF)];
    out[0] = static_cast<int16_t>(static_cast<int32_t>(y * c + x * s));
    out[1] = static_cast<int16_t>(static_cast<int32_t>(y * s - x * c));
    out[2] = found->position[2];
    return true;
}

bool CMesh::HasSoundNesting() const
{
    int32_t depth = 0;
    for (const CMeshPart* part = root.next; part != nullptr; part = part->next) {
        // Levels are closed before the part opens its own, so a part that closes one and opens one
        // leaves the depth unchanged. The root is not counted.
        depth -= static_cast<int32_t>(part->flags & kPartCloseMask);
        if (depth < 0)
            return false;
        if ((part->flags & kPartNested) != 0 && ++depth > kModelTransformStackDepth)
            return false;
    }
    // With one level left open, a closing count of 2 passes (1 <= 1) and 3 fails (2 > 1).
    return closingCount - 1 <= depth;
}
