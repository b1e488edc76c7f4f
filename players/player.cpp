/*
 * Runs a player through the game: setup, one world player per world slot, the work of each step,
 * the handover when a world goes, designs, and saving. Setup, CreateWorldPlayer and loading fill
 * worldPlayers, an array of counted references indexed by world slot that much of the code walks;
 * OnWorldRemoved and DropObjectLinks empty it again. Design changes are made in tech first and
 * then told to the production side, the world players and the design chooser as needed. Save and
 * Load share one field walk, and Load checks the values afterwards.
 */
#include "players/player.h"
#include "players/world/computer_players.h"
#include "players/profiles/profiles.h"
#include "players/type_count_limit.h"

#include "core/io/streams/stream.h"
#include "objects/designs/unit_design.h"
#include "objects/designs/unit_scripts.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/production/building_order.h"
#include "players/production/record_list.h"
#include "players/saved_unit_buffer.h"
#include "players/tech/design_chooser.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/game/game_services.h"
#include "world/missions/loading_progress.h"
#include "world/save/save_walk.h"
#include "world/world.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Saved games make players through the player service, so that a program or a test that installs
// its own kind of player gets that kind back.
CRefPersistent* CreateSavedPlayer() { return GameServices().players->CreatePlayer(); }

// Enters the player class in the registry during static initialisation. The entry is a member of a
// static object because the registry is given its address.
struct SPlayerClassRegistration {
    SPlayerClassRegistration()
    {
        entry.classId = CPlayer::kClassId;
        entry.objectSize = sizeof(CPlayer);
        entry.create = &CreateSavedPlayer;
        ClassRegistry::Register(&entry);
    }
    SClassEntry entry;
};
SPlayerClassRegistration s_playerClass;

// Marks the cells of a tile rectangle as unexplored for the player on both layers of the
// exploration grid (the fog planes); the whole grid when there is no rectangle.
void ShroudRect(uint16_t bit, const STileRect* rect)
{
    // Tiles are grouped four to a grid cell, with the near edges rounded down and the far edges
    // rounded up, so partly covered cells are included. Left 5 and right 10 give cells 1 and 2,
    // since 5 >> 2 is 1 and (10 + 3) >> 2 is 3, the end of the range. The loops clamp the result
    // to the grid, so a rectangle reaching past it writes nothing outside the plane.
    const int left = rect ? rect->left >> 2 : 0;
    const int top = rect ? rect->top >> 2 : 0;
    const int right = rect ? (rect->right + 3) >> 2 : kFogGridSize;
    const int bottom = rect ? (rect->bottom + 3) >> 2 : kFogGridSize;
    for (int layer = 0; layer < 2; ++layer) {
        uint16_t* plane = FogPlane(layer);
        for (int cy = std::max(top, 0); cy < std::min(bottom, kFogGridSize); ++cy)
            for (int cx = std::max(left, 0); cx < std::min(right, kFogGridSize); ++cx)
                plane[cy * kFogGridSize + cx] |= bit;
    }
}

// Gives the slot a world occupies, or -1. The null test matters because an empty slot also reads
// as null and would otherwise match a null world.
int WorldIndexOf(const CWorld* world)
{
    for (int i = 0; i < kWorldSlots; ++i)
        if (world != nullptr && GetWorldSlot(i) == world)
            return i;
    return -1;
}

// A record list of the player in array form (players/production/record_list.h).
template <class W, class T>
void WalkRecordList(W& w, std::vector<T>& list, uint32_t minRecordBytes)
{
    if constexpr (W::kLoading) {
        if (!LoadRecordList(w.s, list, minRecordBytes))
            w.Fail();
    } else {
        if (!SaveRecordList(w.s, list))
            w.Fail();
    }
}

// The research buildings: one byte saying whether the list exists, then the list.
template <class W>
void WalkResearchCentres(W& w, CObjectRefArray*& centres)
{
    uint8_t exists = centres != nullptr ? 1 : 0;
    w.Value(exists);
    // The old list goes before the new one is read, so nothing of it survives a load. A missing
    // list and an empty one stay distinct through the leading byte.
    if constexpr (W::kLoading) {
        delete centres;
        centres = exists != 0 ? new CObjectRefArray() : nullptr;
    }
    if (centres != nullptr)
        w.ObjectList(*centres);
}

