#pragma once
// A research variant that a mission script offers the design chooser of a computer player: an
// ordered list of researches and a group number 0..3 (4 for none). A computer player takes one
// variant and researches its list in order. Research references are indices into the research
// table (-1 for none); in saved files they are stored by the research entry's name, so that a
// save survives a reordered table.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "core/io/saved/serializable.h"
#include "objects/system/type_mask.h"

class CResearchVariant : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = 0x80004;
    static constexpr int32_t kNoGroup = 4;

    CResearchVariant() = default;
    ~CResearchVariant() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    CIntArray& GetResearches() { return m_research; }
    int32_t GetGroup() const { return m_group; }
    void SetGroup(int32_t group) { m_group = group; }

private:
    CIntArray m_research;
    int32_t m_group = kNoGroup; // 0..3, 4 = none
};
