#pragma once
// CParameterSoundLibrary: the game objects' sound library (CSoundLibrary) over the sound's set
// cache, with the pack names taken from the sound-pack records of the parameter database
// (ISoundPackRecords). A sound-pack record holds its slot count in value 0 and the wave-pack name
// of slot k in value 1 + k (a text slot without text: no pack in that slot); a slot beyond the
// record's values has no pack. The program makes one and installs it at start-up.

#include "audio/packs/sound_set.h"
#include "objects/system/object_services.h"

class CParameterSoundLibrary final : public CSoundLibrary, public ISoundPackRecords {
public:
    // Becomes the records of the set cache while it lives.
    explicit CParameterSoundLibrary(CSoundSetCache& sets);
    ~CParameterSoundLibrary() override;
    CParameterSoundLibrary(const CParameterSoundLibrary&) = delete;
    CParameterSoundLibrary& operator=(const CParameterSoundLibrary&) = delete;

    // The set of a record, never null (a set without packs for a reference without a record).
    CSoundSet* AcquireSoundSet(int32_t recordId) override;
    bool GetPackNames(uint32_t id, std::vector<std::string>* names) override;

private:
    CSoundSetCache& m_sets;
};