// Slots of counted references in array form (count, grow step, each reference), empty slots
// kept in place: the script unit slots are addressed by their index.
template <class W>
void WalkReferenceSlots(W& w, CObjectRefArray& slots)
{
    uint32_t count = uint32_t(slots.GetCount());
    int32_t growStep = slots.GetGrowStep();
    w.Value(count);
    w.Value(growStep);
    if constexpr (W::kLoading) {
        slots.RemoveAll();
        const int left = w.s.GetBytesLeft();
        // The stored sizes are checked before the array is sized by them. A reference takes at
        // least four bytes here, so a count of 100 needs 400 bytes left in the stream; the product
        // is taken in 64 bits so that a large count cannot wrap. A negative number of bytes left
        // skips that test.
        if (!w.s.IsGood() || growStep < -1 || growStep > kMaxStoredGrowStep || count > kMaxSavedRefArrayCount ||
            (left >= 0 && uint64_t(count) * 4 > uint64_t(left))) {
            w.Fail();
            return;
        }
        if (growStep != -1)
            slots.SetSize(0, growStep, 1);
        slots.SetSize(int32_t(count));
        for (uint32_t i = 0; i < count && w.s.IsGood(); ++i) {
            CGameObject* object = ReadHeldObject<CGameObject>(&w.s);
            slots.SetAt(int32_t(i), object);
            // The array holds its own reference after SetAt, so the one that came with the read is
            // given back.
            if (object != nullptr)
                object->Release();
        }
    } else {
        for (CGameObject* object : slots)
            WriteObjectReference(&w.s, object);
    }
}

// A name text: the count of UTF-16 units and the units.
template <class W>
void WalkNameText(W& w, CRefWString& name)
{
    w.WideText(name);
}

template <class W>
void WalkLimitGroup(W& w, SLimitGroup& group)
{
    w.Value(group.enabled);
    w.Value(group.limit);
    w.Value(group.count);
}

// The count limits: count, grow step, then per record its pattern (a design), limit and count.
template <class W>
void WalkTypeCountLimits(W& w, std::vector<STypeCountLimit>& records)
{
    constexpr uint32_t kMaxRecords = 0x10000;
    uint32_t count = uint32_t(records.size());
    // A vector has no grow step, so 0 is written and the value read is dropped; the field still
    // has to be passed for the records after it to line up.
    int32_t growStep = 0;
    w.Value(count);
    w.Value(growStep);
    if constexpr (W::kLoading) {
        records.clear();
        if (count > kMaxRecords) {
            w.Fail();
            return;
        }
        for (uint32_t i = 0; i < count && w.s.IsGood(); ++i)
            records.emplace_back();
    }
    // On loading, the empty records were just appended above, so one loop can fill or write them.
    for (STypeCountLimit& record : records) {
        if constexpr (W::kLoading) {
            if (!record.pattern.Load(&w.s))
                w.Fail();
        } else {
            record.pattern.Save(&w.s);
        }
        w.Value(record.limit);
        w.Value(record.count);
    }
}

} // namespace

