/*
 * Sets up a real CGameInterface whose questions about objects are answered from plain fields. A
 * test creates objects with Make, changes their fields, fills a selection through Preselect or the
 * controller, and reads it back with Selection. The fake queries cast each object to CSelectable
 * and return its fields; they are reached through ProgramContext, so they must be bound before the
 * controller asks anything. The fixture owns the objects, while the occupant maps and the pointers
 * between objects only borrow them.
 */
#pragma once
// A controller of player 1 in world 0 with objects whose class, owner, visibility and links the
// test sets, for the selection tests and benches. Player 2 is foreign; world player 3 is player
// 1's own in world 1.

#include "interface/cursor/cursor_object_queries.h"
#include "interface/cursor/cursor_situations.h"
#include "interface/controller/game_interface.h"
#include "tests/interface/game_interface_access.h"
#include "interface/cursor/selection_object_queries.h"
#include "objects/active/active.h"
#include "players/player.h"
#include "players/world/world_player.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace selectiontest {

class CSelectable : public CActive {
public:
    CTypeMask classId = ClassId::Unit;
    CWorldPlayer* owner = nullptr;
    // One bit per player, all set by default. Clearing bit 1, as in 0xFFFD, hides the object from
    // player 1 alone.
    uint16_t seen = 0xFFFF;
    int32_t recordFlags = 0;
    CGameObject* standIn = nullptr;
    CGameObject* linked = nullptr;
    bool members = false;
    int32_t templateKind = 0, typeWord = -1;
    CGameObject* unitLink = nullptr;
    CGameObject* carried = nullptr;
    int acknowledged = 0;

    // Sets the flags of a live object on the map, so a new one counts as initialised until Kill.
    CSelectable() { SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed); }
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
    uint16_t IsSeenBy(uint16_t mask) override { return mask & seen; }
    void PlayAcknowledge(int /*kind*/) override { ++acknowledged; }
    void PlaceAt(int tileX, int tileY, int layer = 0)
    {
        // A tile is 256 units wide and the 128 moves the point to its centre: tile 10 becomes
        // 2688. Tiles up to 127 fit int16_t.
        m_position.x = int16_t(tileX * 256 + 128);
        m_position.y = int16_t(tileY * 256 + 128);
        m_position.z = int16_t(layer << 13);
    }
    bool Selected() const { return HasFlags(ObjectFlag::Selected); }
    // Clears only the initialised flag. The memory and the references stay valid, which makes the
    // object a dead entry in a selection that holds it.
    void Kill() { ClearFlagBits(ObjectFlag::Initialised); }
};

class CFakeSelectionQueries : public ISelectionObjectQueries, public ICursorObjectQueries {
public:
    // The cast is unchecked, so only CSelectable objects may reach these queries.
    static CSelectable& Of(CGameObject& o) { return static_cast<CSelectable&>(o); }
    CGameObject* PartStandIn(CGameObject& o) override { return Of(o).standIn; }
    CGameObject* LinkedObject(CGameObject& o) override { return Of(o).linked; }
    bool HasPlatoonMembers(CGameObject& o) override { return Of(o).members; }
    int32_t TemplateKind(CGameObject& o) override { return Of(o).templateKind; }
    int32_t TypeWord(CGameObject& o) override { return Of(o).typeWord; }
    CGameObject* UnitLink(CGameObject& o) override { return Of(o).unitLink; }
    CGameObject* CarriedObject(CGameObject& o) override { return Of(o).carried; }
    int32_t RecordFlags(CGameObject& o) override { return Of(o).recordFlags; }
    TRefPtr<CGameObject> TileOccupant(int32_t x, int32_t y, int32_t /*layer*/) override
    {
        // The layer is ignored: an entry answers for its tile on every layer, and a tile without
        // an entry gives a null reference.
        auto at = occupants.find({x, y});
        return TRefPtr<CGameObject>(at != occupants.end() ? at->second : nullptr);
    }
    TRefPtr<CGameObject> UnitOnTile(int32_t x, int32_t y, int32_t /*layer*/) override
    {
        auto at = units.find({x, y});
        return TRefPtr<CGameObject>(at != units.end() ? at->second : nullptr);
    }
    std::map<std::pair<int, int>, CGameObject*> occupants, units;
};

class SelectionTest : public ::testing::Test {
protected:
    static constexpr int kLocal = 1, kForeign = 2, kOwnElsewhere = 3;

    void SetUp() override
    {
        ProgramContext().Bind<ISelectionObjectQueries>(&m_queries);
        ProgramContext().Bind<ICursorObjectQueries>(&m_queries);
        for (int i = 0; i < 4; ++i) {
            m_players[i].playerIndex = i;
            m_players[i].playerBit = uint16_t(1u << i);
            m_worldPlayers[i].owner = &m_players[i];
            m_worldPlayers[i].playerIndex = i;
        }
        // Overrides the loop's values: the fourth world player belongs to player 1 again, but in
        // world 1, so ownership has to be judged by player index and not by comparing world
        // players.
        m_worldPlayers[kOwnElsewhere].playerIndex = kLocal;
        m_worldPlayers[kOwnElsewhere].worldIndex = 1;
        TestAccess::Player(*m_controller).playerIndex = kLocal;
        TestAccess::Player(*m_controller).currentWorld = 0;
    }
    void TearDown() override
    {
        // The controller goes first, while the objects and the bound queries still exist; the
        // queries are unbound last.
        m_controller = TRefPtr<CGameInterface>();
        m_objects.clear();
        ProgramContext().Bind<ISelectionObjectQueries>(nullptr);
        ProgramContext().Bind<ICursorObjectQueries>(nullptr);
    }

    // The fixture keeps the reference, so the returned pointer is borrowed and lasts until
    // TearDown. A negative worldPlayer makes an object without an owner.
    CSelectable* Make(CTypeMask id, int worldPlayer, int tileX = 10, int tileY = 10)
    {
        m_objects.push_back(TRefPtr<CSelectable>::Adopt(new CSelectable));
        CSelectable* o = m_objects.back().Get();
        o->classId = id;
        o->owner = worldPlayer >= 0 ? &m_worldPlayers[worldPlayer] : nullptr;
        o->PlaceAt(tileX, tileY);
        return o;
    }
    // The selection of a world as it stands (dead entries included).
    std::vector<CGameObject*> Selection(int world = 0)
    {
        std::vector<CGameObject*> out;
        if (const CObjectRefArray* s = TestAccess::Selection(*m_controller).selections[world])
            for (int32_t i = 0; i < s->GetCount(); ++i)
                out.push_back((*s)[i]);
        return out;
    }
    // Sets a world's selection without the rules (and the selected flags of live entries).
    void Preselect(std::vector<CSelectable*> objects, int world = 0)
    {
        // A reference to the controller's own pointer, so the new array replaces the old one in
        // place. An empty list leaves it null, which Selection reads as no entries.
        CObjectRefArray*& slot = TestAccess::Selection(*m_controller).selections[world];
        delete slot;
        slot = nullptr;
        if (objects.empty())
            return;
        slot = new CObjectRefArray;
        for (CSelectable* o : objects) {
            slot->Add(o);
            if (IsObjectInitialised(*o))
                o->SetFlagBits(ObjectFlag::Selected);
        }
    }

    CFakeSelectionQueries m_queries;
    CPlayer m_players[4];
    CWorldPlayer m_worldPlayers[4];
    std::vector<TRefPtr<CSelectable>> m_objects;
    TRefPtr<CGameInterface> m_controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
};

} // namespace selectiontest
