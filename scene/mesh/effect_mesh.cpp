// The effect mesh object: construction, destruction, texture lookup and reload, the footprint
// words and the binary form.

#include "scene/mesh/effect_mesh.h"

#include <cstring>
#include <string>

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh_cache.h"

namespace {

bool ReadBytes(CStream& stream, void* out, size_t size) { return stream.Read(out, static_cast<int>(size)).IsGood(); }

bool WriteBytes(CStream& stream, const void* data, size_t size)
{
    return stream.Write(data, static_cast<int>(size)).IsGood();
}

// The record's fixed fields in file order, each as the bytes it lies in (little-endian).
template <class Field>
bool EachEffectField(CEffectMesh& e, CStream& stream, Field field)
{
    return field(stream, &e.effectKind, 4) && field(stream, &e.lightType, 4) && field(stream, &e.firstFrame, 4) &&
           field(stream, &e.frameCount, 4) && field(stream, &e.frameColumns, 4) && field(stream, &e.frameRows, 4) &&
           field(stream, &e.framePeriod, 4) && field(stream, &e.windowStart, 4) && field(stream, &e.windowEndGap, 4) &&
           field(stream, &e.cellWidth, 4) && field(stream, &e.cellHeight, 4) && field(stream, e.startRect, 16) &&
           field(stream, e.endRect, 16) && field(stream, &e.depthOffset, 4) && field(stream, &e.halfWidth, 4) &&
           field(stream, &e.reserved, 4) && field(stream, &e.additive, 4) && field(stream, e.lightColor, 12) &&
           field(stream, e.color, 12) && field(stream, &e.lightScale, 4) && field(stream, &e.alphaByLife, 4) &&
           field(stream, &e.alphaEnd, 4) && field(stream, &e.alphaStart, 4) && field(stream, &e.scaleEnd, 4) &&
           field(stream, &e.scaleStart, 4) && field(stream, e.startPosition, 12) && field(stream, e.endPosition, 12);
}

// A name of the binary form: its length, then its bytes without a terminator.
bool ReadName(CStream& stream, std::string& out)
{
    uint32_t length = 0;
    if (!ReadValue(stream, length) || length > CEffectMesh::kMaxNameLength)
        return false;
    out.assign(length, '\0');
    if (length > 0 && !ReadBytes(stream, out.data(), length))
        return false;
    return std::memchr(out.data(), 0, length) == nullptr;
}

bool WriteName(CStream& stream, const char* name)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    return WriteValue(stream, length) && (length == 0 || WriteBytes(stream, name, length));
}

const char* AfterLastBackslash(const char* path)
{
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

std::string InFolder(const CRefString& folder, const char* fileName)
{
    std::string path(folder.View());
    path += '\\';
    path += fileName;
    return path;
}

} // namespace

// The texture of an effect file name: the mesh texture folder without fallback, then the main
// mesh texture folder with the default texture as fallback.
CTexture* LookUpEffectTexture(const char* fileName)
{
    const CRefString& folder = GetMeshTextureFolder();
    if (!folder.IsEmpty())
        if (CTexture* found = GetTexture(InFolder(folder, fileName).c_str(), false))
            return found;
    return GetTexture(InFolder(GetMainMeshTextureFolder(), fileName).c_str(), true);
}

SEffectFrame& EffectFrame()
{
    static SEffectFrame frame;
    return frame;
}

CEffectMesh::CEffectMesh() : children(0) { kind = 1; }

CEffectMesh::~CEffectMesh()
{
    for (CEffectMesh* child : children)
        delete child;
    children.RemoveAll();
    if (texture != nullptr)
        texture->Release();
    if (sourceMesh != nullptr)
        ReleaseMesh(sourceMesh);
}

void CEffectMesh::SetTexture(CTexture* newTexture)
{
    if (texture != nullptr)
        texture->Release();
    texture = newTexture;
}

void CEffectMesh::ReloadTextures()
{
    if (texture != nullptr) {
        // The name is copied: a successful reload renames the texture.
        const std::string fileName = AfterLastBackslash(texture->GetName().GetText());
        if (!texture->Reload(InFolder(GetMeshTextureFolder(), fileName.c_str()).c_str()))
            texture->Reload(InFolder(GetMainMeshTextureFolder(), fileName.c_str()).c_str());
    }
    for (CEffectMesh* child : children)
        child->ReloadTextures();
}

void CEffectMesh::BuildEffectFootprintWords() { BuildTurnedFootprintWords(*this); }

bool CEffectMesh::Load(CStream& stream) { return LoadAtDepth(stream, 0); }

bool CEffectMesh::LoadAtDepth(CStream& stream, int32_t depth)
{
    if (!CMeshBase::Load(stream))
        return false;
    kind = 1;
    if (!EachEffectField(*this, stream, [](CStream& s, void* f, size_t n) { return ReadBytes(s, f, n); }))
        return false;
    // A looping animation cycles through its frames: without one it has nothing to show.
    if (framePeriod != 0 && frameCount < 1)
        return false;
    std::string name;
    if (!ReadName(stream, name))
        return false;
    if (!name.empty())
        meshName = name.c_str();
    if (!ReadName(stream, name))
        return false;
    if (!name.empty())
        SetTexture(LookUpEffectTexture(name.c_str()));
    uint32_t childCount = 0;
    if (!ReadValue(stream, childCount))
        return false;
    // Children are drawn inside their parent's saved transform: no deeper than the stack.
    if (childCount > 0 && depth + 1 > kModelTransformStackDepth)
        return false;
    for (uint32_t i = 0; i < childCount; ++i) {
        CEffectMesh* child = new CEffectMesh;
        children.Add(child);
        if (!child->LoadAtDepth(stream, depth + 1))
            return false;
    }
    int32_t storedLayer = 0;
    if (!ReadValue(stream, storedLayer))
        return false;
    layer = storedLayer;
    return true;
}

bool CEffectMesh::Save(CStream& stream) const
{
    auto& self = const_cast<CEffectMesh&>(*this); // the fields are only read from
    if (!CMeshBase::Save(stream) ||
        !EachEffectField(self, stream, [](CStream& s, void* f, size_t n) { return WriteBytes(s, f, n); }))
        return false;
    // The reader puts a mesh texture folder in front of the texture's name: only the file name
    // is written, not the folder the texture was found in.
    if (!WriteName(stream, meshName.GetText()) ||
        !WriteName(stream, texture != nullptr ? AfterLastBackslash(texture->GetName().GetText()) : ""))
        return false;
    if (!WriteValue(stream, static_cast<uint32_t>(children.GetCount())))
        return false;
    for (const CEffectMesh* child : children)
        if (!child->Save(stream))
            return false;
    return WriteValue(stream, layer) != 0;
}

CMeshBase* MakeEffectMesh() { return new CEffectMesh; }
