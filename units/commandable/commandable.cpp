/*
 * Ties an object's script to its commands, its one pending order and its per-tick state.
 * ExecuteCommand makes a command the running one and hands it to the script; orders are stored in
 * m_order, and ApplyOrder consumes one when m_state permits. WorldTick advances the state before
 * it steps the script. The running command and the order's target are counted references, so they
 * are replaced through SetRunningCommand and SetTarget. Changing the script, losing links or
 * losing a world clears what no longer applies.
 */
#include "units/commandable/commandable.h"

#include <cstring>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/commands/command_info.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_script_source.h"
#include "objects/designs/unit_scripts.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "platform/x86/guest_handles.h"
#include "script/object_instance_stream.h"
#include "script/script_instance.h"
#include "script/modules/script_module.h"
#include "players/world/world_player.h"
#include "units/commandable/script_entries.h"
#include "units/unit_services.h"

namespace {

TClassRegistration<CCommandable> s_commandableRegistration;

// Effect bit of the aura word (this pass in the low byte, the last pass in the high byte) that
// keeps the object from taking orders.
constexpr uint16_t kOrderBlockingEffect = 0x0101;

// A negative value keeps its bits, so -1 reaches the script as 0xFFFFFFFF.
uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

} // namespace

CCommandable::~CCommandable()
{
    // The handle goes first: built-ins that the script's clean-up calls on its unit find none.
    if (CGuestHandles* handles = UnitScriptHandles())
        handles->Forget(static_cast<CRefPersistent*>(this));
    DestroyScript();
    CCommandable::DropObjectLinks();
}

// May run on an object whose links are already gone: both setters leave null behind, so nothing is
// released twice.
void CCommandable::DropObjectLinks()
{
    SetRunningCommand(nullptr);
    SetTarget(nullptr);
    CActive::DropObjectLinks();
}

void CCommandable::DestroyScript()
{
    // The member is emptied before the instance is destroyed, so that clean-up code which comes
    // back to this object finds no script instead of one half taken down.
    CScriptInstance* script = m_script;
    m_script = nullptr;
    DestroyScriptInstance(script);
}

void CCommandable::PublishHandle()
{
    // The script names its unit by this handle, so it has to be set after each creation or load
    // and before the script runs.
    if (m_script != nullptr)
        m_script->SetOwnerHandle(ScriptHandleOf(this));
}

// --- script ----------------------------------------------------------------------------------------

CScriptInstance* CCommandable::SetScriptModule(CScriptModule* module)
{
    // The old instance goes even when the new module is null; the object is then left without a
    // script.
    DestroyScript();
    if (module == nullptr)
        return nullptr;
    m_script = CreateScriptInstance(module, this);
    PublishHandle();
    return m_script;
}

const CUnitDesign* CCommandable::ApplyDesign(const CUnitDesign* design)
{
    // The start entry runs before the presets, so they act on a script that has already started.
    // Each pair is a script command number and its one argument. A null design skips the presets
    // but is still passed to the base class.
    IfScript(m_script, CallScriptCommand, kEntryStart);
    if (design != nullptr) {
        for (const SDesignPair& preset : design->extraPairs)
            IfScript(m_script, CallScriptCommand1, preset.first, Word(preset.second));
    }
    return CActive::ApplyDesign(design);
}

// Returns 1 when the wanted script is running afterwards and 0 when it is not. The checks and the
// module load come before the old script is touched, so a refusal there leaves it running
// undisturbed.
int CCommandable::ChangeScript(const SKey16& key)
{
    if (key == SKey16{})
        return 0;
    // The same module is not restarted: the script keeps its state, and the running command and
    // pending order stay.
    if (m_script != nullptr && m_script->GetModule() != nullptr &&
        std::memcmp(m_script->GetModule()->GetKey().data(), key.bytes, sizeof key.bytes) == 0)
        return 1;
    CUnitScriptSource* scripts = UnitScriptSource::Get();
    if (scripts == nullptr || !IsScriptFileForObject(this, key))
        return 0;
    CScriptModule* module = scripts->LoadModuleByKey(key);
    if (module == nullptr)
        return 0;
    // The old script hears of its end while its instance still exists; SetScriptModule destroys it
    // next.
    if (m_script != nullptr)
        IfScript(m_script, CallScriptCommand, kEntryDropped);
    SetScriptModule(module);
    // The reference from the load is given back only after the instance has been made from the
    // module.
    scripts->ReleaseModule(module);
    IfScript(m_script, CallScriptCommand, kEntryStart);
    // Comes after the start entry, so an order which that entry leaves pending is cleared along
    // with the old ones.
    StopRoute();
    return m_script != nullptr ? 1 : 0;
}

