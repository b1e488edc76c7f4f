/*
 * Forwards sound set requests to the cache and answers the cache's own questions about pack names
 * from the template records.
 */
#include "objects/system/parameter_sound_library.h"

#include <algorithm>

namespace {

// More slots than any sound-pack record names.
constexpr int32_t kMaxSlots = 256;

} // namespace

CParameterSoundLibrary::CParameterSoundLibrary(CSoundSetCache& sets) : m_sets(sets) { m_sets.SetRecords(this); }

// Detaches from the cache, which must therefore outlive this object.
CParameterSoundLibrary::~CParameterSoundLibrary() { m_sets.SetRecords(nullptr); }

CSoundSet* CParameterSoundLibrary::AcquireSoundSet(int32_t recordId)
{
    return m_sets.AcquireSoundSet(static_cast<uint32_t>(recordId));
}

bool CParameterSoundLibrary::GetPackNames(uint32_t id, std::vector<std::string>* names)
{
    names->clear();
    const CTemplateRecord* record = ObjectServices::GetRecord(static_cast<int32_t>(id));
    if (record == nullptr)
        return false;
    const int32_t count = record->GetValue(0);
    // A record claiming 4 slots but holding 3 values gives min(4, 2, 256) = 2 names.
    const int32_t slots = std::min({count, record->GetValueCount() - 1, kMaxSlots});
    for (int32_t k = 0; k < slots; ++k) {
        const char* name = record->GetText(1 + k);
        // An empty name keeps later names at their slot index.
        names->emplace_back(name != nullptr ? name : "");
    }
    return true;
}
