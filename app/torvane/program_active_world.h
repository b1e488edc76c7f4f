#pragma once
// The program's answers to the active objects: the weapons' (which include the players'), the
// platoons' joining and leaving, the minelayers' refill with the weapons', a repairer's new arm
// after a change of mounts, and the arcs of the mount points that the scene's meshes store
// with their slots 0 to 3.

#include "scene/mesh/mesh.h"
#include "units/minelayer/minelayer.h"
#include "units/platoon/platoon.h"
#include "units/repairer/repairer.h"
#include "weapons/weapon_services.h"

class CProgramActiveWorld final : public CWeaponActiveWorld {
public:
    // The slot's direction byte as the arc centre (64 is the mesh's own forward) and its angle
    // byte as the half-width (128: all the way round); false for a missing slot.
    bool GetMeshPointAngles(IObjectMesh* mesh, int point, int8_t* centre, uint8_t* halfWidth) override
    {
        const auto* scene = dynamic_cast<const CMeshBase*>(mesh);
        if (scene == nullptr || point < 0 || point > 3 || scene->slots[point].position[0] == kMissingSlot)
            return false;
        *centre = static_cast<int8_t>(scene->slots[point].direction - 64);
        *halfWidth = scene->slots[point].angle;
        return true;
    }

    int AddPlatoonMember(CActive* platoon, CActive* member) override { return PlatoonAddMember(platoon, member); }
    int RemovePlatoonMember(CActive* platoon, CActive* member, int force, int /*ignored*/, int markOnly) override
    {
        return PlatoonRemoveMember(platoon, member, force, markOnly);
    }
    int GetPlatoonMemberCount(CActive* platoon) override { return PlatoonMemberCount(platoon); }

    // A refill of the weapons fills a minelayer's stock as well: exactly the missing mines.
    void RefreshSpecialAmmo(CActive* active) override
    {
        if (auto* layer = dynamic_cast<CMineLayer*>(active); layer != nullptr && layer->GetMissingMines() > 0)
            layer->AddMines(layer->GetMineTemplate(), layer->GetMissingMines());
    }
    void RefreshSpecialState(CActive* active) override
    {
        if (auto* repairer = dynamic_cast<CRepairer*>(active))
            repairer->RefreshTool();
    }
};
