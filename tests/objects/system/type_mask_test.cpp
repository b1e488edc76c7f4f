/*
 * Checks IsKind on pairs of class ids, in both directions where that matters, since a class is of
 * its ancestors' kinds but an ancestor is not of the class's kind.
 */
#include "objects/system/type_mask.h"

#include <gtest/gtest.h>

TEST(TypeMask, KindTests)
{
    struct Case {
        CTypeMask id;
        CTypeMask kind;
        bool is;
    };
    // Unit counts as Active, MapObject and Commandable at once, so an id can belong to several
    // kinds. Building is Active but not Commandable, and Active in turn is no Building.
    const Case cases[] = {
        {ClassId::Unit, ClassId::Active, true},
        {ClassId::Unit, ClassId::MapObject, true},
        {ClassId::Unit, ClassId::Commandable, true},
        {ClassId::Unit, ClassId::GameObject, true},
        {ClassId::Unit, ClassId::Unit, true},
        {ClassId::BuilderUnit, ClassId::Unit, true},
        {ClassId::Building, ClassId::Commandable, false},
        {ClassId::Building, ClassId::Active, true},
        {ClassId::Active, ClassId::Building, false},
        {ClassId::Passive, ClassId::Active, false},
        {ClassId::Weapon, ClassId::MapObject, false},
        {ClassId::Weapon, ClassId::Equipment, true},
        {ClassId::FollowingEffect, ClassId::AnimatedEffect, true},
        {ClassId::AnimatedEffect, ClassId::FollowingEffect, false},
        {ClassId::GameObjectKind, ClassId::GameObject, true},
        {ClassId::GameObjectKind, ClassId::MapObject, false},
        {ClassId::Command, ClassId::SystemRoot, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsKind(c.id, c.kind), c.is) << std::hex << c.id << " of kind " << c.kind;
}