// Turns a player bit into its index: 0x0008 gives 3. An empty mask gives 0, the same answer as
// mask 0x0001, where a plain count of trailing zeros would give 16.
int LowestSetBit(uint16_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

// The chooser is a counted reference that ReleaseProductionLinks gives back, while the technology
// is owned outright. Transport between the worlds starts out allowed in all directions.
CPlayer::CPlayer() : tech(std::make_unique<CPlayerTech>()), designChooser(new CDesignChooser(this))
{
    for (int32_t& allowed : transportAllowed)
        allowed = 1;
}

CPlayer::~CPlayer()
{
    ReleaseProductionLinks();
    tech.reset();
    for (CWorldPlayer*& worldPlayer : worldPlayers) {
        if (worldPlayer != nullptr)
            worldPlayer->Release();
        worldPlayer = nullptr;
    }
}

// Gives up the references to world players, script units and production objects while the player
// and its technology stay. The design chooser is gone afterwards, which is why its users test for
// null.
void CPlayer::DropObjectLinks()
{
    for (CWorldPlayer*& worldPlayer : worldPlayers) {
        if (worldPlayer != nullptr)
            worldPlayer->Release();
        worldPlayer = nullptr;
    }
    scriptUnits.RemoveAll();
    ReleaseProductionLinks();
}

// Can run twice for one player, from DropObjectLinks and then from the destructor, because each
// pointer is set to null after its release.
void CPlayer::ReleaseProductionLinks()
{
    delete researchCentres;
    researchCentres = nullptr;
    for (CGameObject** transporter : {&unitTransporter, &worldTransporter}) {
        if (*transporter != nullptr)
            (*transporter)->Release();
        *transporter = nullptr;
    }
    delayedActions.clear();
    buildingOrders.clear();
    buildingPlacements.clear();
    if (designChooser != nullptr)
        designChooser->Release();
    designChooser = nullptr;
}

int CPlayer::Setup(uint32_t bit, int side, int raceIndex, int type, int localFlag, const char* text)
{
    // The bit is the source of the index, so the caller passes a mask with a single bit among the
    // lower 16; the rest is cut off.
    playerBit = static_cast<uint16_t>(bit);
    playerIndex = LowestSetBit(playerBit);
    sideColour = side;
    playerType = type;
    isLocal = localFlag;
    // Without a name a human player takes the current profile's, and a computer player has none.
    if (text != nullptr)
        CRefString(text).ToWide(name);
    else if (type == 1)
        name = CurrentProfile().name;
    else
        name = u"";
    // A new player shares sight with itself alone and counts all others as enemies. With bit
    // 0x0008, sightShareMask is 0x0008, while notSightShareMask and enemyMask are 0xFFF7.
    sightShareMask = playerBit;
    allyMask = 0;
    notSightShareMask = static_cast<uint16_t>(~playerBit);
    enemyMask = static_cast<uint16_t>(~playerBit);
    spiedByMask = 0;
    neutralMask = 0;
    race = raceIndex;
    tech->BuildAvailableTypes(this, race);
    ShroudRect(playerBit, nullptr);
    // Worlds already in play get their world player here, with role 0. MakeWorldPlayer is used
    // directly because the whole grid was shrouded just above; CreateWorldPlayer shrouds a single
    // world's area.
    for (int i = 0; i < kWorldSlots; ++i)
        if (CWorld* world = GetWorldSlot(i); world != nullptr && worldPlayers[i] == nullptr)
            MakeWorldPlayer(i, world, 0);
    return 1;
}

void CPlayer::MakeWorldPlayer(int worldIndex, CWorld* world, int role)
{
    // Every world the player takes part in gets its building list, also the worlds already in
    // play when the player is set up.
    tech->OpenWorld(worldIndex);
    auto* worldPlayer = new CWorldPlayer();
    // The array keeps the reference the object is made with; OnWorldRemoved, DropObjectLinks or
    // the destructor releases it.
    worldPlayers[worldIndex] = worldPlayer;
    // There is one production queue per world, found by its worldIndex. OnWorldRemoved erases it
    // again, so a world that later takes the slot does not end up with two.
    productionQueues.push_back(SWorldProductionQueue{worldIndex, {}});
    worldPlayer->SetOwner(this);
    worldPlayer->SetWorld(world, static_cast<uint8_t>(role));
    // Comes last so that the world player passed on already has its owner and world.
    MakeComputerPlayer(*worldPlayer);
}

void CPlayer::CreateWorldPlayer(CWorld* world, int role)
{
    const int i = WorldIndexOf(world);
    // A world that is in no slot, or that already has its world player, is left alone, so a
    // repeated call changes nothing. The world must therefore be in its slot before this call.
    if (i < 0 || worldPlayers[i] != nullptr)
        return;
    MakeWorldPlayer(i, world, role);
    ShroudRect(playerBit, &world->rect);
    // The table is flat, with one row of kWorldSlots entries per source world. Row i and column i
    // are both reset, so a ban set for an earlier world in this slot does not carry over to the
    // new one in either direction.
    for (int j = 0; j < kWorldSlots; ++j) {
        transportAllowed[i * kWorldSlots + j] = 1;
        transportAllowed[j * kWorldSlots + i] = 1;
    }
}

void CPlayer::ReleaseWorldPlayerLists(int worldIndex)
{
    if (CWorldPlayer* worldPlayer = GetWorldPlayer(worldIndex))
        worldPlayer->ReleaseLists();
}

void CPlayer::ReleaseScriptUnitsOf(CWorld* world)
{
    // Slots are set to null rather than removed, because scripts address these units by index and
    // the later ones must not move up.
    for (int32_t i = 0; i < scriptUnits.GetCount(); ++i) {
        CGameObject* unit = scriptUnits[i];
        CWorldPlayer* owner = unit != nullptr ? unit->GetOwner() : nullptr;
        if (owner != nullptr && owner->GetWorld() == world)
            scriptUnits.SetAt(i, nullptr);
    }
}

// Takes one world out of the player's game. A non-zero removingAll means that all worlds go
// together, so the handover, the new shroud and the notice to the other world players are left
// out.
void CPlayer::OnWorldRemoved(CWorld* world, int removingAll)
{
    // The slot is found by comparing pointers, so this has to run while the world is still in its
    // slot; otherwise nothing is cleaned up.
    const int i = WorldIndexOf(world);
    if (i < 0)
        return;
    tech->CloseWorld(i);
    EndAlliancesOnWorldRemoval();
    if (removingAll == 0)
        ShroudRect(playerBit, &world->rect);
    CWorldPlayer* removed = worldPlayers[i];
    if (removed != nullptr && removingAll == 0) {
        // One successor is chosen up front and passed to each handover, so transporters, delayed
        // actions and ready units go to the same world player. The world's objects are released
        // last, after the steps that may still need them.
        CWorldPlayer* successor = ChooseSuccessor(i);
        HandOverTransporters(world, removed, successor);
        DropWorldOrders(removed);
        DropWorldBuildingOrders(removed, true);
        HandOverDelayedActions(world, i, removed, successor);
        DropResearchCentresOf(removed);
        HandOverReadyUnits(i, removed, successor);
        std::erase_if(productionQueues, [&](const SWorldProductionQueue& queue) { return queue.worldIndex == i; });
        ReleaseWorldUnitCounts(removed);
        ReleaseWorldObjects(world, removed);
    } else if (removed != nullptr) {
        // Every world goes at once: nothing is handed over or given back, but no building order
        // may keep naming the world player that goes.
        ForgetWorldBuildingOrders(removed);
    }
    ReleaseWorldPlayerLists(i);
    if (removingAll == 0)
        for (CWorldPlayer* other : worldPlayers)
            if (other != nullptr && other != removed)
                other->OnWorldRemoved(world);
    // Runs before the world player is released, since a script unit's world is found through its
    // owner.
    ReleaseScriptUnitsOf(world);
    if (removed != nullptr)
        removed->Release();
    worldPlayers[i] = nullptr;
}

int CPlayer::Tick(uint32_t stepFlags)
{
    firstTick = 0;
    for (int i = 0; i < kWorldSlots; ++i) {
        if (CWorldPlayer* worldPlayer = worldPlayers[i]) {
            // The current world is switched before each world player's step so that the step works
            // on its own world. It is not put back here afterwards.
            SetCurrentWorld(GetWorldSlot(i));
            worldPlayer->Tick(stepFlags);
        }
    }
    for (int32_t i = 0; i < scriptUnits.GetCount(); ++i) {
        CGameObject* unit = scriptUnits[i];
        // The keep flags can be a shorter array than the slots; a slot without a flag counts as
        // not kept. A dead unit whose flag is set stays in its slot.
        const bool keep = i < scriptUnitKeep.GetCount() && scriptUnitKeep[i] != 0;
        if (unit != nullptr && !unit->HasFlags(ObjectFlag::Alive) && !keep)
            scriptUnits.SetAt(i, nullptr);
    }
    ProcessBuildingOrders();
    PayOrders();
    ResearchStep();
    // A mark is wiped on the step its countdown goes from 1 to 0. The first test keeps countdowns
    // that are already 0 from going negative.
    for (int i = 0; i < kAlertMarks; ++i)
        if (alertTicks[i] > 0 && --alertTicks[i] == 0)
            alertMarks[i] = SMarkPosition{};
    PayIncomeInstalments();
    CountDownSpying();
    RunDelayedActions();
    KeepWorldTransporter();
    DesignChooserTick(stepFlags);
    return 1;
}

void CPlayer::DesignChooserTick(uint32_t stepFlags)
{
    if (designChooser != nullptr)
        designChooser->Tick(stepFlags);
}

void CPlayer::AddMapMark(const SMarkPosition& mark)
{
    // The marks form a ring and the newest sits just before nextAlertMark. Adding kAlertMarks - 1
    // instead of subtracting 1 keeps the value from going negative: with nextAlertMark at 0 the
    // newest is the last entry.
    const int newest = (nextAlertMark + kAlertMarks - 1) % kAlertMarks;
    // A repeat of the newest mark is dropped and does not restart its countdown.
    if (alertMarks[newest] == mark)
        return;
    alertMarks[nextAlertMark] = mark;
    // The countdown is in game steps, so the seconds are multiplied by the current game rate; a
    // later change of rate does not adjust marks already set.
    alertTicks[nextAlertMark] = kAlertSeconds * static_cast<int32_t>(GameServices().pacing->GameRate());
    nextAlertMark = (nextAlertMark + 1) % kAlertMarks;
}

void CPlayer::SetStatBannerKey(const uint8_t key[16]) { std::memcpy(statBannerKey, key, sizeof statBannerKey); }

void CPlayer::GetStatBannerKey(uint8_t key[16]) const { std::memcpy(key, statBannerKey, sizeof statBannerKey); }

void CPlayer::SetSideColor(int colour)
{
    // A colour outside 0 to 15 is ignored and the old one stays.
    if (colour >= 0 && colour <= 15)
        sideColour = colour;
}

int CPlayer::IsAllowedTransportFromWorldToWorld(int from, int to) const
{
    // A world slot out of range counts as not allowed.
    if (from < 0 || from >= kWorldSlots || to < 0 || to >= kWorldSlots)
        return 0;
    return transportAllowed[from * kWorldSlots + to] != 0 ? 1 : 0;
}

void CPlayer::RebindTalkPacks()
{
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr)
            worldPlayer->OnRaceChanged();
}

