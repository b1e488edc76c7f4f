#include "script/builtins/root_builtins.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "objects/system/random_streams.h"
#include "core/text/screen_print.h"
#include "script/script_error.h"
#include "script/script_services.h"

namespace {

const TServiceSlot<IScriptGameServices> g_servicesSlot{"IScriptGameServices", nullptr};
IScriptSerializeStream* g_serializeStream = nullptr;

// Ends the call when a service the built-in needs is not installed.
uint32_t EndUnavailable(SBuiltinCall& call)
{
    const SBuiltinDescriptor& d = GetBuiltinDescriptor(call.index);
    FormatScriptErrorUnavailable(d.name, d.HasReceiver() ? call.Word(0) : 0);
    call.endScriptCall = true;
    return 0;
}

// Ends the call when the script hands over a variable address outside its memory.
uint32_t EndBadAddress(SBuiltinCall& call, uint32_t address)
{
    FormatScriptErrorObject(GetBuiltinDescriptor(call.index).name, 0, address);
    call.endScriptCall = true;
    return 0;
}

uint32_t Result(int32_t value) { return static_cast<uint32_t>(value); }

uint32_t HandleDistance(SBuiltinCall& call)
{
    // 64-bit differences: |INT_MIN - INT_MAX| must not overflow.
    int64_t a = std::llabs(static_cast<int64_t>(call.Int(0)) - call.Int(2));
    int64_t b = std::llabs(static_cast<int64_t>(call.Int(1)) - call.Int(3));
    int64_t d = a < b ? b + a / 2 : a + b / 2;
    return static_cast<uint32_t>(d);
}

uint32_t HandleGetMaxPlayerNum(SBuiltinCall& call)
{
    if (!GetScriptGameServices())
        return EndUnavailable(call);
    int32_t last = -1;
    for (int slot = 0; slot < 16; ++slot) {
        if (GetScriptGameServices()->IsPlayerSlotOccupied(slot))
            last = slot;
    }
    return Result(last);
}

enum class EAxis { X, Y, Layer };

uint32_t Location(SBuiltinCall& call, EAxis axis)
{
    uint32_t object = call.Word(0);
    if (object == 0)
        return 0;
    if (!GetScriptGameServices())
        return EndUnavailable(call);
    uint16_t x = 0, y = 0, z = 0;
    if (!GetScriptGameServices()->GetObjectPosition(object, x, y, z))
        return 0;
    switch (axis) {
    case EAxis::X:
        return (x >> 8) & 0xff;
    case EAxis::Y:
        return (y >> 8) & 0xff;
    case EAxis::Layer:
        return (z >> 13) & 7;
    }
    return 0;
}

uint32_t HandleGetLocationZ(SBuiltinCall& call) { return Location(call, EAxis::Layer); }
uint32_t HandleGetLocationY(SBuiltinCall& call) { return Location(call, EAxis::Y); }
uint32_t HandleGetLocationX(SBuiltinCall& call) { return Location(call, EAxis::X); }

uint32_t HandleScriptRandom(SBuiltinCall& call)
{
    int32_t n = call.Int(0);
    if (n <= 0)
        return 0;
    // The game-logic stream: every peer of a network game draws the same numbers, and a new
    // game's reset of the streams resets the scripts' draws too.
    return Result(NextRandom() % n);
}

// No-op and zero handlers: take their words (the table gives the count) and return 0.
uint32_t HandleNothing(SBuiltinCall&) { return 0; }

uint32_t HandleScriptPrintNumber(SBuiltinCall& call) { return Result(ScreenPrintf("%d", call.Int(0))); }

uint32_t HandleScriptPrintText(SBuiltinCall& call)
{
    std::string text;
    bool present = call.memory && call.memory->ReadText(call.Word(0), text);
    return Result(ScreenPrintf("%s", present ? text.c_str() : "(null)"));
}

// Applies one service operation to the object word; nothing for null.
uint32_t ForObject(SBuiltinCall& call, void (IScriptGameServices::*operation)(uint32_t))
{
    uint32_t object = call.Word(0);
    if (object == 0)
        return 0;
    if (!GetScriptGameServices())
        return EndUnavailable(call);
    (GetScriptGameServices()->*operation)(object);
    return 0;
}

uint32_t HandleMarkObject(SBuiltinCall& call) { return ForObject(call, &IScriptGameServices::MarkObject); }
uint32_t HandleScriptRetain(SBuiltinCall& call) { return ForObject(call, &IScriptGameServices::RetainObject); }
uint32_t HandleScriptRelease(SBuiltinCall& call) { return ForObject(call, &IScriptGameServices::ReleaseObject); }

// Reads the script variable whose address is the call's word; false when the call has ended
// (no stream selected, or the address is not the script's memory).
bool SerializedVariable(SBuiltinCall& call, uint32_t& address, uint32_t& value)
{
    if (!g_serializeStream || !call.memory) {
        EndUnavailable(call);
        return false;
    }
    address = call.Word(0);
    if (!call.memory->ReadWord(address, value)) {
        EndBadAddress(call, address);
        return false;
    }
    return true;
}

uint32_t HandleSerializeScriptInt(SBuiltinCall& call)
{
    uint32_t address = 0, value = 0;
    if (!SerializedVariable(call, address, value))
        return 0;
    if (g_serializeStream->IsLoading()) {
        // A short read leaves the variable as it was; the stream keeps its error state.
        if (g_serializeStream->ReadWord(value))
            call.memory->WriteWord(address, value);
    } else {
        g_serializeStream->WriteWord(value);
    }
    return 0;
}

// Objects held with a reference: loading drops the old one. Players are held without one.
uint32_t SerializeObject(SBuiltinCall& call, bool heldWithReference)
{
    uint32_t address = 0, value = 0;
    if (!SerializedVariable(call, address, value))
        return 0;
    if (!g_serializeStream->IsLoading()) {
        g_serializeStream->WriteObjectReference(value);
        return 0;
    }
    if (heldWithReference && value != 0) {
        if (!GetScriptGameServices())
            return EndUnavailable(call);
        GetScriptGameServices()->ReleaseObject(value);
    }
    call.memory->WriteWord(address, 0);
    call.memory->WriteWord(address, heldWithReference ? g_serializeStream->ReadObjectReference()
                                                      : g_serializeStream->ReadObjectLink());
    return 0;
}

uint32_t HandleSerializeScriptObject(SBuiltinCall& call) { return SerializeObject(call, true); }
uint32_t HandleSerializeScriptPlayer(SBuiltinCall& call) { return SerializeObject(call, false); }

constexpr BuiltinHandler kRootHandlers[] = {
    HandleDistance,           // 0
    HandleGetMaxPlayerNum,    // 1
    HandleGetLocationZ,       // 2
    HandleGetLocationY,       // 3
    HandleGetLocationX,       // 4
    HandleScriptRandom,       // 5
    HandleNothing,            // 6 StoreWrapped
    HandleNothing,            // 7 LoadWrapped
    HandleSerializeScriptInt, // 8
    HandleNothing,            // 9 Nop
    HandleScriptPrintNumber,  // 10
    HandleNothing,            // 11 MuteNumber
    HandleScriptPrintText,    // 12
    HandleNothing,            // 13 MuteText
    HandleMarkObject,         // 14
};

// Indices sharing one of the no-op handlers (besides the root ones above).
constexpr int kSharedNoOpGroups[] = {11, 352, 1155, 1168};

} // namespace

