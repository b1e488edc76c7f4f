// The binary mesh file: the common block of every mesh, then (for CMesh) the closing count and
// the part records, root part first. Records are stored as they lie in memory (little-endian).
// The reader checks every count, face index and vertex link against the part it belongs to, so
// that the transforms and the drawer can follow them without checks of their own.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh.h"

namespace {

constexpr uint32_t kMeshMagic = 0x4853454D; // "MESH"
constexpr uint32_t kMeshVersion = 1;
// Longest texture file name a part record may hold.
constexpr uint32_t kMaxTextureName = 1024;
// Records are read in chunks of this many so that a damaged count runs into the end of the file
// before it allocates much.
constexpr int32_t kReadChunk = 4096;

bool ReadBytes(CStream& stream, void* out, size_t size) { return stream.Read(out, static_cast<int>(size)).IsGood(); }

bool WriteBytes(CStream& stream, const void* data, size_t size)
{
    return stream.Write(data, static_cast<int>(size)).IsGood();
}

template <class T>
bool ReadRecords(CStream& stream, CDynArray<T>& records, uint32_t count, uint32_t limit)
{
    records.RemoveAll();
    if (count > limit)
        return false;
    for (uint32_t done = 0; done < count;) {
        const int32_t take = static_cast<int32_t>(std::min<uint32_t>(count - done, kReadChunk));
        records.SetSize(static_cast<int32_t>(done) + take);
        if (!ReadBytes(stream, records.GetData() + done, sizeof(T) * static_cast<size_t>(take)))
            return false;
        done += static_cast<uint32_t>(take);
    }
    return true;
}

template <class T>
bool WriteRecords(CStream& stream, const CDynArray<T>& records)
{
    return WriteValue(stream, static_cast<uint32_t>(records.GetCount())) &&
           (records.IsEmpty() || WriteBytes(stream, records.GetData(), sizeof(T) * records.GetCount()));
}

constexpr uint32_t kMaxRecords = 0x7FFFFFFF / sizeof(SMeshKeyMatrix);

// The links of the vertices: each normal share and position owner inside the part, each owner
// the first vertex of its position, and the position chain from vertex 0 visiting every owner
// exactly once (a chain that comes back on itself is refused).
bool VertexLinksValid(const CDynArray<SMeshVertex>& vertices)
{
    const int32_t count = vertices.GetCount();
    int32_t owners = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SMeshVertex& vertex = vertices[i];
        if (vertex.normalShare < -1 || vertex.normalShare >= count)
            return false;
        if (vertex.positionOwner < 0 || vertex.positionOwner >= count)
            return false;
        if (vertices[vertex.positionOwner].positionOwner != vertex.positionOwner)
            return false;
        if (vertex.positionOwner == i)
            ++owners;
    }
    if (count == 0)
        return true;
    std::vector<bool> visited(static_cast<size_t>(count), false);
    int32_t visits = 0;
    for (int32_t i = 0; i != -1; i = vertices[i].nextPosition) {
        if (i < 0 || i >= count || visited[static_cast<size_t>(i)] || vertices[i].positionOwner != i)
            return false;
        visited[static_cast<size_t>(i)] = true;
        ++visits;
    }
    return visits == owners;
}

bool FacesValid(const SFaceList& faces, int32_t vertexCount)
{
    for (const SMeshFace& face : faces)
        for (uint16_t index : face.index)
            if (index >= vertexCount)
                return false;
    return true;
}

bool ReadPart(CStream& stream, CMeshPart& part)
{
    uint32_t vertexCount = 0, storedCount = 0, nameLength = 0, count = 0, animation = 0;
    if (!ReadValue(stream, vertexCount) || !ReadValue(stream, storedCount) || vertexCount != storedCount ||
        !ReadRecords(stream, part.vertices, storedCount, kMaxPartVertices))
        return false;
    part.vertexCount = part.vertices.GetCount();
    if (!VertexLinksValid(part.vertices))
        return false;
    if (!ReadValue(stream, part.flags) || !ReadValue(stream, nameLength) || nameLength > kMaxTextureName)
        return false;
    if (nameLength > 0) {
        char name[kMaxTextureName + 1] = {};
        if (!ReadBytes(stream, name, nameLength))
            return false;
        // A name with a terminator inside cannot name a file.
        if (std::memchr(name, 0, nameLength) != nullptr)
            return false;
        part.SetTexture(GetMeshTexture(name));
    }
    if (!ReadValue(stream, count) || !ReadRecords(stream, part.faces, count, kMaxRecords) ||
        !FacesValid(part.faces, part.vertexCount))
        return false;
    if (!ReadValue(stream, count) || !ReadRecords(stream, part.scaleKeys, count, kMaxRecords) ||
        !ReadValue(stream, count) || !ReadRecords(stream, part.translationKeys, count, kMaxRecords) ||
        !ReadValue(stream, count) || !ReadRecords(stream, part.rotationKeys, count, kMaxRecords))
        return false;
    // The drawer picks the part's keys by one of the mesh's four animations.
    if (!ReadValue(stream, animation) || animation > 3)
        return false;
    part.animationIndex = static_cast<int32_t>(animation);
    uint8_t barrel = 0;
    if (!ReadBytes(stream, part.position, sizeof part.position) || !ReadValue(stream, barrel))
        return false;
    part.barrelValue = barrel;
    return true;
}

