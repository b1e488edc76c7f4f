#pragma once
// CPlatoon: an invisible active object that groups units of one player so that they take orders,
// move and fight together. The world player forms it from a selection (players/world/
// platoon_forming.cpp); commands reach it like any commandable object and go to its own compiled
// script, which drives the members through the platoon built-ins (platoon_builtins.cpp).
//
// The members keep a formation: each stores its tile offset from the first member, the leader.
// A group move (platoon_moves.cpp) plans one route from the leader's tile; every member that can
// follow it from its own tile takes the same route, the others plan alone. While the group plans,
// the tile marks of its own members are lifted, so that members do not block each other.
//
// A platoon has no mesh or cell of its own: its position is that of its members. Units know their
// platoon by their platoon link (CActive::GetPlatoon) and by the unit flag WithPlatoon.
//
// Files: platoon.cpp (members, commands, queries, saved form), platoon_moves.cpp (the tick and the
// group movement), platoon_builtins.cpp (the script built-ins), platoon_services.cpp (binding).

#include <cstdint>
#include <vector>

#include "objects/active/active.h"
#include "world/path/path_region.h"

class CScriptInstance;
class CUnit;
struct SKey16;

// Member flag bits.
namespace MemberFlag {
constexpr uint32_t FormationLocked = 0x01;
constexpr uint32_t InPlace = 0x04;
constexpr uint32_t MayFollowRoute = 0x08;
constexpr uint32_t Reseat = 0x10;
constexpr uint32_t MovingWithGroup = 0x20;
constexpr uint32_t LeaveWhenStill = 0x40;
} // namespace MemberFlag

// Group flag bits.
namespace GroupFlag {
constexpr uint32_t Air = 0x1;     // members of movement classes 3 to 5: direct moves
constexpr uint32_t Ground = 0x2;  // classes 0 and 1
constexpr uint32_t Water = 0x4;   // class 2
constexpr uint32_t ClassMask = 0x7;
constexpr uint32_t SetUp = 0x8;
constexpr uint32_t NotEmpty = 0x10;
constexpr uint32_t DirectMoves = 0x10000000;
constexpr uint32_t KeepFormation = 0x20000000;
constexpr uint32_t ScriptMark = 0x40000000;
constexpr uint32_t ScriptModes = 0x70000000;
constexpr uint32_t CommandRan = 0x80000000;
} // namespace GroupFlag

struct SPlatoonMember {
    CUnit* unit = nullptr; // counted
    int16_t offsetX = 0;
    int16_t offsetY = 0;
    int16_t offsetLayer = 0;
    int32_t savedMark = 0;
    int32_t savedMark2 = 0;
    uint32_t flags = 0;
};

class CPlatoon : public CActive {
public:
    static constexpr CTypeMask kClassId = ClassId::Platoon;
    static constexpr int kSpeeds = 7;
    // The longest member array a saved game may hold; longer ones mark the stream damaged.
    static constexpr uint32_t kMaxSavedMembers = 4096;
    static constexpr int kEntryCleanUp = 0;
    static constexpr int kEntryStart = 3;
    static constexpr int kEntryDropped = 4;

    CPlatoon();
    ~CPlatoon() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The platoon registers its id in Setup, not here.
    void RegisterId() override {}
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    int Tick(uint32_t tickFlags) override;
    int IsInMotion() override;
    int IsBusy() override;
    int ExecuteCommand(CCommand* command) override;
    // The platoon's join operation merges it into another platoon.
    int SetPlatoon(CActive* platoon, int leave) override;
    void SetHighFlag(int on, int withVoice) override;
    void ChangeOwner(CWorldPlayer* owner) override;
    void PlayAcknowledge(int kind) override;
    void PlayTalkAt(int kind, const SMapPosition& position) override;
    void BuildCommandList(CCommandList& list) override;
    int IsCommandAvailable(int command) override;
    int GetCommandTexts(int command, CRefWString* caption, CRefWString* hint, int32_t* picture) override;
    int GetTileX() override;
    int GetTileY() override;
    int GetLayer() override;

    // --- identity and script ----------------------------------------------------------------------
    // Takes the template, the number and registers the object id; false when the template fails.
    bool Setup(int32_t templateRef, int32_t number);
    // Takes the number when the reference is the platoon's own or the platoon can take it.
    void Renumber(int32_t templateRef, int32_t number);
    int32_t GetNumber() const { return m_number; }
    // "translate" + the record name through the translation service, with " n+1" for numbers above 0.
    void GetDisplayName(CRefWString* out) const;
    // The default script of the variant (0 or 1); without its module the platoon has none.
    void CreateScript(int variant);
    bool ReplaceScript(const SKey16& key);
    void GetScriptKey(uint8_t out[16]) const;
    CScriptInstance* GetScript() const { return m_script; }
    void FinishCommand(int result);
    CCommand* GetPlatoonCommand() const { return m_command; }

