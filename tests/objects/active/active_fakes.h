/*
 * Fake players are plain structs whose address is cast to CWorldPlayer* and back, so a test can
 * hand one to an object as its owner. FakeActiveWorld binds itself as the program's CActiveWorld
 * for as long as it lives. Questions are answered from the player records and from the shooter and
 * weapon maps, which tests fill beforehand. Reports are appended to one log in call order, and
 * tests compare or search that log afterwards. FakeMount stands in for mounted parts and for
 * projectiles.
 */
#pragma once
// A fake of the active-object service: world players are plain records, and every message an
// active object sends to players, the world or the interface is logged as a line of text.

#include <map>
#include <string>
#include <vector>

#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "tests/objects/object_fakes.h"

namespace objtest {

// Just a record: code that treats the pointer as a real CWorldPlayer would read unrelated memory.
// It has to outlive the objects it owns.
struct FakePlayer {
    int number = 0;
    // Masks made of Bit() values, picked by the `which` argument of GetSightMask, which must be 0
    // or 1.
    uint16_t sight[2] = {};
    uint16_t enemies = 0;
    bool voices = false;
    bool ui = false;
    int32_t money = 0;
    // Technology: the best record offered for a table (template reference), by table.
    std::map<int32_t, int32_t> best;
    CWorld* world = nullptr;

    // Player 1 gives 0x0002 and player 3 gives 0x0008. Numbers must stay within 0 to 15, as a
    // higher bit is lost in the 16-bit result.
    uint16_t Bit() const { return uint16_t(1u << number); }
    CWorldPlayer* AsOwner() { return reinterpret_cast<CWorldPlayer*>(this); }
};

inline FakePlayer* Of(CWorldPlayer* owner) { return reinterpret_cast<FakePlayer*>(owner); }

class FakeActiveWorld : public CActiveWorld {
public:
    std::vector<std::string> log;
    uint16_t localBit = 0;
    // Maps a projectile to the object that fired it. A source without an entry has no shooter.
    std::map<CGameObject*, CGameObject*> shooters;
    struct Weapon {
        int kind = 1, damage = 0, electric = 0, range = 0, rounds = 0, fireMode = 0;
    };
    // Read with operator[], so a weapon that was never set up gets a default entry on the first
    // question: kind 1, everything else 0.
    std::map<const CGameObject*, Weapon> weapons;

    // The bound pointer is this very object, so it has to stay in place while the tested objects
    // make calls.
    FakeActiveWorld() { ProgramContext().Bind<CActiveWorld>(this); }
    ~FakeActiveWorld() override { ProgramContext().Bind<CActiveWorld>(nullptr); }

    void Log(const std::string& line) { log.push_back(line); }
    // Matches whole lines: "event 8" does not find "event 8 p1 at 0".
    bool Logged(const std::string& line) const
    {
        for (const std::string& entry : log)
            if (entry == line)
                return true;
        return false;
    }