// The one list of saved fields for both directions: the writer stores each value and the reader
// overwrites it. Order and field types are the format of the saved game, so a field that is moved,
// added or resized here makes existing saves unreadable. Parts that differ by direction branch on
// W::kLoading.
template <class W>
static void WalkPlayer(W& w, CPlayer& p)
{
    WalkNameText(w, p.name);                          // 1
    w.Bytes(p.statBannerKey, sizeof p.statBannerKey); // 2
    w.Value(p.race);                                  // 3
    w.Value(p.playerBit);                             // 4
    w.Value(p.playerIndex);                           // 5
    w.Value(p.sideColour);
    w.Value(p.allyMask); // 6
    w.Value(p.spiedByMask);
    w.Value(p.notSpiedByMask);
    w.Value(p.sightShareMask);
    w.Value(p.notSightShareMask);
    w.Value(p.neutralMask);
    w.Value(p.enemyMask);
    w.Value(p.playerType); // 7
    w.Value(p.keepOnWorldRemoval);
    w.Value(p.isLocal);
    for (CWorldPlayer*& worldPlayer : p.worldPlayers) // 8
        w.Held(worldPlayer);
    if constexpr (W::kLoading) { // 9: the technology in place, not as a reference
        if (!p.tech->Load(&w.s))
            w.Fail();
    } else {
        p.tech->Save(&w.s);
    }
    w.Held(p.designChooser); // 10
    w.Value(p.firstTick);    // 11
    w.Value(p.money);
    WalkLimitGroup(w, p.militaryUnitsLimit);
    WalkLimitGroup(w, p.civilUnitsLimit);
    WalkLimitGroup(w, p.militaryBuildingsLimit);
    WalkLimitGroup(w, p.civilBuildingsLimit);
    w.Value(p.allianceOffersSent); // 12
    w.Value(p.allianceOffersReceived);
    w.Array(p.allianceOfferQueue); // 13
    if constexpr (W::kLoading) {   // 14
        if (!p.ReadPlayerExplorationBits(w.s))
            w.Fail();
    } else {
        p.WritePlayerExplorationBits(w.s);
    }
    w.Array(p.incomeInstalments);       // 15
    w.Value(p.maxBuildingTransporters); // 16
    w.Array(p.buildingsFactoryMax);     // 17
    w.Array(p.buildingsFactoryBusy);
    WalkRecordList(w, p.buildingOrders, SBuildingOrder::kMinSavedBytes);
    WalkRecordList(w, p.buildingPlacements, SBuildingOrder::kMinSavedBytes);
    w.Value(p.buildingTransportersBusy); // 18
    int32_t reserved = 0;                // not used: written as 0, read and dropped
    w.Value(reserved);
    // The number passed here, and in the similar calls below, is the least size in bytes of one
    // saved record; WalkRecordList uses it on loading alone.
    WalkRecordList(w, p.researchQueue, 25);    // 19
    w.Value(p.currentResearch);                // 20
    WalkResearchCentres(w, p.researchCentres); // 21
    w.Value(p.researchCentreCount);            // 22
    w.Value(p.researchTimeFactor);
    w.Value(p.researchPayCountdown);
    w.Value(p.researchShort);
    w.Value(p.researchInstalment);
    for (SMarkPosition& mark : p.alertMarks) { // 23
        w.Value(mark.x);
        w.Value(mark.y);
        w.Value(mark.z);
    }
    w.Values(p.alertTicks); // 24
    w.Value(p.nextAlertMark);
    w.Array(p.scriptData); // 25
    WalkReferenceSlots(w, p.scriptUnits);
    w.Array(p.scriptUnitKeep);
    w.Value(p.canGiveUnits); // 26
    w.Value(p.canGiveMoney);
    w.Value(p.researchPaused);
    w.Value(p.productionPaused);
    w.Values(p.spyTicks);           // 27
    w.Value(p.maxUnitTransporters); // 28
    w.Array(p.unitsFactoryMax);     // 29
    w.Array(p.unitsReadyMax);
    w.Array(p.unitsFactoryBusy);
    w.Array(p.unitsReadyCount);
    w.Value(p.queueSerial); // 30
    w.Value(p.productionStartCountdown);
    WalkRecordList(w, p.productionQueues, 12); // 31
    WalkRecordList(w, p.productionOrders, 56);
    WalkRecordList(w, p.readyUnits, 31);
    w.Value(p.unitTransportersBusy); // 32
    w.Held(p.unitTransporter);       // 33
    w.Held(p.worldTransporter);
    WalkRecordList(w, p.delayedActions, 24);                           // 34
    w.Values(p.transportAllowed);                                      // 35
    WalkRecordList(w, p.savedUnits, SSavedUnitBuffer::kMinSavedBytes); // 36
    WalkTypeCountLimits(w, p.typeCountLimits);
    w.Value(p.maxPlacementRetries); // 37
    w.Value(p.placementRetryDelay);
}

