/*
 * Expands the track names of a race's music pack into three lists of files and lends them, with
 * the playback state, to the music control. The constructor registers the state by address and the
 * destructor withdraws it. Setting a race and loading a save both end up in BuildLists, but only
 * setting a race resets the state words.
 */
#include "interface/controller/music_playlist.h"

#include "audio/engine/sound_engine.h"
#include "core/io/files/file_system.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/resource_path.h"
#include "objects/system/object_services.h"
#include "players/race_table.h"

namespace {

// The string resource of the track pattern ("%s.tws" in "Music").
constexpr uint32_t kTrackPatternString = 6401;

struct SWriteWords {
    CStream& s;
    void Word(int32_t& v) { WriteValue(s, v); }
};
struct SReadWords {
    CStream& s;
    void Word(int32_t& v) { ReadValue(s, v); }
};

} // namespace

void AppendTrackFiles(const char* name, CStringArray& list)
{
    if (name == nullptr)
        return;
    CRefString pattern;
    FormatResourcePath(&pattern, kTrackPatternString, nullptr, name);
    CFileSystem& files = FileSystem();
    CRefString found;
    const int handle = files.FindFirst(pattern.GetText(), &found);
    if (handle < 0)
        return;
    // FindFirst has already filled the first match, so it is added before FindNext overwrites it.
    do
        list.Add(found);
    while (files.FindNext(handle, &found) == 0);
    files.FindClose(handle);
}

CMusicPlaylist::CMusicPlaylist() { MusicControl().SetGameState(&m_state); }

CMusicPlaylist::~CMusicPlaylist()
{
    // The control holds a bare pointer into this object, so it must not outlive it; a state
    // registered since by another playlist is left alone.
    if (MusicControl().GameState() == &m_state)
        MusicControl().SetGameState(nullptr);
    if (CSoundEngine* engine = SoundEngine()) {
        engine->StopMusic();
        engine->StopSampleVoices();
    }
}

void CMusicPlaylist::BuildLists()
{
    const int32_t packRef = RaceTable().GetLink(m_race, ERaceLink::MusicPack);
    const CTemplateRecord* pack = packRef != -1 ? ObjectServices::GetRecord(packRef) : nullptr;
    for (int g = 0; g < SMusicPlayState::kLists; ++g) {
        CStringArray& list = m_state.lists[g];
        list.RemoveAll();
        if (pack == nullptr)
            continue;
        // List 1 starts at name 4 + 1 * 8 = 12 and ends at 19.
        for (int i = 0; i < kNamesPerList; ++i)
            AppendTrackFiles(pack->GetText(kPackLeadingNames + g * kNamesPerList + i), list);
    }
}

void CMusicPlaylist::SetRace(int32_t race)
{
    if (race == m_race)
        return;
    m_race = race;
    // Race 0 skips the rebuild, yet the state words are still reset.
    if (race != 0)
        BuildLists();
    m_pending = 0;
    m_state.ResetWords();
    // In-game tracks play once each: the control picks the next when one ends.
    if (CSoundEngine* engine = SoundEngine())
        engine->Variables().trackLoop = 0;
}

void CMusicPlaylist::NoteBuildingActivity(int active)
{
    if (m_state.countdown < 0) {
        m_pending = active;
        m_state.countdown = 0;
    } else if (active == 0) {
        m_pending = 0;
    }
}

int CMusicPlaylist::Save(CStream* stream)
{
    if (CPersistent::Save(stream) == 0)
        return 0;
    SWriteWords walk{*stream};
    walk.Word(m_race);
    m_state.WalkSavedWords(walk);
    return 1;
}

int CMusicPlaylist::Load(CStream* stream)
{
    if (CPersistent::Load(stream) == 0)
        return 0;
    SReadWords walk{*stream};
    walk.Word(m_race);
    m_state.WalkSavedWords(walk);
    // Calling SetRace here would reset the state words just read. After a failed read the race is
    // not used for a lookup.
    if (stream->IsGood() && m_race != 0)
        BuildLists();
    // Save does not write this value, so one left from before the load is dropped.
    m_pending = 0;
    return 1;
}
