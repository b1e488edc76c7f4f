// The cameras in saved games and session archives. Each record carries its camera's world and
// its ordinal among that world's cameras, so that loading restores each world's cameras onto the
// cameras the interface made for the loaded worlds, whatever their order in the array.

#include "core/io/saved/object_stream.h"
#include "objects/game_object.h"
#include "render/camera/views.h"

namespace {

void WriteWord(CObjectStream& stream, const void* value) { stream.Write(value, 4); }
void ReadWord(CObjectStream& stream, void* value) { stream.Read(value, 4); }

} // namespace

int CCameraSystem::SaveCameras(CObjectStream& stream) const
{
    const uint32_t count = static_cast<uint32_t>(cameras.size());
    WriteWord(stream, &count);
    int32_t perWorld[4] = {};
    for (const CCamera& c : cameras) {
        int32_t ordinal = -1;
        if (c.worldIndex >= 0 && c.worldIndex <= 3)
            ordinal = perWorld[c.worldIndex]++;
        else if (c.worldIndex > 3)
            ordinal = 0;
        WriteWord(stream, &c.worldIndex);
        WriteWord(stream, &ordinal);
        WriteWord(stream, &c.tunnelView);
        WriteWord(stream, &c.x);
        WriteWord(stream, &c.y);
        WriteWord(stream, &c.alpha);
        WriteWord(stream, &c.distance);
        WriteWord(stream, &c.viewAngle);
        stream.WriteReference(c.follow.Get());
    }
    return 1;
}

int CCameraSystem::LoadCameras(CObjectStream& stream)
{
    uint32_t count = 0;
    ReadWord(stream, &count);
    for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
        int32_t world = 0, ordinal = 0, tunnel = 0;
        float x = 0, y = 0, alpha = 0, distance = 0, viewAngle = 0;
        ReadWord(stream, &world);
        ReadWord(stream, &ordinal);
        ReadWord(stream, &tunnel);
        ReadWord(stream, &x);
        ReadWord(stream, &y);
        ReadWord(stream, &alpha);
        ReadWord(stream, &distance);
        ReadWord(stream, &viewAngle);
        CRefPersistent* read = nullptr;
        stream.ReadReference(&read);
        if (!stream.IsGood())
            break;
        // The stream gives the record a reference to the object: the matched camera takes it
        // over, a record that matches none drops it.
        auto* object = dynamic_cast<CGameObject*>(read);
        if (read != nullptr && object == nullptr) {
            read->Release();
            continue;
        }
        CCamera* match = nullptr;
        int32_t seen = 0;
        for (CCamera& c : cameras) {
            if (ordinal < 0)
                break;
            if (c.worldIndex == world && seen++ == ordinal) {
                match = &c;
                break;
            }
        }
        if (match == nullptr) {
            if (object != nullptr)
                object->Release();
            continue;
        }
        match->tunnelView = tunnel;
        match->snapHeight = 1;
        match->follow = TRefPtr<CGameObject>::Adopt(object);
        match->Set(*this, x, y, distance, alpha, viewAngle, 1);
    }
    return 1;
}
