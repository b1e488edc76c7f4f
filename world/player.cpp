#include "world/player.h"

#include "core/io/stream.h"
#include "core/text/string_stream.h"

#include <bit>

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
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (world != nullptr && GetWorldSlot(slot) == world && m_worldPlayers[slot] == nullptr)
            m_worldPlayers[slot] = new CWorldPlayer(this, world);
}

void CPlayer::StartInWorld(CWorld* world, int)
{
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
