#pragma once
// CMusicPlaylist: the game music of the local player's race as the interface keeps it. The race
// names a music pack in the parameter database (a CMusicPackData record: after four leading
// names, three groups of eight track names: calm list 1, calm list 2, the combat list); each name
// is a file pattern in the music folder ("Music\<name>.tws", wildcards allowed) that expands into
// the files the file system holds, in the order it finds them. The music control
// (audio/music/music_control.h) picks and plays the tracks from the three lists and keeps its
// nine state words here.
//
// Saved inline with the controller (class id 0): the flags word of CPersistent, then ten words,
// the race and the nine state words. The lists are not saved: a load builds them again from the
// files present then. While it lives the playlist is the music control's game state; its end
// stops the music and every sound that is not kept playing.

#include "audio/music/music_control.h"
#include "core/io/saved/serializable.h"

#include <cstdint>

class CMusicPlaylist : public CPersistent {
public:
    static constexpr int kPackLeadingNames = 4;
    static constexpr int kNamesPerList = 8;

    CMusicPlaylist();
    ~CMusicPlaylist() override;
    CMusicPlaylist(const CMusicPlaylist&) = delete;
    CMusicPlaylist& operator=(const CMusicPlaylist&) = delete;

    uint32_t GetClassId() const override { return 0; }
    // The flags word and the ten words; a race read rebuilds the lists (the state words keep
    // their read values). 0 when the base part failed.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;

    // The lists of a race (0: none; the lists stay as they were) and the state words back to
    // their start; the same race again changes nothing.
    void SetRace(int32_t race);
    int32_t GetRace() const { return m_race; }
    SMusicPlayState& State() { return m_state; }
    const SMusicPlayState& State() const { return m_state; }

    // A building of the kind that plays music became active or inactive: while no check is
    // counting down the activity is noted and the check comes at once; an inactive report
    // otherwise clears what waits.
    void NoteBuildingActivity(int active);
    int32_t Pending() const { return m_pending; }

private:
    void BuildLists();

    int32_t m_race = 0;
    SMusicPlayState m_state;
    int32_t m_pending = 0;
};

// Appends every file of the music folder that matches the name's track pattern ("%s.tws"), as a
// narrow name, in the order the file system finds them; nothing for a null name.
void AppendTrackFiles(const char* name, CStringArray& list);
