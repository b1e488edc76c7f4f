#pragma once
// An engine rig with wave packs and sound sets over its sample folder: packs are written into the
// folder's "sounds", sets are made from records the test names (a name per slot, "" for none).

#include "audio/engine_rig.h"
#include "audio/packs/sound_set.h"
#include "audio/packs/wave_pack.h"

#include <map>
#include <string>
#include <vector>

namespace audiotest {

struct SSoundSetRig : SEngineRig, ISoundPackRecords {
    CWavePackCache packs{cache};
    CSoundSetCache sets{packs, this};
    std::map<uint32_t, std::vector<std::string>> records;
    std::vector<CSoundSet*> heldSets;

    SSoundSetRig() { cache.SetOutputRate(22050); }
    ~SSoundSetRig()
    {
        for (CSoundSet* s : heldSets)
            s->Release();
    }

    bool GetPackNames(uint32_t id, std::vector<std::string>* names) override
    {
        auto it = records.find(id);
        if (it == records.end())
            return false;
        *names = it->second;
        return true;
    }

    // A pack of one wave per entry: group 0 then group 1, each entry {volume, wave name}.
    void PutPack(const std::string& name, std::vector<SWavePackEntry> group0, std::vector<SWavePackEntry> group1 = {})
    {
        SWavePackFile pack;
        pack.groupSizes[0] = static_cast<int32_t>(group0.size());
        pack.groupSizes[1] = static_cast<int32_t>(group1.size());
        pack.entries = group0;
        pack.entries.insert(pack.entries.end(), group1.begin(), group1.end());
        EXPECT_TRUE(folder.Put(("sounds\\" + name + ".wpk").c_str(), WavePackBytes(pack)));
    }
    // The set of a record of those pack names; the rig releases it.
    CSoundSet* Set(uint32_t id, std::vector<std::string> names)
    {
        records[id] = std::move(names);
        CSoundSet* set = sets.AcquireSoundSet(id);
        heldSets.push_back(set);
        return set;
    }
};

} // namespace audiotest
