#pragma once
// Class ids of saveable objects. An id is its base class's id plus one bit, so "is an object of
// kind K" is the single test (id AND K) == K, true for K itself and for every class derived from it.
//
// Low byte: the root. 0x00 game objects, 0x01 map objects, 0x02 mounted objects (equipment),
// 0x04 system objects (players, worlds, commands...; 4 itself is no class). Among map objects the
// second byte names the family (0x100 active, 0x200 passive, 0x400 map effects, 0x800 mines);
// derived classes add bits above it. Bit 31 is an ordinary class bit.

#include <cstdint>

using CTypeMask = uint32_t;

// True when an object of class `id` is of kind `kind` (the class itself or derived from it).
constexpr bool IsKind(CTypeMask id, CTypeMask kind) { return (id & kind) == kind; }

// Class ids named by the object model and its neighbours.
namespace ClassId {
constexpr CTypeMask GameObject = 0x0;
constexpr CTypeMask MapObject = 0x1;
constexpr CTypeMask Equipment = 0x2;
constexpr CTypeMask SystemRoot = 0x4; // root of the system objects; not a class
constexpr CTypeMask Active = 0x101;
constexpr CTypeMask Passive = 0x201;
constexpr CTypeMask MapEffect = 0x401;
constexpr CTypeMask Mine = 0x801;
constexpr CTypeMask Weapon = 0x102;
constexpr CTypeMask AbilityEquipment = 0x402;
constexpr CTypeMask ReEquipment = 0x802;
constexpr CTypeMask Building = 0x10101;
constexpr CTypeMask Platoon = 0x20101;
// The flying objects that are not units (bombers, transporters).
constexpr CTypeMask Aircraft = 0x40101;
constexpr CTypeMask Transporter = 0x1040101;
constexpr CTypeMask Commandable = 0x100101;
constexpr CTypeMask Unit = 0x300101;
constexpr CTypeMask BuilderUnit = 0xB00101;
constexpr CTypeMask LinkedUnit = 0x8300101;
constexpr CTypeMask PassiveTimed = 0x20201;
constexpr CTypeMask Artefact = 0x1020201;
constexpr CTypeMask Train = 0x100201;
constexpr CTypeMask Projectile = 0x10401;
constexpr CTypeMask AnimatedEffect = 0x20401;
constexpr CTypeMask FollowingEffect = 0x1020401;
constexpr CTypeMask BallisticFragment = 0x40401;
constexpr CTypeMask TargetedEffect = 0x80401;
constexpr CTypeMask SpawnSequence = 0x10004;
constexpr CTypeMask Command = 0x8004;
constexpr CTypeMask GameObjectKind = 0x80000000; // pooled game object kind of the special classes
} // namespace ClassId
