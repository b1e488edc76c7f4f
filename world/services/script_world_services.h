#pragma once
// The root built-ins' view of the running game: the player slots of the game record and the
// game objects behind the handles that scripts hold.

#include "script/script_services.h"

class CGuestHandles;

class CScriptWorldServices final : public IScriptGameServices {
public:
    explicit CScriptWorldServices(CGuestHandles& handles) : m_handles(handles) {}

    bool IsPlayerSlotOccupied(int slot) override;
    // The world position (the carriers' mount offsets included); false for a handle that is not
    // a live game object.
    bool GetObjectPosition(uint32_t object, uint16_t& x, uint16_t& y, uint16_t& z) override;
    void MarkObject(uint32_t object) override;
    void RetainObject(uint32_t object) override;
    void ReleaseObject(uint32_t object) override;

private:
    CGuestHandles& m_handles;
};
