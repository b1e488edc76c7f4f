#pragma once
// The research tree's view of the game: the parameter database's research table and the
// technology, queue and research speed of one player.

#include "screens/research/research_tree.h"

class CPlayer;

class CPlayerResearchSource final : public IResearchTreeSource {
public:
    explicit CPlayerResearchSource(const CPlayer& player) : m_player(player) {}

    int32_t Race() const override;
    std::span<const SResearchRecord> Records() const override;
    bool IsInvented(int32_t research) const override;
    bool IsDisabled(int32_t research) const override;
    std::span<const SResearchEntry> Queue() const override;
    int32_t ScaleResearchTime(int32_t ticks) const override;

private:
    const CPlayer& m_player;
};