int CPlayer::Save(CStream* stream)
{
    if (!CRefPersistent::Save(stream))
        return 0;
    CSaveWriter writer(*stream);
    WalkPlayer(writer, *this);
    return stream->IsGood() ? 1 : 0;
}

// Reads the base part and the fields in the order Save wrote them, then checks the values that
// must agree with each other or are used as indices. The checks wait until the whole walk is done
// because some compare fields read far apart.
int CPlayer::Load(CStream* stream)
{
    if (!CRefPersistent::Load(stream))
        return 0;
    CLoadReader reader(*stream);
    WalkPlayer(reader, *this);
    ProgressStep(5);
    CStream& s = *stream;
    // The player's bit names its slot; a world player belongs to this player and has a world,
    // which is the world of its slot once that is in play. A player reached through the owner of
    // an object in a world is read while that world, and the world player that leads to it, are
    // still being read: the world is not in its slot yet and that world player has no owner yet.
    bool sound = playerIndex >= 0 && playerIndex < kPlayerSlots && playerBit == (1u << playerIndex) &&
                 nextAlertMark >= 0 && nextAlertMark < kAlertMarks && (tech->owner == nullptr || tech->owner == this);
    for (int i = 0; i < kWorldSlots; ++i) {
        const CWorldPlayer* worldPlayer = worldPlayers[i];
        if (worldPlayer != nullptr && worldPlayer->owner != nullptr &&
            (worldPlayer->owner != this || worldPlayer->world == nullptr ||
             (GetWorldSlot(i) != nullptr && GetWorldSlot(i) != worldPlayer->world)))
            sound = false;
    }
    for (const SWorldProductionQueue& queue : productionQueues)
        if (queue.worldIndex < 0 || queue.worldIndex >= kWorldSlots)
            sound = false;
    // With three entries in the research queue, currentResearch may be -1 to 2. The factor test is
    // written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well.
    if (currentResearch < -1 || currentResearch >= int32_t(researchQueue.size()) || researchCentreCount < 0 ||
        !(researchTimeFactor > 0.0f && researchTimeFactor <= 1.0f))
        sound = false;
    // Factory indices point into unitsFactoryBusy, so an index outside that array is refused here
    // before anything uses it.
    for (const SProductionOrder& order : productionOrders)
        for (int32_t index : order.factoryIndices)
            if (index < 0 || index >= unitsFactoryBusy.GetCount())
                sound = false;
    // A refused player keeps the values read so far; nothing is rolled back, so the caller must
    // not go on using it.
    if (!sound) {
        s.SetError(kStreamRefused);
        return 0;
    }
    return s.IsGood() ? 1 : 0;
}

