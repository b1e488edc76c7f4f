/*
 * Builds a player from one bit of a 16-bit mask, ties it to the worlds that exist, and moves it to
 * and from saved games. The player owns at most one world player per world slot and deletes them
 * itself. Setup and CreateWorldPlayer fill empty slots, StartInWorld empties the slot of one
 * world, and Load replaces what the slots held. Save and Load must keep the same field order,
 * because the stream carries no field names.
 */
#include "world/player.h"

#include "core/io/stream.h"
#include "core/io/stream_values.h"
#include "core/text/string_stream.h"
#include "objects/system/class_registry.h"
#include "world/game_services.h"

#include <bit>
#include <memory>

namespace {

// Saved games make players through the player subsystem, so that they come back as the
// subsystem's own class.
CRefPersistent* CreateSavedPlayer()
{
    return GameServices().players->CreatePlayer();
}

// Registers during static initialisation. The entry is handed over by address, so it lives in a
// static object and not in a local.
struct SPlayerClassRegistration {
    SPlayerClassRegistration()
    {
        entry.classId = CPlayer::kClassId;
        entry.objectSize = sizeof(CPlayer);
        entry.create = &CreateSavedPlayer;
        ClassRegistry::Register(&entry);
    }
    SClassEntry entry;
};
SPlayerClassRegistration s_playerClass;

} // namespace

void SPlayerStatistics::Reset()
{
    for (int32_t& w : words)
        w = 0;
    name.Empty();
}

int SPlayerStatistics::Save(CStream& stream) const
{
    stream.Write(words, sizeof words);
    return WriteString(stream, name);
}

// The name is left as it was when the words cannot be read.
int SPlayerStatistics::Load(CStream& stream)
{
    if (!stream.Read(words, sizeof words).IsGood())
        return 0;
    return ReadString(stream, name);
}

CPlayer::~CPlayer()
{
    for (CWorldPlayer*& worldPlayer : m_worldPlayers) {
        delete worldPlayer;
        worldPlayer = nullptr;
    }
}

int CPlayer::Setup(uint32_t bit, int, int side, int playerKind, int localFlag, const char* text)
{
    // The bit is checked before any field changes, so a refused call leaves the player as it was.
    // Bit 0x0008 gives index 3 and enemy mask 0xFFF7: everyone but the player itself.
    if (bit == 0 || bit > 0x8000 || !std::has_single_bit(bit))
        return 0;
    index = std::countr_zero(bit);
    playerBit = static_cast<uint16_t>(bit);
    enemyMask = static_cast<uint16_t>(~bit);
    sideValue = side;
    kind = playerKind;
    local = localFlag;
    name = text != nullptr ? text : "";
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (CWorld* world = GetWorldSlot(slot))
            CreateWorldPlayer(world, slot != 0);
    return 1;
}

void CPlayer::CreateWorldPlayer(CWorld* world, int)
{
    // A slot that already has a world player is skipped, so repeated calls neither leak nor
    // replace one.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (world != nullptr && GetWorldSlot(slot) == world && m_worldPlayers[slot] == nullptr)
            m_worldPlayers[slot] = new CWorldPlayer(this, world);
}

void CPlayer::StartInWorld(CWorld* world, int)
{
    // Leaves the slot null, which lets a later CreateWorldPlayer make a fresh world player for the
    // same world.
    for (CWorldPlayer*& worldPlayer : m_worldPlayers) {
        if (worldPlayer != nullptr && worldPlayer->GetWorld() == world) {
            delete worldPlayer;
            worldPlayer = nullptr;
        }
    }
}

CWorldPlayer* CPlayer::GetWorldPlayer(int worldSlot) const
{
    return worldSlot >= 0 && worldSlot < kWorldSlots ? m_worldPlayers[worldSlot] : nullptr;
}

int CPlayer::Save(CStream* stream)
{
    CRefPersistent::Save(stream);
    CStream& s = *stream;
    WriteValue(s, index);
    WriteValue(s, playerBit);
    WriteValue(s, allianceMask);
    WriteValue(s, enemyMask);
    WriteValue(s, sideValue);
    WriteValue(s, kind);
    WriteValue(s, local);
    WriteValue(s, keep);
    WriteString(s, name);
    for (const CWorldPlayer* worldPlayer : m_worldPlayers) {
        // The presence flag is written for empty slots too, so that Load can match entries to
        // slots by position.
        WriteValue(s, uint32_t(worldPlayer != nullptr ? 1 : 0));
        if (worldPlayer == nullptr)
            continue;
        WriteValue(s, worldPlayer->takingPart);
        worldPlayer->statistics.Save(s);
    }
    return s.IsGood() ? 1 : 0;
}

int CPlayer::Load(CStream* stream)
{
    CRefPersistent::Load(stream);
    CStream& s = *stream;
    ReadValue(s, index);
    ReadValue(s, playerBit);
    ReadValue(s, allianceMask);
    ReadValue(s, enemyMask);
    ReadValue(s, sideValue);
    ReadValue(s, kind);
    ReadValue(s, local);
    ReadValue(s, keep);
    ReadString(s, name);
    // The range test comes first because the shift needs a valid index. Index and bit must name
    // the same player.
    if (index < 0 || index >= kPlayerSlots || playerBit != (1u << index)) {
        s.SetError(kStreamRefused);
        return 0;
    }
    for (int slot = 0; slot < kWorldSlots && s.IsGood(); ++slot) {
        uint32_t present = 0;
        ReadValue(s, present);
        delete m_worldPlayers[slot];
        m_worldPlayers[slot] = nullptr;
        if (present == 0)
            continue;
        CWorld* world = GetWorldSlot(slot);
        // Held by a unique_ptr until the slot takes it, so the refusal below frees it.
        auto worldPlayer = std::make_unique<CWorldPlayer>(this, world);
        ReadValue(s, worldPlayer->takingPart);
        worldPlayer->statistics.Load(s);
        // A world player needs its world: one saved for an empty slot marks a damaged save.
        if (world == nullptr) {
            s.SetError(kStreamRefused);
            return 0;
        }
        m_worldPlayers[slot] = worldPlayer.release();
    }
    return s.IsGood() ? 1 : 0;
}

int32_t SPlayerStatistics::GetArrayValue(int32_t id, int32_t index) const
{
    struct SArray {
        int32_t id, first, count;
    };
    // Each row is id, first word, count. Id 26 with index 3 reads words[44]; id 27 with index 9 is
    // past its nine words and gives 0, as does an unknown id.
    static constexpr SArray kArrays[] = {{25, 25, 16}, {26, 41, 16}, {27, 57, 9}};
    for (const SArray& a : kArrays)
        if (a.id == id)
            return index >= 0 && index < a.count ? words[a.first + index] : 0;
    return 0;
}
