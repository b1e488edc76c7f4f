#pragma once
// Unit designs: how to build one object. A design names the chassis template, the part mounted in
// each of the four mount places and the object mounted on each part, plus the numbers that the
// player's design list and production keep with it (time, price, flags). Designs are plain
// values: their owners copy, compare and stream them. CUnitDesignEntry is the expanded form the
// unit designer edits, with the chassis' permission and the parts' second-object word per place.

#include "core/app/program_context.h"

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"

class CGameObject;
class CStream;
class CUnitDesign;

// One extra pair of a design; a new element is (2, 0).
struct SDesignPair {
    int32_t first = 2;
    int32_t second = 0;
    bool operator==(const SDesignPair&) const = default;
};

// The extra pairs of a design: a growable array of pairs that keeps an ordering function (by the
// first value) for its users.
class CPairArray : public CDynArray<SDesignPair> {
public:
    using LessFunction = int (*)(const SDesignPair&, const SDesignPair&);
    static int LessByFirst(const SDesignPair& a, const SDesignPair& b) { return a.first < b.first ? 1 : 0; }

    CPairArray() = default;
    void CopyFrom(const CPairArray& other);
    bool SameAs(const CPairArray& other) const;
    void Clear() { SetSize(0, -1, 1); }
    // Count, grow step, then the pairs. A damaged count or a short stream sets kStreamRefused.
    int Load(CStream* stream);
    int Save(CStream* stream) const;
    LessFunction GetLess() const { return m_less; }

private:
    LessFunction m_less = &LessByFirst;
};

// What a design needs of object kinds built elsewhere: the shield index of a live object, the two
// templates that a combined part (class 0x802) holds, and the design flags of a unit chassis.
// Installed at start-up; without one the answers are the shield type of an active object (-1 for
// other objects), (-1, -1) and the flags CUnitDesign::ComputeFlags gives.
class CUnitDesignRules {
public:
    virtual ~CUnitDesignRules() = default;
    virtual int32_t GetShieldIndex(CGameObject* object);
    virtual void GetCombinedPart(CGameObject* /*part*/, int32_t* first, int32_t* second) { *first = *second = -1; }
    virtual uint32_t ComputeUnitFlags(const CUnitDesign& design);
};

namespace UnitDesignRules {
CUnitDesignRules& Get();
} // namespace UnitDesignRules

// Place-record flag bits of a design entry.
namespace DesignPlace {
constexpr uint32_t Permitted = 1;   // the chassis has this place
constexpr uint32_t TakesSecond = 2; // the chosen part takes a second object
constexpr uint32_t PartChosen = 4;
constexpr uint32_t SecondChosen = 8;
} // namespace DesignPlace

constexpr int kDesignPlaces = 4;

struct SDesignPlace {
    uint32_t flags = 0;
    int32_t permission = 0; // the chassis' permission word for the place
    int32_t part = -1;
    int32_t secondWord = 0; // the part's second-part word
    int32_t second = -1;
};

class CUnitDesignEntry {
public:
    CUnitDesignEntry() = default;
    CUnitDesignEntry(const CUnitDesignEntry& other) { Assign(other); }
    CUnitDesignEntry& operator=(const CUnitDesignEntry& other)
    {
        Assign(other);
        return *this;
    }
    explicit CUnitDesignEntry(const CUnitDesign& design) { SetFromDesign(design); }

    void Assign(const CUnitDesignEntry& other);
    void SetFromDesign(const CUnitDesign& design);

    int32_t templateRef = -1;
    int32_t shieldIndex = -1;
    uint8_t identifier[16] = {};
    SDesignPlace places[kDesignPlaces];
    CRefWString name;
    int32_t value = 0;
    CPairArray extraPairs;
};

class CUnitDesign : public CSerializable {
public:
    // The chassis record values a design reads (value i is the 32-bit word i).
    static constexpr int kPriceValue = 6;        // byte 24
    static constexpr int kTimeValue = 7;         // byte 28
    static constexpr int kSecondWordValue = 19;  // byte 76 of a part's record
    static constexpr int kMountMaskValue = 18;   // byte 72 of a part's record
    static constexpr int kShieldTableValue = 27; // byte 108
    static constexpr int kMaxShieldValue = 28;   // byte 112: the chassis' highest shield level
    static constexpr int kPermissionValue = 29;  // bytes 116.. one per place
    static constexpr uint32_t kCombinedPartClass = 0x802;
    static constexpr uint32_t kUnitChassisClass = 0x300101;
    static constexpr int kChassisFlagsValue = 21;
    static constexpr uint32_t kMilitaryFlag = 0x10;
    static constexpr uint32_t kCivilFlag = 0x20;
    // Table kind of weapon records: a weapon among the parts makes a design military.
    static constexpr int32_t kWeaponTableKind = 2;
    // Longest design name a stream may hold; longer counts mark the stream as damaged.
    static constexpr int32_t kMaxNameLength = 4096;

    CUnitDesign() = default;
    CUnitDesign(const CUnitDesign& other) { Assign(other); }
    CUnitDesign& operator=(const CUnitDesign& other)
    {
        Assign(other);
        return *this;
    }
    explicit CUnitDesign(const CUnitDesignEntry& entry);
    explicit CUnitDesign(CGameObject* object) { Set(object); }
    ~CUnitDesign() override;

    uint32_t GetClassId() const override { return 0; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    void Assign(const CUnitDesign& other);
    // The design of a live object; null resets to the empty design. Name and extra pairs stay.
    void Set(CGameObject* object);

    // Recomputes time and price: the chassis' values, those of every part and second object that
    // names a record, and the price of the chassis' shield record at shieldIndex. Nothing changes
    // when the chassis names no record.
    void FillFromTypes();
    // The flag word (0 without a chassis): bits 0-2 the chassis' movement kind (1, 2 or 4), 0x10
    // military (a military chassis class or any weapon among the parts) else 0x20 civil, bits 8-9
    // from bits 0-1 of the chassis' flag word.
    uint32_t ComputeFlags() const;

    int Equals(const CUnitDesign& other) const;
    int SameBuild(const CUnitDesign& other) const;
    int SameTypes(const CUnitDesign& other) const;
    int EqualsEntry(const CUnitDesignEntry& entry) const;

    int32_t designNumber = -1;
    int32_t relatedDesign = -1;
    int32_t templateRef = -1;
    uint32_t flags = 0;
    uint32_t time = 0;
    uint32_t price = 0;
    int32_t shieldIndex = -1;
    uint8_t identifier[16] = {};
    int32_t parts[kDesignPlaces][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    CRefWString name;
    CPairArray extraPairs;
};
