// Talk messages: the spoken reports of a player's base and the voices of its objects.

#include "players/world/world_player.h"

#include "audio/packs/sound_set.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/talk_sounds.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"

namespace {

// Per talk: whether a report of a world player without an interface may pass to the owner's world
// player that has one. Every talk may.
constexpr bool kPassOn[CTalkDescriptionPack::kTalks] = {true, true, true, true, true, true, true, true,
                                                        true, true, true, true, true, true, true, true,
                                                        true, true, true, true, true, true, true};

constexpr uint32_t kSilenceUnitTalk = 4;
constexpr uint32_t kSilenceTalk = 8;
// Reports with the queue flag keep this many seconds apart.
constexpr uint32_t kQueueSeconds = 3;
// A new resource field is not reported while the world is this young (ticks).
constexpr int32_t kFirstResourceReportTick = 38;

uint32_t Now() { return GameRecord().tickCount; }

uint32_t MissionFlags(const CWorld* world)
{
    return world != nullptr && world->missionScript ? world->missionScript->GetFlags() : 0;
}

SMarkPosition ToMark(const SMapPosition& position)
{
    return SMarkPosition{static_cast<int16_t>(position.x), static_cast<int16_t>(position.y),
                         static_cast<int16_t>(position.z)};
}

// The sign of a talk on the world player's map at a position: tile x, tile y and the layer.
void AddTalkSign(CWorld* world, const SMarkPosition& position, int32_t colour, int32_t blinkTicks)
{
    if (world == nullptr)
        return;
    const auto x = static_cast<uint16_t>(position.x);
    const auto y = static_cast<uint16_t>(position.y);
    const auto z = static_cast<uint16_t>(position.z);
    WorldMap().AddSign(*world, x >> 8, y >> 8, colour, z >> 13, blinkTicks);
}

} // namespace

void CWorldPlayer::BindTalkSoundSet()
{
    if (talkSoundSet != nullptr)
        talkSoundSet->Release();
    talkSoundSet = nullptr;
    if (owner == nullptr || owner->isLocal == 0)
        return;
    const int32_t soundSet = RaceTable().GetLink(owner->race, ERaceLink::TalkSoundSet);
    if (soundSet != -1)
        talkSoundSet = ObjectServices::AcquireSoundSet(soundSet);
}

CWorldPlayer* CWorldPlayer::ChooseSpeaker(int talk)
{
    CWorldPlayer* speaker = this;
    if (speaker->gameInterface != nullptr)
        return speaker;
    if (talk < 0 || talk >= CTalkDescriptionPack::kTalks || !kPassOn[talk] || owner == nullptr || owner->isLocal == 0 ||
        (MissionFlags(world) & kSilenceTalk) != 0)
        return nullptr;
    for (int i = 0; i < kWorldSlots; ++i) {
        CWorldPlayer* candidate = owner->GetWorldPlayer(i);
        if (candidate != nullptr && candidate->gameInterface != nullptr)
            return candidate;
    }
    return nullptr;
}

namespace {

// Whether a due report may be heard now on the speaker.
bool Audible(const CWorldPlayer& speaker, int talk)
{
    return speaker.talkSoundSet != nullptr && !(talk == Talk::UnitReady && TalkSounds().NoProductionSpeech() != 0) &&
           (MissionFlags(speaker.world) & kSilenceTalk) == 0;
}

// The text on the console and the sample of the race's talk sound set.
void Speak(CWorldPlayer& speaker, int talk)
{
    if (speaker.gameInterface != nullptr) {
        const CRefWString& text = speaker.talkPack.GetDescription(talk);
        if (!text.IsEmpty())
            speaker.gameInterface->ShowTalkText(text.GetText());
    }
    TalkSounds().PlayTalkSample(speaker.talkSoundSet, talk);
}

// With the queue flag, a report within 3 seconds of the speaker's last waits for the rest of
// them; true when it was queued.
bool QueueIfTooSoon(CWorldPlayer& speaker, int talk, const SMarkPosition& position, int queue)
{
    const uint32_t due =
        static_cast<uint32_t>(speaker.lastTalkTick) + kQueueSeconds * GameServices().pacing->GameRate();
    const uint32_t now = Now();
    if (queue == 0 || due <= now)
        return false;
    speaker.talkQueue.Add(STalkQueueEntry{talk, position, static_cast<int32_t>(due - now)});
    return true;
}

void AddMarkAndSign(CWorldPlayer& speaker, const SMarkPosition& position, int talk)
{
    if (speaker.owner != nullptr)
        speaker.owner->AddMapMark(position);
    int32_t colour = -1;
    int32_t blink = 0;
    if (speaker.talkPack.GetTalkSign(talk, &colour, &blink))
        AddTalkSign(speaker.world, position, colour, blink);
}

} // namespace

