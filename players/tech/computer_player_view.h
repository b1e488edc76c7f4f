#pragma once
// What the design chooser asks of the computer player that steers a world player: its feature
// words, the enemy it fights, how it classifies designs and how many units of which kind it and
// its enemy have. The computer player itself lives in a higher layer; its class implements this
// interface, and the chooser finds it as the world player's `aiPlayer` object. A world player
// whose computer player does not implement it (or has none yet) is answered by this base: no
// features, no enemy, no units, and no chassis table, so every armed ground design classifies as
// -1.
//
// The weapon and duel figures the chooser compares by are the same for every computer player
// and are plain functions below.

#include <cstdint>

class CPlayerTech;
class CTemplateRecord;
class CUnitDesign;
class CWorldPlayer;

class CComputerPlayerView {
public:
    virtual ~CComputerPlayerView() = default;

    // 1 when the computer player accepts alliances (bit 31 of its first feature word clear).
    virtual int AcceptsAlliances() { return 0; }
    // The second feature word (bit 0x80: combat designs get the chassis's shield level).
    virtual uint32_t GetSecondFeatureWord() { return 0; }
    // The two feature words that the game end reads and writes (bit 0 of the first: the player is
    // in the game; bit 31 of the second: its result is not yet reported to the lobby), or null
    // when this computer player keeps none; the world player's stand-in words answer then.
    virtual uint32_t* GameFeatureWords() { return nullptr; }
    // The world player it fights, or null.
    virtual CWorldPlayer* GetEnemyWorldPlayer() { return nullptr; }
    // 100 to 103 for flying designs; 12 for designs without weapons; else 3 x chassis group +
    // (0 ground targets only, 1 air only, 2 both); 12 for chassis group 4; -1 for a chassis that
    // is not in the computer player's chassis table.
    virtual int ClassifyDesign(int32_t /*designId*/) { return -1; }
    // Units of the chosen enemy in this world (both 0 without an enemy).
    virtual void CountEnemyUnits(int32_t* flying, int32_t* other) { *flying = *other = 0; }
    // Own units that do not fly (or that fly), counted by the targets their weapons reach.
    virtual void CountGroundUnitsByTargets(int32_t* airOnly, int32_t* groundOnly, int32_t* both)
    {
        *airOnly = *groundOnly = *both = 0;
    }
    virtual void CountAirUnitsByTargets(int32_t* airOnly, int32_t* groundOnly, int32_t* both)
    {
        *airOnly = *groundOnly = *both = 0;
    }
    virtual int32_t CountUnitsInList1() { return 0; }
    virtual int32_t CountUnitsInLists3And6() { return 0; }
    virtual int32_t CountUnitsInLists4And7() { return 0; }
    virtual int32_t CountUnitsInList9() { return 0; }
};

// The computer player of a world player: its own when that implements the view, else a shared
// view with the answers above; null for a null world player.
CComputerPlayerView* ComputerPlayerOf(CWorldPlayer* worldPlayer);
// Only the computer player a world player really has (null when it has none that implements the
// view): alliance questions are asked of real computer players only.
CComputerPlayerView* RealComputerPlayerOf(CWorldPlayer* worldPlayer);

// A weapon as the chooser weighs it: damage (-1 for weapon kinds outside 1 to 8), range, and
// whether it reaches ground and air targets.
struct SWeaponRating {
    int32_t damage = -1;
    int32_t range = 0;
    int32_t ground = 0;
    int32_t air = 0;
};
// The weapon with the player's available version of its ammunition type (the weapon's own
// ammunition type when none is available).
SWeaponRating RateWeapon(const CTemplateRecord& weapon, const CPlayerTech& tech);

// The six figures of a design's weapons.
struct SDesignRating {
    int32_t hitPoints = 0;
    int32_t armour = 0;
    int32_t groundDamage = 0;
    int32_t groundRange = 0;
    int32_t airDamage = 0;
    int32_t airRange = 0;
};
SDesignRating RateDesignWeapons(const CUnitDesign& design, const CPlayerTech& tech);

// What a duel compares: {hit points, armour, damage, range}.
struct SDuelRecord {
    int32_t hitPoints = 0;
    int32_t armour = 0;
    int32_t damage = 0;
    int32_t range = 0;
};
// The time attacker p needs to destroy defender q: (q.hitPoints x 65536) / ((p.range >> 2) +
// p.damage - q.armour x p.damage / 100), signed 32-bit with truncating divisions. False (and
// *time untouched) when the divisor is 0 or below: such a pair cannot be compared.
bool DuelTime(const SDuelRecord& p, const SDuelRecord& q, int32_t* time);