uint32_t HandleUnavailableBuiltin(SBuiltinCall& call) { return EndUnavailable(call); }

BuiltinHandler DefaultBuiltinHandler(int index)
{
    if (index >= 0 && index < static_cast<int>(std::size(kRootHandlers)))
        return kRootHandlers[index];
    const SBuiltinDescriptor& d = GetBuiltinDescriptor(index);
    for (int group : kSharedNoOpGroups) {
        if (index == group || d.sharedHandler == group)
            return HandleNothing;
    }
    if (d.flags & OneWord) {
        std::string_view name = d.name;
        if (name == "SerializeScriptInt")
            return HandleSerializeScriptInt;
        if (name == "SerializeScriptPlayer")
            return HandleSerializeScriptPlayer;
        if (name == "ScriptRetain")
            return HandleScriptRetain;
        if (name == "ScriptRelease")
            return HandleScriptRelease;
        // The mission and global serialisers share the no-op handler (group 11 above).
        if (name == "SerializeScriptObject")
            return HandleSerializeScriptObject;
    }
    return HandleUnavailableBuiltin;
}

IScriptGameServices* GetScriptGameServices() { return g_servicesSlot.Find(); }

IScriptSerializeStream* SetScriptSerializeStream(IScriptSerializeStream* stream)
{
    IScriptSerializeStream* previous = g_serializeStream;
    g_serializeStream = stream;
    return previous;
}