    int GetPlayerNumber(CWorldPlayer* p) override { return p ? Of(p)->number : -1; }
    uint16_t GetSightMask(CWorldPlayer* p, int which) override { return p ? Of(p)->sight[which] : 0; }
    uint16_t GetPlayerBit(CWorldPlayer* p) override { return p ? Of(p)->Bit() : 0; }
    uint16_t GetEnemyMask(CWorldPlayer* p) override { return p ? Of(p)->enemies : 0; }
    bool PlaysUnitVoices(CWorldPlayer* p) override { return p && Of(p)->voices; }
    bool HasInterface(CWorldPlayer* p) override { return p && Of(p)->ui; }
    int32_t GetMoney(CWorldPlayer* p) override { return p ? Of(p)->money : 0; }
    // Needs a player, unlike GetMoney, which answers 0 for null.
    void AddMoney(CWorldPlayer* p, int32_t amount) override { Of(p)->money += amount; }
    void PlayTalk(CWorldPlayer* p, int talk, int) override
    {
        Log("talk " + std::to_string(talk) + " p" + std::to_string(Of(p)->number));
    }
    // Only x of the position is logged, and a missing position shows as -1.
    void PlayTalkEvent(CWorldPlayer* p, int kind, const SMapPosition* at, int) override
    {
        Log("event " + std::to_string(kind) + " p" + std::to_string(Of(p)->number) + " at " +
            std::to_string(at ? at->x : -1));
    }
    void PlayUnitTalk(CWorldPlayer*, CActive*, CSoundSet*, int kind, bool half) override
    {
        Log("voice " + std::to_string(kind) + (half ? " hurt" : ""));
    }
    void PlayUnitTalkAt(CWorldPlayer*, CActive*, CSoundSet*, int kind, const SMapPosition& at, bool) override
    {
        Log("voice " + std::to_string(kind) + " at " + std::to_string(at.x));
    }
    void NotifyInterface(CWorldPlayer*, CActive*, int notice) override { Log("notice " + std::to_string(notice)); }
    void RefreshAttackNotice(CWorldPlayer*) override { Log("attack notice"); }
    void CountKill(CWorldPlayer*, int index) override { Log("kill " + std::to_string(index)); }
    void AddSpending(CWorldPlayer*, bool building, int32_t amount) override
    {
        Log(std::string(building ? "building" : "other") + " spending " + std::to_string(amount));
    }
    void AddUpgradeTotal(CWorldPlayer*, int32_t amount) override { Log("upgrade total " + std::to_string(amount)); }
    void CountUpgrade(CWorldPlayer*) override { Log("upgrade"); }
    int32_t FindTypeOfKind(CWorldPlayer* p, int32_t ref) override { return Best(p, ref); }
    int32_t FindEquipmentTypeOfKind(CWorldPlayer* p, int32_t ref) override { return Best(p, ref); }
    // The order of the arguments matters: 0x00010000 with 0x00020000 is true, the reverse is
    // false.
    bool SameTypeFamily(int32_t family, int32_t other) override { return (family >> 16) + 1 == (other >> 16); }
    uint16_t GetLocalPlayerBit() override { return localBit; }
    void SelectedOwnerChanged(CActive*) override { Log("selected owner changed"); }
    CGameObject* GetShooter(CGameObject* source) override
    {
        auto it = shooters.find(source);
        return it == shooters.end() ? nullptr : it->second;
    }
    // The target is named by its template value four, so a record with numbers[4] = 33 shows up as
    // "pair to 33".
    void ReceiveObjectPair(CGameObject* target, CGameObject*, CGameObject*) override
    {
        Log(target ? "pair to " + std::to_string(target->GetTemplateValueFour()) : "pair to none");
    }
    int GetWeaponKind(CGameObject* w) override { return weapons[w].kind; }
    int GetWeaponDamage(CGameObject* w) override { return weapons[w].damage; }
    int GetWeaponElectricDamage(CGameObject* w) override { return weapons[w].electric; }
    int GetWeaponRange(CGameObject* w) override { return weapons[w].range; }
    int GetRoundCount(CGameObject* w) override { return weapons[w].rounds; }
    void SetRoundCount(CGameObject* w, int count) override { weapons[w].rounds = count; }
    int GetFireMode(CGameObject* w) override { return weapons[w].fireMode; }
    void SetFireMode(CGameObject* w, int mode) override { weapons[w].fireMode = mode; }
    void StartReEquipment(int32_t conversion, CActive*, int mode, int slot, int32_t, int32_t) override
    {
        Log("re-equipment " + std::to_string(conversion) + " mode " + std::to_string(mode) + " slot " +
            std::to_string(slot));
    }
    void RefreshSpecialState(CActive*) override { Log("special state"); }

private:
    // The high 16 bits of the reference choose the table: 0x00030005 looks up table 3. Without a
    // player or an entry the answer is -1.
    static int32_t Best(CWorldPlayer* p, int32_t ref)
    {
        if (!p)
            return -1;
        auto it = Of(p)->best.find(ref >> 16);
        return it == Of(p)->best.end() ? -1 : it->second;
    }
};

// A plain mounted object of a chosen class, counting its ticks.
class FakeMount : public CGameObject {
public:
    // Can be changed by a test before mounting, for instance to make the mount a weapon.
    CTypeMask classId = ClassId::Equipment;
    int ticks = 0;
    int offerAnswer = 0; // what it answers a projectile's offer
    int offers = 0;
    uint32_t GetClassId() const override { return classId; }
    int OfferIncoming(CGameObject*, int) override
    {
        ++offers;
        return offerAnswer;
    }
    // Counts and does nothing else, so the count shows exactly how often the carrier passed its
    // tick on.
    int Tick(uint32_t) override
    {
        ++ticks;
        return 1;
    }
};

} // namespace objtest