    // --- members ----------------------------------------------------------------------------------
    bool AddMember(CUnit* unit);
    bool RemoveMember(CUnit* unit, bool force, bool defer);
    void ReleaseMember(CUnit* unit) { RemoveMember(unit, true, false); }
    void MakeLeader(int index);
    void RecomputeSpeeds();
    int PurgeMembers();
    bool MergeInto(CPlatoon* other);
    int GetMemberCount() const { return int(m_members.size()); }
    CUnit* GetMember(int index) const;
    SPlatoonMember* GetMemberEntry(int index);
    int FindMember(const CGameObject* unit) const;
    CUnit* GetCurrentMember() const { return GetMember(m_currentIndex); }
    CUnit* GetLeader() const { return GetMember(0); }
    void SwapMembers(int a, int b);
    // Direction AND 0xE0: 64 a quarter turn, 128 mirrors x, 192 the other quarter turn.
    void RotateFormation(int direction);
    void GetTotals(int32_t* hitPoints, int32_t* maxHitPoints, int32_t* count, int32_t* damage);

    // --- positions, relations and bounds ------------------------------------------------------------
    // The mean of the members' positions (1/256 tile); the target tile's centre when empty.
    int32_t GetPositionX() const;
    int32_t GetPositionY() const;
    int GetDistance(int x, int y) const;
    int IsEnemy(CGameObject* object);
    int IsNeutral(CGameObject* object);
    int IsFriendly(CGameObject* object);
    int IsSeenByOwner(CGameObject* object);
    uint16_t GetSightMask(uint16_t players);
    int GetMinX();
    int GetMinY();
    int GetMaxX();
    int GetMaxY();
    int GetLimitedMinX();
    int GetLimitedMinY();
    int GetLimitedMaxX();
    int GetLimitedMaxY();
    int HasAbility1();
    int HasAbilityFlag2();
    int HasAbilityFlag4();
    int HasAbility8();
    void FillPointerTable(uint8_t table[55]);

    // --- group movement (platoon_moves.cpp) ---------------------------------------------------------
    void MoveTo(int x, int y, int layer);
    void Stop();
    bool IsMemberInPlace(int index);
    bool IsWaterGroup() const { return (m_groupFlags & GroupFlag::Water) != 0; }
    bool IsDirectGroup() const { return (m_groupFlags & GroupFlag::Air) != 0; }
    void SetFormationFromPositions(bool on);
    bool CanMemberFollowRoute(int index, uint64_t route, int x, int y, int layer);
    // What a member's movement code asks of its platoon.
    const int32_t* GetMemberSpeeds(CUnit* member);
    uint64_t GetMemberRoute(CUnit* member, CPathRegionArray* regions);
    void OnMemberRouteBuilt(CUnit* member);
    void OnMemberArrived(CUnit* member);
    bool OnMemberBlocked(CUnit* member, CGameObject* blocker);
    void LiftMemberMarks(bool lift);
    void RestoreMemberMarks();

    // --- fields -------------------------------------------------------------------------------------
    uint32_t GetGroupFlags() const { return m_groupFlags; }
    void SetGroupFlags(uint32_t flags) { m_groupFlags = flags; }
    uint64_t GetRoute() const { return m_route; }
    const int32_t* GetTarget() const { return m_target; }
    const int32_t* GetGroupPosition() const { return m_groupPos; }
    const int32_t* GetSpeeds() const { return m_speeds; }
    int GetCurrentIndex() const { return m_currentIndex; }

private:
    // A member's tile bounds: the owner world's rectangle moved in by its margin plus 1.
    void ClampToBounds(int* x, int* y);
    // The movement class a member plans with (1 counts as 0 while speed 4 is 0).
    int PlanningClass(CUnit* unit) const;
    void SendMember(CUnit* unit, int x, int y, int layer);
    void RemoveEntry(int index);
    void DestroyScript();
    void PublishHandle();
    void SetCommand(CCommand* command);
    int MarkLayerOf(CUnit* unit, int* x, int* y, bool second);

    CScriptInstance* m_script = nullptr; // owned
    int32_t m_speeds[kSpeeds] = {};
    std::vector<SPlatoonMember> m_members;
    int32_t m_currentIndex = -1;
    uint64_t m_route = 0;
    int32_t m_target[3] = {};
    int32_t m_groupPos[3] = {};
    CCommand* m_command = nullptr; // counted
    uint32_t m_groupFlags = GroupFlag::SetUp;
    int32_t m_number = -1;
    CPathRegionArray m_regions; // the group route's region path (not saved)
    int32_t m_memberSpeeds[kSpeeds] = {};
};

// The platoon's operations that the object model reaches through its services (join, leave,
// count), and the class's registration; the program binds them at start-up.
int PlatoonAddMember(CActive* platoon, CActive* member);
int PlatoonRemoveMember(CActive* platoon, CActive* member, int force, int markOnly);
int PlatoonMemberCount(CActive* platoon);
