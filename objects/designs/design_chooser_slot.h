#pragma once
// One slot of a design chooser: the research entries that the slot offers and the choice made
// among them. Research references are indices into the research table (-1 for none); in saved
// files they are stored by the research entry's name, so that a save survives a reordered table.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/io/serializable.h"
#include "objects/system/type_mask.h"

class CDesignChooserSlot : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = 0x80004;
    static constexpr int32_t kNoChoice = 4;

    CDesignChooserSlot() = default;
    ~CDesignChooserSlot() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    CIntArray& GetResearch() { return m_research; }
    int32_t GetChoice() const { return m_choice; }
    void SetChoice(int32_t choice) { m_choice = choice; }

private:
    CIntArray m_research;
    int32_t m_choice = kNoChoice; // 0..3, 4 = none
};