int CWorldPlayer::PlayTalk(int talk, int queue)
{
    CWorldPlayer* speaker = ChooseSpeaker(talk);
    if (speaker == nullptr || !speaker->talkPack.CanPlayTalk(talk))
        return 0;
    if (QueueIfTooSoon(*speaker, talk, SMarkPosition{0, 0, -1}, queue))
        return 1;
    // The stamp comes before the audibility test: a silenced report still holds the others off.
    speaker->lastTalkTick = static_cast<int32_t>(Now());
    if (!Audible(*speaker, talk))
        return 0;
    Speak(*speaker, talk);
    return 1;
}

int CWorldPlayer::PlayTalkEvent(int talk, const SMapPosition* position, int queue)
{
    CWorldPlayer* speaker = ChooseSpeaker(talk);
    if (speaker == nullptr)
        return 0;
    if (talk == Talk::NewResourceFieldLocated &&
        (speaker->world == nullptr || speaker->world->tickCount < kFirstResourceReportTick))
        return 0;
    if (!speaker->talkPack.CanPlayTalk(talk))
        return 0;
    const SMarkPosition mark = position != nullptr ? ToMark(*position) : SMarkPosition{0, 0, -1};
    if (QueueIfTooSoon(*speaker, talk, mark, queue))
        return 1;
    if (!Audible(*speaker, talk))
        return 0;
    speaker->lastTalkTick = static_cast<int32_t>(Now());
    if (position != nullptr)
        AddMarkAndSign(*speaker, mark, talk);
    Speak(*speaker, talk);
    return 1;
}

void CWorldPlayer::PlayUnitTalk(CGameObject* object, CSoundSet* soundSet, int talk, int argument)
{
    if (talk == -1 || soundSet == nullptr || !talkPack.CanPlayUnitTalk(object, talk) ||
        (MissionFlags(world) & kSilenceUnitTalk) != 0)
        return;
    TalkSounds().PlayObjectSound(object, soundSet, talk, argument);
}

void CWorldPlayer::PlayUnitTalkAt(CGameObject* object, CSoundSet* soundSet, int talk, const SMapPosition& position,
                                  int argument)
{
    if (talk == -1 || soundSet == nullptr || !talkPack.CanPlayUnitTalk(object, talk) ||
        (MissionFlags(world) & kSilenceUnitTalk) != 0)
        return;
    const SMarkPosition mark = ToMark(position);
    if (owner != nullptr)
        owner->AddMapMark(mark);
    int32_t colour = -1;
    int32_t blink = 0;
    if (talkPack.GetUnitTalkSign(object, talk, &colour, &blink))
        AddTalkSign(world, mark, colour, blink);
    TalkSounds().PlayObjectSound(object, soundSet, talk, argument);
}

void CWorldPlayer::ProcessTalkQueue()
{
    for (int32_t i = 0; i < talkQueue.GetCount();) {
        STalkQueueEntry& entry = talkQueue[i];
        if (entry.ticksLeft-- > 0) {
            ++i;
            continue;
        }
        const STalkQueueEntry due = entry;
        talkQueue.RemoveAt(i);
        if (!Audible(*this, due.talkIndex))
            continue;
        if (due.position.z != -1)
            AddMarkAndSign(*this, due.position, due.talkIndex);
        Speak(*this, due.talkIndex);
    }
}
