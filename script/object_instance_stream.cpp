/*
 * Moves words, game objects and modules between a script instance and the object stream, turning
 * guest handles into objects on writing and back on reading. A handle of 0 is returned both when
 * the stream yields null and when no handle can be had.
 */
#include "script/object_instance_stream.h"

#include "core/io/saved/object_stream.h"
#include "platform/x86/guest_handles.h"
#include "script/modules/script_module.h"

bool CObjectInstanceStream::ReadWord(uint32_t& value)
{
    uint8_t b[4];
    if (!m_stream.IsGood())
        return false;
    m_stream.Read(b, 4);
    // A failed read leaves `value` untouched; bytes 04 00 02 00 give 0x20004.
    if (!m_stream.IsGood())
        return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

void CObjectInstanceStream::WriteWord(uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    m_stream.Write(b, 4);
}

uint32_t CObjectInstanceStream::ReadObjectReference()
{
    CRefPersistent* object = nullptr;
    m_stream.ReadReference(&object);
    if (!object)
        return 0;
    const uint32_t handle = m_handles ? m_handles->HandleOf(object) : 0;
    if (handle == 0)
        object->Release(); // no handle can hold it
    return handle;
}

uint32_t CObjectInstanceStream::ReadObjectLink()
{
    CRefPersistent* object = nullptr;
    m_stream.ReadLink(&object);
    return object && m_handles ? m_handles->HandleOf(object) : 0;
}

void CObjectInstanceStream::WriteObjectReference(uint32_t object)
{
    // The table must hold pointers stored as CRefPersistent*, as HandleOf receives them here, for
    // the cast from void* below to be valid.
    void* target = m_handles ? m_handles->ObjectOf(object) : nullptr;
    m_stream.WriteReference(static_cast<CRefPersistent*>(target));
}

void CObjectInstanceStream::WriteModuleReference(CScriptModule* module) { m_stream.WriteReference(module); }

CScriptModule* CObjectInstanceStream::ReadModuleReference()
{
    CRefPersistent* object = nullptr;
    m_stream.ReadReference(&object);
    auto* module = dynamic_cast<CScriptModule*>(object);
    // A null reference passes as null without an error; only an object of another class is
    // released and refused.
    if (object && !module) {
        object->Release();
        m_stream.SetError(kStreamRefused);
    }
    return module;
}