int CCommandable::SendScriptEvent(int n) { return int(IfScript(m_script, CallScriptEvent, n)); }

int CCommandable::SendScriptEvent1(int n, uint32_t a) { return int(IfScript(m_script, CallScriptEvent1, n, a)); }

int CCommandable::SendScriptEvent2(int n, uint32_t a, uint32_t b)
{
    return int(IfScript(m_script, CallScriptEvent2, n, a, b));
}

// --- commands --------------------------------------------------------------------------------------

void CCommandable::SetRunningCommand(CCommand* command)
{
    // The new reference is taken before the old one is released; setting the same command again
    // could otherwise free it in between.
    if (command != nullptr)
        command->AddRef();
    CCommand* old = m_command;
    m_command = command;
    if (old != nullptr)
        old->Release();
}

void CCommandable::ReleaseRunningCommand() { SetRunningCommand(nullptr); }

int CCommandable::ExecuteCommand(CCommand* command)
{
    // The mask has a bit in each byte, so the effect blocks if it was present in this pass or the
    // last: an aura word of 0x0100 still does. The blocked command is not dispatched, yet the call
    // returns 1.
    if (GetAuraFlags() & kOrderBlockingEffect)
        return 1;
    bool endedAtOnce = DispatchCommandToScript(command);
    // A command that ended at once has handed out the next queued one, which starts in the same
    // call. Nested calls only dispatch; the outermost one walks the queue, so a long queue of
    // commands that all end at once does not nest deeper and deeper.
    if (m_startingQueue)
        return 1;
    m_startingQueue = true;
    while (endedAtOnce && GetCurrentCommand() != nullptr) {
        CCommand* next = GetCurrentCommand();
        // Keeps the command alive through the nested run, during which the queue may let go of it.
        next->AddRef();
        RunCurrentCommand(); // takes the pending command and comes back here, nested
        // The nested call returns 1 in any case, so the outcome is read from m_command: null means
        // that the command ended at once and the next one can start.
        endedAtOnce = m_command == nullptr;
        next->Release();
    }
    // Left set, it would make each later call return before walking the queue.
    m_startingQueue = false;
    return 1;
}

// True means only that the script did not take the command and it has been finished. Null, a
// number outside the script range and a command the script keeps all give false, which ends the
// walk in ExecuteCommand.
bool CCommandable::DispatchCommandToScript(CCommand* command)
{
    if (command == nullptr)
        return false;
    const uint16_t number = command->GetNumber();
    if (number < kFirstScriptCommand || number > kLastScriptCommand)
        return false;
    // Set before the script is called, so code that the script's entry reaches already finds this
    // command in m_command.
    SetRunningCommand(command);
    uint32_t handled = 0;
    SCommandArguments arguments;
    // If no arguments can be made for the command, `handled` stays 0 and the command is finished
    // like one the script declined.
    if (GetCommandScriptArguments(*command, &arguments))
        handled = CallScriptCommandEntry(m_script, *this, *command, arguments);
    if (handled != 0)
        return false;
    command->AddRef(); // the queue may drop its own reference
    NextQueuedCommand(command, 0);
    // Moving the queue on may already have made another command the running one, and that one must
    // stay.
    if (m_command == command)
        SetRunningCommand(nullptr);
    command->Release();
    return true;
}

// --- orders ----------------------------------------------------------------------------------------

void CCommandable::SetTarget(CGameObject* target)
{
    // As with the running command, the new target is held before the old one is released, in case
    // they are the same object.
    if (target != nullptr)
        target->AddRef();
    CGameObject* old = m_order.target;
    m_order.target = target;
    if (old != nullptr)
        old->Release();
}

// Only the number and the target are reset. The value words keep their old contents, so None alone
// marks that no order is pending.
void CCommandable::ClearOrder()
{
    m_order.command = OrderNumber::None;
    SetTarget(nullptr);
}

// There is one pending order and no queue: this and the setters below overwrite it. They fill in
// all their values before ApplyOrderIfIdle, which may consume the order in the same call.
void CCommandable::SetOrder(uint16_t command)
{
    m_order.command = command;
    SetTarget(nullptr);
    ApplyOrderIfIdle();
}

void CCommandable::SetOrderArg4(uint16_t command, int16_t value4)
{
    m_order.command = command;
    m_order.value4 = value4;
    SetTarget(nullptr);
    ApplyOrderIfIdle();
}

void CCommandable::SetOrderTarget(uint16_t command, CGameObject* target)
{
    m_order.command = command;
    SetTarget(target);
    ApplyOrderIfIdle();
}