// --- technology and designs ------------------------------------------------------------------------

namespace {

// Every world player's interface hears of a design that came or changed.
void TellDesignAdded(CWorldPlayer* const (&worldPlayers)[kWorldSlots], int32_t designId)
{
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr)
            worldPlayer->NotifyDesignAdded(designId);
}

void TellDesignChanged(CWorldPlayer* const (&worldPlayers)[kWorldSlots], int32_t designId, int32_t number, int32_t how)
{
    for (CWorldPlayer* worldPlayer : worldPlayers)
        if (worldPlayer != nullptr)
            worldPlayer->NotifyDesignChanged(designId, number, how);
}

} // namespace

int32_t CPlayer::RegisterDesign(const CUnitDesign& design)
{
    const int32_t id = tech->RegisterDesign(design);
    TellDesignAdded(worldPlayers, id);
    return id;
}

void CPlayer::UpdateDesign(const CUnitDesign& design)
{
    const CUnitDesign* registered = tech->FindDesign(design.designNumber);
    // For a design that is not registered there is no old state to compare with, so the technology
    // takes the update and nobody else is told.
    if (registered == nullptr) {
        tech->UpdateDesign(design);
        return;
    }
    // Copied first, because registered points at the technology's own design, which the update is
    // about to change. OnDesignChanged needs the state from before.
    const CUnitDesign old(*registered);
    const int change = tech->UpdateDesign(design);
    OnDesignChanged(&old, design.designNumber, -1, change);
    TellDesignChanged(worldPlayers, design.designNumber, -1, change);
}

