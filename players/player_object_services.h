#pragma once
// What the player subsystem needs of object classes built after it: the script change of
// commandable units and platoons, the object a carrier unit carries and the units' wish to be
// stored. The units subsystem
// installs its service at start-up; tests install fakes. Without one, no script changes and no
// carrier carries anything.

#include <cstdint>

class CGameObject;

class CPlayerObjectServices {
public:
    virtual ~CPlayerObjectServices() = default;
    // A commandable gets the script of the 16-byte key (its ChangeScript); a platoon passes it
    // to its members.
    virtual void ChangeScript(CGameObject* /*object*/, const uint8_t /*key*/[16]) {}
    // A platoon's own tick in its world player's tick; 0 when the platoon is finished and leaves
    // the world player's list.
    virtual int PlatoonWorldTick(CGameObject* /*platoon*/, uint32_t /*tick*/) { return 1; }
    // A platoon's number (the world player keeps its platoons ordered by it).
    virtual int32_t GetPlatoonNumber(CGameObject* /*platoon*/) { return 0; }
    // The object a carrier (class 0x4300101) carries, or null.
    virtual CGameObject* GetCarriedObject(CGameObject* /*carrier*/) { return nullptr; }
    // A unit's script's answer to the question whether it now wants to be stored (event 8).
    virtual int AsksToBeStored(CGameObject* /*unit*/) { return 0; }
};

namespace PlayerObjectServices {
// Installs the service (null uninstalls it); not owned.
void Set(CPlayerObjectServices* service);
CPlayerObjectServices& Get();
} // namespace PlayerObjectServices
