/*
 * Keeps the target's reference count balanced through copying, retargeting and destruction, and
 * writes and reads the command's saved form. Save and Load choose the layout from the command
 * number, so the number comes first in the stream and the two branches must change together.
 */
#include "objects/commands/command.h"

#include <cstring>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/game_object.h"
#include "objects/parameters/record_names.h"

TORVANE_DEFINE_POOL(CCommand, false)

namespace {
TClassRegistration<CCommand> s_registration;

bool HasDataParameter(uint16_t number)
{
    // Both ends count, so a command numbered between them is also saved with a named-data
    // reference.
    return number >= CommandNumber::AddResearch && number <= CommandNumber::ToggleResearchPause;
}
} // namespace

CCommand::CCommand(const CCommand& other)
    : CRefPersistent(), m_parameter(other.m_parameter), m_templateA(other.m_templateA), m_templateB(other.m_templateB),
      m_number(other.m_number), m_target(other.m_target)
{
    std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
    std::memcpy(m_keyBytes, other.m_keyBytes, sizeof m_keyBytes);
    // The copy's destructor releases the target too, so the copy needs a reference of its own.
    if (m_target)
        m_target->AddRef();
}

CCommand::~CCommand() { SetTarget(nullptr); }

CCommand* CCommand::ConstructCopy(const CCommand& other) { return new CCommand(other); }

void CCommand::SetTarget(CGameObject* target)
{
    // The new target is counted before the old one is released, so setting the same target again
    // cannot drop its last reference in between.
    if (target)
        target->AddRef();
    CGameObject* old = m_target;
    m_target = target;
    if (old)
        old->Release();
}

int CCommand::Save(CStream* stream)
{
    if (!CRefPersistent::Save(stream))
        return 0;
    stream->Write(&m_number, 2);
    if (m_number == CommandNumber::ChangeScript) {
        // The key is packed as bytes 0-5, 6-7, 8-11 and 12-15. Template reference B is not written
        // here; Load sets it to -1.
        uint8_t raw[16] = {};
        std::memcpy(raw, m_bytes, 6);
        std::memcpy(raw + 6, m_keyBytes, 2);
        std::memcpy(raw + 8, &m_parameter, 4);
        std::memcpy(raw + 12, &m_templateA, 4);
        stream->Write(raw, 16);
    } else {
        stream->Write(m_bytes, 6);
        if (HasDataParameter(m_number))
            WriteDataRef(stream, m_parameter);
        else
            stream->Write(&m_parameter, 4);
        WriteRecordRef(stream, m_templateA);
        WriteRecordRef(stream, m_templateB);
    }
    WriteObjectReference(stream, m_target);
    return 1;
}

int CCommand::Load(CStream* stream)
{
    if (!CRefPersistent::Load(stream))
        return 0;
    // Read into a local, so a failed read or a refused number leaves the command's old number in
    // place. 426 is the highest number accepted.
    uint16_t number = 0;
    stream->Read(&number, 2);
    if (!stream->IsGood())
        return 0;
    // A number no command has marks a damaged or hostile stream: refuse it before acting on it.
    if (number >= kCommandNumberLimit) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    m_number = number;
    if (m_number == CommandNumber::ChangeScript) {
        uint8_t raw[16] = {};
        stream->Read(raw, 16);
        std::memcpy(m_bytes, raw, 6);
        std::memcpy(m_keyBytes, raw + 6, 2);
        std::memcpy(&m_parameter, raw + 8, 4);
        std::memcpy(&m_templateA, raw + 12, 4);
        m_templateB = -1;
    } else {
        stream->Read(m_bytes, 6);
        if (HasDataParameter(m_number))
            m_parameter = ReadDataRef(stream);
        else
            stream->Read(&m_parameter, 4);
        m_templateA = ReadRecordRef(stream);
        m_templateB = ReadRecordRef(stream);
    }
    // Gives up the old target's reference first. The new pointer is then assigned directly,
    // because SetTarget would add a second reference to the one the stream hands over.
    SetTarget(nullptr);
    // The stream gives the command its reference to the target.
    m_target = ReadHeldObject<CGameObject>(stream);
    return stream->IsGood() ? 1 : 0;
}
