#pragma once
// An order to a game object: a small pooled, counted and saveable record that names the command
// by number and carries its parameters (six bytes, a 32-bit value, two template references and a
// target object). The interface, scripts, computer players and the network make them; the
// receiving object queues or executes them (objects/active/active.h).
//
// Saved form after the counted base (little-endian): u16 number; for command 346 sixteen raw
// bytes (six parameter bytes, the two key bytes that follow them, the parameter, template reference A); for all
// others the six bytes, the parameter (commands 333-335: a named-data reference by name, else
// 4 raw bytes), template references A and B by name; last the target as an object reference.

#include <cstdint>

#include "core/io/saved/serializable.h"
#include "objects/commands/command_numbers.h"
#include "objects/system/object_pool.h"
#include "objects/system/type_mask.h"

class CGameObject;

// Numbers at or above this are no command of the game; loading refuses them.
constexpr uint32_t kCommandNumberLimit = 427;

class CCommand : public CRefPersistent {
    TORVANE_POOLED_CLASS(CCommand)
public:
    static constexpr CTypeMask kClassId = ClassId::Command;

    CCommand() : CCommand(CommandNumber::Default) {}
    explicit CCommand(uint16_t number) : m_number(number) {}
    // Copies every field; the copy shares the target (one more reference on it).
    CCommand(const CCommand& other);
    CCommand& operator=(const CCommand&) = delete;
    ~CCommand() override;
    void DropObjectLinks() override { SetTarget(nullptr); }

    // A pooled copy of `other` (count 1), or null when the pool is exhausted.
    static CCommand* ConstructCopy(const CCommand& other);

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    uint16_t GetNumber() const { return m_number; }
    void SetNumber(uint16_t number) { m_number = number; }
    CGameObject* GetTarget() const { return m_target; }
    // Holds one reference on the new target and drops the one on the old.
    void SetTarget(CGameObject* target);

    uint8_t m_bytes[6] = {};
    // Bytes 6 and 7 of the change-script command's 16-byte script key (which fills the six
    // parameter bytes, these two, the parameter and template reference A); zero for others.
    uint8_t m_keyBytes[2] = {};
    int32_t m_parameter = 0;
    int32_t m_templateA = -1;
    int32_t m_templateB = -1;

private:
    uint16_t m_number;
    CGameObject* m_target = nullptr;
};