bool WritePart(CStream& stream, const CMeshPart& part)
{
    if (!WriteValue(stream, static_cast<uint32_t>(part.vertexCount)) || !WriteRecords(stream, part.vertices) ||
        !WriteValue(stream, part.flags))
        return false;
    // A part without a texture is written with an empty name and read back without one.
    const char* name = "";
    if (const CTexture* texture = part.GetTexture()) {
        name = texture->GetName().GetText();
        if (const char* slash = std::strrchr(name, '\\'))
            name = slash + 1;
    }
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(name));
    return WriteValue(stream, nameLength) && WriteBytes(stream, name, nameLength) && WriteRecords(stream, part.faces) &&
           WriteRecords(stream, part.scaleKeys) && WriteRecords(stream, part.translationKeys) &&
           WriteRecords(stream, part.rotationKeys) && WriteValue(stream, static_cast<uint32_t>(part.animationIndex)) &&
           WriteBytes(stream, part.position, sizeof part.position) &&
           WriteValue(stream, static_cast<uint8_t>(part.barrelValue & 0xFF)) &&
           WriteValue(stream, static_cast<uint32_t>(part.next != nullptr ? 1 : 0));
}

// The common block after magic and version, in file order.
template <class Stream, class Field>
bool EachCommonField(CMeshBase& mesh, Stream& stream, Field field)
{
    return field(stream, &mesh.kind, sizeof mesh.kind) &&
           field(stream, &mesh.footprintMask, sizeof mesh.footprintMask) &&
           field(stream, mesh.animationLengths, sizeof mesh.animationLengths) &&
           field(stream, mesh.currentFrames, sizeof mesh.currentFrames) &&
           field(stream, mesh.bcPoints, sizeof mesh.bcPoints) && field(stream, mesh.ssPoints, sizeof mesh.ssPoints) &&
           field(stream, mesh.spotLights, sizeof mesh.spotLights) &&
           field(stream, mesh.omniLights, sizeof mesh.omniLights) &&
           field(stream, mesh.boxHeights, sizeof mesh.boxHeights) &&
           field(stream, mesh.boxSides, sizeof mesh.boxSides) &&
           field(stream, mesh.footprintWords, sizeof mesh.footprintWords) &&
           field(stream, mesh.sideFlagWords, sizeof mesh.sideFlagWords) &&
           field(stream, mesh.slots, sizeof mesh.slots) && field(stream, mesh.extents, sizeof mesh.extents);
}

} // namespace

bool CMeshBase::Load(CStream& stream)
{
    uint32_t magic = 0, version = 0;
    if (!ReadValue(stream, magic) || magic != kMeshMagic || !ReadValue(stream, version) || version != kMeshVersion)
        return false;
    return EachCommonField(*this, stream,
                           [](CStream& s, void* field, size_t size) { return ReadBytes(s, field, size); });
}

bool CMeshBase::Save(CStream& stream) const
{
    if (!WriteValue(stream, kMeshMagic) || !WriteValue(stream, kMeshVersion))
        return false;
    // The fields are only read from.
    return EachCommonField(const_cast<CMeshBase&>(*this), stream,
                           [](CStream& s, const void* field, size_t size) { return WriteBytes(s, field, size); });
}

bool CMesh::Load(CStream& stream)
{
    root.DropNext();
    uint32_t closing = 0;
    if (!CMeshBase::Load(stream) || !ReadValue(stream, closing) || closing > kPartCloseMask + 1)
        return false;
    closingCount = static_cast<int32_t>(closing);
    for (CMeshPart* part = &root;;) {
        uint32_t more = 0;
        if (!ReadPart(stream, *part) || !ReadValue(stream, more))
            return false;
        if (more == 0)
            break;
        part = part->Append(new CMeshPart);
    }
    if (!HasSoundNesting())
        return false;
    const float scale = RenderState().texCoordScale;
    if (scale != 1)
        for (CMeshPart* part = &root; part != nullptr; part = part->next)
            for (SMeshVertex& vertex : part->vertices) {
                vertex.u *= scale;
                vertex.v *= scale;
            }
    return true;
}

bool CMesh::Save(CStream& stream) const
{
    if (!CMeshBase::Save(stream) || !WriteValue(stream, static_cast<uint32_t>(closingCount)))
        return false;
    for (const CMeshPart* part = &root; part != nullptr; part = part->next)
        if (!WritePart(stream, *part))
            return false;
    return true;
}