// value4 is not written here and keeps what an earlier order put there; an order that reads it
// needs SetOrderArg4 or SetOrderArgs4.
void CCommandable::SetOrderArgs(uint16_t command, int16_t value1, int16_t value2, int16_t value3)
{
    m_order.command = command;
    m_order.value1 = value1;
    m_order.value2 = value2;
    m_order.value3 = value3;
    SetTarget(nullptr);
    ApplyOrderIfIdle();
}

void CCommandable::SetOrderArgs4(uint16_t command, int16_t value1, int16_t value2, int16_t value3, int16_t value4)
{
    m_order.command = command;
    m_order.value1 = value1;
    m_order.value2 = value2;
    m_order.value3 = value3;
    m_order.value4 = value4;
    SetTarget(nullptr);
    ApplyOrderIfIdle();
}

// A busy object keeps the order pending until SetMoveState tries it on the next change of state.
void CCommandable::ApplyOrderIfIdle()
{
    if (m_state == CommandableState::Idle)
        ApplyOrder();
}

int CCommandable::SetMoveState(int32_t state)
{
    m_state = state;
    return m_order.command != OrderNumber::None ? ApplyOrder() : 0;
}

void CCommandable::TakeOrder(SUnitOrder* out)
{
    *out = m_order;
    // The copy gets its own reference before ClearOrder drops the order's, so the caller has to
    // release out->target.
    if (out->target != nullptr)
        out->target->AddRef();
    ClearOrder();
}

// --- the tick --------------------------------------------------------------------------------------

int CCommandable::WorldTick(uint32_t tickFlags)
{
    // Each stage can end the tick by returning 0, and the script is then not stepped. The state is
    // updated before the script, which therefore sees this tick's state.
    if (!BeforeTick())
        return 0;
    if (!CActive::Tick(tickFlags))
        return 0;
    if (!UpdateState())
        return 0;
    if (m_script != nullptr)
        StepScriptInstance(m_script);
    return 1;
}

int CCommandable::UpdateState()
{
    switch (m_state) {
    case CommandableState::Idle:
        return 1;
    case CommandableState::Waiting:
        // The tick that finds 0 ends the wait: a wait of 2 counts to 1, then to 0, and turns idle
        // on the third tick.
        if (m_waitTicks > 0) {
            --m_waitTicks;
        } else {
            // Must come before SetMoveState, which may start a pending wait at once and mark the
            // object not idle again; the other way round, that mark would be lost.
            SetIdle(1);
            SetMoveState(CommandableState::Idle);
        }
        return 1;
    // States this class does not know give 0, which makes WorldTick stop before the script.
    default:
        return 0;
    }
}

// Carries out the Wait order only, from idle or waiting. In other cases it returns 0 and leaves
// the order pending.
int CCommandable::ApplyOrder()
{
    if (m_order.command != OrderNumber::Wait ||
        (m_state != CommandableState::Idle && m_state != CommandableState::Waiting))
        return 0;
    SUnitOrder taken;
    TakeOrder(&taken);
    // A wait has no use for a target, but TakeOrder handed over a reference that must be given
    // back.
    if (taken.target != nullptr)
        taken.target->Release();
    // value4 is the number of ticks, read as unsigned: -1 would wait 65535 ticks.
    m_waitTicks = static_cast<uint16_t>(taken.value4);
    SetIdle(0);
    m_state = CommandableState::Waiting;
    return 1;
}

void CCommandable::StopRoute()
{
    // Calls the base version directly; this class's own ReleaseLinks would also send
    // kEntryDropped, and ChangeScript comes here just after starting the new script.
    CActive::ReleaseLinks(3);
    SetRunningCommand(nullptr);
    ClearOrder();
    SetFlagBits(CommandableFlag::Stopped);
}

void CCommandable::SetIdle(int idle)
{
    if (idle)
        ClearFlagBits(CommandableFlag::NotIdle);
    else
        SetFlagBits(CommandableFlag::NotIdle);
}

// --- the active object's operations ----------------------------------------------------------------

void CCommandable::ReleaseLinks(int stage)
{
    // The command and order go first, so the script's dropped entry finds neither of them still
    // set.
    SetRunningCommand(nullptr);
    ClearOrder();
    IfScript(m_script, CallScriptCommand, kEntryDropped);
    CActive::ReleaseLinks(stage);
}

void CCommandable::OnWorldRemoved(CWorld* world)
{
    CActive::OnWorldRemoved(world);
    CObjectWorld& objects = ObjectServices::World();
    // A target without an owner belongs to no world here, so a command or order aimed at it is
    // kept.
    auto livesThere = [&](CGameObject* object) {
        CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
        return owner != nullptr && objects.GetPlayerWorld(owner) == world;
    };
    if (m_command != nullptr && livesThere(m_command->GetTarget()))
        SetRunningCommand(nullptr);
    if (livesThere(m_order.target))
        ClearOrder();
    // Sent even when neither the command nor the order was dropped above.
    IfScript(m_script, CallScriptCommand, kEntryDropped);
}