void CPlayer::RemoveDesign(int32_t designId)
{
    tech->RemoveDesign(designId);
    OnDesignChanged(nullptr, designId, -1, 0);
    TellDesignChanged(worldPlayers, designId, -1, 0);
    // The chooser must not keep a slot that names a design which is gone.
    if (designChooser != nullptr)
        designChooser->ClearSlotsOf(designId);
}

void CPlayer::MoveDesignAfter(int32_t designId, int32_t anchorId)
{
    tech->MoveDesignAfter(designId, anchorId);
    // Just the order of the designs changes, so the interfaces are told with the anchor as the
    // number and OnDesignChanged is not called.
    TellDesignChanged(worldPlayers, designId, anchorId, 3);
}

int32_t CPlayer::AddDesignFromScript(const CUnitDesign& design)
{
    int32_t id = -1;
    // The interfaces hear of the design when the result is 1. In other cases the id is still
    // returned, and it is -1 if AddDesign stored none.
    if (tech->AddDesign(design, &id) == 1)
        TellDesignAdded(worldPlayers, id);
    return id;
}

// Finds the design among the registered ones first and then among the pending ones. Gives 0, with
// nobody told, when it is unknown or the technology does not delete it.
int CPlayer::DeleteDesign(int32_t designId)
{
    const CUnitDesign* registered = tech->FindDesign(designId);
    if (registered == nullptr)
        registered = tech->FindPendingDesign(designId);
    if (registered == nullptr)
        return 0;
    // Copied because the pointer leads into the technology's own storage, which the deletion may
    // free.
    const CUnitDesign old(*registered);
    if (tech->DeleteDesign(designId) == 0)
        return 0;
    OnDesignChanged(&old, designId, -1, 0);
    TellDesignChanged(worldPlayers, designId, -1, 0);
    if (designChooser != nullptr)
        designChooser->ClearSlotsOf(designId);
    return 1;
}

