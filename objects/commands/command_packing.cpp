/*
 * Turns a command into a fixed binary record and back, exchanging the target for an id through the
 * caller's CCommandTargets. Both directions must keep the same field order and widths: 2 + 6 + 4 +
 * 4 + 4 + 4 = 24 bytes. Unpacking looks numbers up in the descriptor table, which must be built
 * beforehand.
 */
#include "objects/commands/command_packing.h"

#include "core/io/streams/stream.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"

namespace {

bool IsRecordCommand(uint16_t number)
{
    // These numbers have no row in the descriptor table, so UnpackCommand has to admit them
    // separately.
    return number >= CommandNumber::BeginRecord && number <= CommandNumber::RepeatRecordExecution;
}

} // namespace

bool PackCommand(const CCommand& command, CStream* stream, CCommandTargets& targets)
{
    int32_t target = -1;
    if (CGameObject* object = command.GetTarget()) {
        // Resolved before the first write, so a target without an id leaves the stream untouched.
        target = targets.GetTargetId(object);
        if (target < 0)
            return false;
    }
    const uint16_t number = command.GetNumber();
    stream->Write(&number, 2);
    stream->Write(command.m_bytes, 6);
    stream->Write(&command.m_parameter, 4);
    stream->Write(&command.m_templateA, 4);
    stream->Write(&command.m_templateB, 4);
    stream->Write(&target, 4);
    return stream->IsGood();
}

CCommand* UnpackCommand(CStream* stream, CCommandTargets& targets)
{
    uint16_t number = 0;
    uint8_t bytes[6] = {};
    int32_t values[4] = {};
    stream->Read(&number, 2);
    stream->Read(bytes, 6);
    stream->Read(values, 16);
    if (!stream->IsGood())
        return nullptr;
    CGameObject* target = values[3] == -1 ? nullptr : targets.FindTarget(values[3]);
    if ((!FindCommandInfo(number) && !IsRecordCommand(number)) || (values[3] != -1 && !target)) {
        stream->SetError(kStreamRefused);
        return nullptr;
    }
    CCommand* command = new CCommand(number);
    if (!command)
        return nullptr;
    for (int i = 0; i < 6; ++i)
        command->m_bytes[i] = bytes[i];
    command->m_parameter = values[0];
    command->m_templateA = values[1];
    command->m_templateB = values[2];
    command->SetTarget(target);
    return command;
}
