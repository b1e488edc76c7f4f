#pragma once
// What the root and housekeeping built-ins need from the rest of the game, as interfaces that
// the game installs when its subsystems start (tests install fakes). Objects are the 32-bit
// handles that scripts hold (0 is null); the installer maps them to game objects.

#include "core/app/program_context.h"

#include <cstdint>

class IScriptGameServices {
public:
    virtual ~IScriptGameServices() = default;
    // One of the game's 16 player slots (0..15) holds a player.
    virtual bool IsPlayerSlotOccupied(int slot) = 0;
    // The position {x, y, z} of an object (x and y in 1/256 tile, z a 13-bit height under a
    // 3-bit layer): the exit point for the objects whose exit point stands for them, else the
    // stored position. False for an unknown object.
    virtual bool GetObjectPosition(uint32_t object, uint16_t& x, uint16_t& y, uint16_t& z) = 0;
    // Sets bit 8 of the object's persistent flags word.
    virtual void MarkObject(uint32_t object) = 0;
    // Adds or drops one counted reference of the object.
    virtual void RetainObject(uint32_t object) = 0;
    virtual void ReleaseObject(uint32_t object) = 0;
};

// The saved-game stream through which the serialise built-ins read or write script variables.
class IScriptSerializeStream {
public:
    virtual ~IScriptSerializeStream() = default;
    virtual bool IsLoading() const = 0;
    // Reads one 32-bit word; false at the end of the data or on an error (value unchanged).
    virtual bool ReadWord(uint32_t& value) = 0;
    virtual void WriteWord(uint32_t value) = 0;
    // Reads an object reference that the script variable holds counted (the variable owns the
    // reference the stream gives it); returns its handle, 0 for null.
    virtual uint32_t ReadObjectReference() = 0;
    // The same for a variable that holds the object without a reference (a player).
    virtual uint32_t ReadObjectLink() = 0;
    // Writes an object reference; the object is written in full the first time.
    virtual void WriteObjectReference(uint32_t object) = 0;
};

// The services bound in the program's context (ProgramContext().Bind<IScriptGameServices>), or
// null.
IScriptGameServices* GetScriptGameServices();
// Selects the stream for the serialise built-ins and returns the one selected before; null when
// none. The script instance reader and writer select theirs only while the instance's save/load
// command runs, so that a built-in called at any other time finds none.
IScriptSerializeStream* SetScriptSerializeStream(IScriptSerializeStream* stream);