// The caller has a design but no id, so the technology finds the match and hands back the id it
// removed; the notices and the chooser need that id. The caller's design stands in as the old
// state.
int CPlayer::RemoveDesignLike(const CUnitDesign& design)
{
    int32_t id = -1;
    if (tech->RemoveDesignLike(design, &id) == 0)
        return 0;
    OnDesignChanged(&design, id, -1, 0);
    TellDesignChanged(worldPlayers, id, -1, 0);
    if (designChooser != nullptr)
        designChooser->ClearSlotsOf(id);
    return 1;
}

int CPlayer::SetDesignPresetCommand(int32_t designId, int32_t command, int32_t value)
{
    return tech->SetDesignPresetCommand(designId, command, value);
}

void CPlayer::CopyTechnologyFrom(const CPlayer* other)
{
    // Technology is taken over between players of the same race alone; for others the call does
    // nothing.
    if (other == nullptr || other->race != race)
        return;
    tech->CopyFrom(other);
    // A computer player picks its designs again, as its earlier choices were made from the
    // technology it had before.
    if (playerType == kComputerPlayerType && designChooser != nullptr)
        designChooser->RepickAll();
}

namespace {

// Delivery lifters (class 0x24300101) name the equipment they are made with, their holding
// equipment, in template value 57 (a name link of their record layout). Other templates have no
// default equipment.
constexpr CTypeMask kDeliveryLifterClass = 0x24300101;
constexpr int kDefaultEquipmentValue = 57;

int32_t DefaultEquipmentOf(const CTemplateRecord& record)
{
    // Value 57 exists when the record has at least 58 values, hence the test with <=. The class
    // test comes first because other classes may use that place for something else.
    if (!IsKind(static_cast<CTypeMask>(record.GetValue(0)), kDeliveryLifterClass) ||
        record.GetValueCount() <= kDefaultEquipmentValue)
        return -1;
    return record.GetValue(kDefaultEquipmentValue);
}

} // namespace

// Makes an object straight from a template by building a small design around it, so that it goes
// through the same creation as a designed unit. An unknown type gives null.
CGameObject* CPlayer::CreateTypedObject(int32_t typeId, CWorldPlayer* worldPlayer)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(typeId);
    if (record == nullptr)
        return nullptr;
    CUnitDesign design;
    design.templateRef = typeId;
    design.parts[0][0] = DefaultEquipmentOf(*record);

    // The shield and the script follow the player who will own the object. Without a world player,
    // or with one that has no owner yet, this player stands in.
    const CPlayer* owner =
        worldPlayer != nullptr && worldPlayer->GetOwner() != nullptr ? worldPlayer->GetOwner() : this;
    SKey16 key{};
    // The last argument tells a human owner, type 1, from the others, so the default script can
    // differ between them.
    GetDefaultScriptKeyForDesign(design, &key, owner->playerType == 1 ? 1 : 0);
    std::memcpy(design.identifier, key.bytes, sizeof design.identifier);

    const int32_t shieldType = record->GetValue(CUnitDesign::kShieldTableValue);
    // -1 in the template means no shield, and -1 from the lookup means the owner has none of that
    // kind; in both cases shieldIndex keeps its default.
    if (shieldType != -1 && owner->tech != nullptr) {
        const int32_t offered = owner->tech->FindUnitTypeOfKind(shieldType);
        if (offered != -1) {
            // Compared unsigned: a negative highest level in the template means no limit.
            const uint32_t highest = static_cast<uint32_t>(record->GetValue(CUnitDesign::kMaxShieldValue));
            // The low 16 bits of the offered type are its level, capped by the template's highest.
            // An offer of 0x00070003 has level 3: a highest of 2 gives 2, while -1 becomes
            // 0xFFFFFFFF and leaves 3.
            design.shieldIndex = static_cast<int32_t>(std::min(highest, static_cast<uint32_t>(offered & 0xFFFF)));
        }
    }
    return CreateObjectFromDesign(design, worldPlayer);
}