void CCommandable::ChangeOwner(CWorldPlayer* owner)
{
    // The owner changes first, so the default script is chosen for an object that already belongs
    // to the new player. If ChangeScript refuses, the present script stays and receives the event
    // below.
    CActive::ChangeOwner(owner);
    SKey16 key{};
    const int computer = CreationServices::Get().GetOwnerPlayerType(owner) == 1 ? 1 : 0;
    GetDefaultScriptKeyForObject(this, &key, computer);
    ChangeScript(key);
    SendScriptEvent(kEventOwnerChanged);
}

void CCommandable::RegisterId()
{
    CActive::RegisterId();
    // A name that is already set is kept.
    if (!m_name.IsEmpty())
        return;
    // -1 means that the object follows no numbered design, so the name is made from its own
    // make-up; otherwise the owner's name for that design is used.
    if (GetDesignNumber() == -1) {
        const CUnitDesign design(this);
        CreationServices::Get().GetTypeName(&m_name, design);
    } else {
        UnitPlayerServices::Get().GetDesignName(GetOwner(), GetDesignNumber(), &m_name);
    }
}

// 255 means that the owner's default applies; 0 to 254 are the object's own figure. Without an
// owner this gives 0, whereas the script built-in returns the 255 itself.
int CCommandable::GetRecyclePercent()
{
    const uint8_t own = GetStatusByte();
    if (own != 255)
        return own;
    const CWorldPlayer* owner = GetOwner();
    return owner != nullptr ? owner->GetDefaultUnitsRecyclePercent() : 0;
}

// --- saved form ------------------------------------------------------------------------------------

int CCommandable::Save(CStream* stream)
{
    if (!CActive::Save(stream))
        return 0;
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // From here on, the order and width of the writes are the saved format, and Load must read
    // them in the same sequence, with value4 after the reserved words.
    CObjectInstanceStream instances(*objects, false, UnitScriptHandles());
    WriteScriptInstance(instances, m_script);
    WriteValue(*stream, m_state);
    WriteObjectReference(stream, m_command);
    WriteValue(*stream, m_order.command);
    for (int16_t word : {m_order.value1, m_order.value2, m_order.value3, m_order.reserved[0], m_order.reserved[1],
                         m_order.reserved[2], m_order.value4})
        WriteValue(*stream, word);
    WriteObjectReference(stream, m_order.target);
    WriteValue(*stream, m_waitTicks);
    // The length counts characters and the text takes two bytes for each: a name of 5 is stored as
    // the length 5 and 10 bytes.
    WriteValue(*stream, uint32_t(m_name.GetLength()));
    stream->Write(m_name.GetText(), m_name.GetLength() * 2);
    return stream->IsGood() ? 1 : 0;
}

int CCommandable::Load(CStream* stream)
{
    if (!CActive::Load(stream))
        return 0;
    auto* objects = dynamic_cast<CObjectStream*>(stream);
    if (objects == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // The present script is destroyed before the read puts a new instance into m_script.
    DestroyScript();
    CObjectInstanceStream instances(*objects, true, UnitScriptHandles());
    if (!ReadScriptInstance(instances, &m_script, this)) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    PublishHandle();
    ReadValue(*stream, m_state);
    // The old command is released first; the one read goes into the field without an AddRef here,
    // so its reference has to come with it. The order's target below is handled the same way.
    SetRunningCommand(nullptr);
    m_command = ReadHeldObject<CCommand>(stream, this);
    ReadValue(*stream, m_order.command);
    for (int16_t* word : {&m_order.value1, &m_order.value2, &m_order.value3, &m_order.reserved[0], &m_order.reserved[1],
                          &m_order.reserved[2], &m_order.value4})
        ReadValue(*stream, *word);
    SetTarget(nullptr);
    m_order.target = ReadHeldObject<CGameObject>(stream, this);
    ReadValue(*stream, m_waitTicks);
    uint32_t length = 0;
    ReadValue(*stream, length);
    // Checked before the length sizes the string, so a damaged stream is refused instead of
    // causing a huge allocation. By then the script, state and order have already been replaced,
    // so a failed load does not restore the old ones.
    if (!stream->IsGood() || length > kMaxSavedName) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    std::u16string text(length, u'\0');
    stream->Read(text.data(), int(length * 2));
    m_name = CRefWString(text.data(), int32_t(length));
    return stream->IsGood() ? 1 : 0;
}
