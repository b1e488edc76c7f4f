/*
 * Answers the research tree's queries straight from one player and the global research table,
 * keeping no copies, so each call reflects the player's state at that moment.
 */
#include "screens/research/research_tree_source.h"

#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_files.h"
#include "players/player.h"
#include "players/tech/player_tech.h"

int32_t CPlayerResearchSource::Race() const { return m_player.race; }

std::span<const SResearchRecord> CPlayerResearchSource::Records() const { return ParameterDatabase().GetResearch(); }

bool CPlayerResearchSource::IsInvented(int32_t research) const
{
    // A player without a tech object has nothing invented; IsDisabled treats that case the same
    // way.
    return m_player.tech && m_player.tech->completedResearch.Contains(research);
}

bool CPlayerResearchSource::IsDisabled(int32_t research) const
{
    return m_player.tech && m_player.tech->disabledResearch.Contains(research);
}

std::span<const SResearchEntry> CPlayerResearchSource::Queue() const { return m_player.GetResearchQueue(); }

int32_t CPlayerResearchSource::ScaleResearchTime(int32_t ticks) const { return m_player.ScaleResearchTime(ticks); }
