#pragma once
// CObjectInstanceStream: script instances and the serialise built-ins over a saved game's
// object stream. Words are 32-bit little-endian; modules and game objects are object
// references, so each is written in full the first time the saved game meets it. Scripts hold
// game objects as guest handles: the handle table given turns them into objects and back
// (handles there stand for CRefPersistent objects); without one, objects are written as null.

#include "script/script_instance.h"

class CGuestHandles;
class CObjectStream;

class CObjectInstanceStream final : public IScriptInstanceStream {
public:
    CObjectInstanceStream(CObjectStream& stream, bool loading, CGuestHandles* handles = nullptr)
        : m_stream(stream), m_loading(loading), m_handles(handles)
    {
    }

    bool IsLoading() const override { return m_loading; }
    bool ReadWord(uint32_t& value) override;
    void WriteWord(uint32_t value) override;
    uint32_t ReadObjectReference() override;
    uint32_t ReadObjectLink() override;
    void WriteObjectReference(uint32_t object) override;
    void WriteModuleReference(CScriptModule* module) override;
    // Counted; null, with the stream put into kStreamRefused, when the reference is not a module.
    CScriptModule* ReadModuleReference() override;

private:
    CObjectStream& m_stream;
    bool m_loading;
    CGuestHandles* m_handles;
};
