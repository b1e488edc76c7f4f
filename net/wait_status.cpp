// While a network game runs, each peer steps only up to the tick the turns allow. The waiting
// status tells the player why the game stands still (pause, start-up, a late player, missing
// commands); the clock correction nudges the game thread's tick period so that each peer runs
// just fast enough: faster while turns pile up, slower while it keeps running into the allowed
// tick.

#include "core/text/format.h"
#include "core/text/translation.h"
#include "net/net_game_link.h"
#include "net/net_session.h"
#include "net/turn_channel.h"
#include "net/turn_receiver.h"

namespace {

constexpr uint64_t kInitialisationSeconds = 180;
constexpr uint64_t kLatePlayerSeconds = 30;
constexpr int32_t kWaitStep = 120;
constexpr int32_t kLagTurns = 3;
constexpr int64_t kBehindPeriods = 10;

int64_t SecondsLeft(uint64_t total, uint64_t elapsed) { return elapsed >= total ? 0 : int64_t(total - elapsed); }

// The integer part (toward zero) of (c - 50) * 0.3 + 0.7 * c, with 0.7 in single precision.
int32_t Smooth(int32_t c)
{
    const float k = 0.7f;
    const double value = static_cast<double>(c - 50) * (1.0 - static_cast<double>(k)) + static_cast<double>(k) * c;
    return static_cast<int32_t>(value);
}

} // namespace

bool CNetSession::IsAtAllowedTick() { return static_cast<int32_t>(m_game.GameTick() - AllowedTick()) >= 0; }

void CNetSession::ShowNetWaitStatus()
{
    const uint64_t now = NowMs();
    const uint64_t elapsedSeconds = (now - m_waitStartMs) / 1000;
    CRefWString text;
    if (!IsAtAllowedTick()) {
        if (m_turns.paused != 0)
            text = Translate("translatePauseMode");
        else
            m_correctionStopped = 0;
        m_waitStartMs = now;
    } else if (m_turns.paused != 0) {
        text = Translate("translatePauseMode");
        m_waitStartMs = now;
    } else if (m_turns.executedTurns == 0) {
        if (elapsedSeconds <= kInitialisationSeconds)
            FormatList(text, Translate("translateWaitingForInitialisation_i"),
                       {SecondsLeft(kInitialisationSeconds, elapsedSeconds)});
    } else if ((m_status & SessionStatus::kHosting) == 0) {
        if (static_cast<int64_t>(m_game.GameTick() - m_turns.lastTurnTick) > m_turns.lagLimit + 1)
            text = Translate("translateWaitingForCommands");
    } else {
        // A chosen slot whose player is gone no longer counts.
        if ((m_players[m_turns.fewestConfirmed].flags & SessionPlayerFlag::kPresent) == 0)
            m_turns.SetActive(m_turns.fewestConfirmed, false);
        if ((m_players[m_turns.mostLagging].flags & SessionPlayerFlag::kPresent) == 0)
            m_turns.SetActive(m_turns.mostLagging, false);
        const bool hold = m_hostChannel.Get() != nullptr && (m_hostChannel->flags & CTurnChannel::kHold) != 0;
        const int waited = hold ? m_turns.fewestConfirmed : m_turns.mostLagging;
        int player = GamePlayerOf(m_players[waited].id);
        // A host waiting for its own slot keeps naming the player it named before.
        if (player >= 0 && player == m_game.LocalGamePlayer())
            player = m_lastWaitedPlayer;
        else
            m_lastWaitedPlayer = player;
        if (player == -1) {
            text = Translate("translateWaitingForCommands");
        } else {
            const CRefWString name = m_game.PlayerName(player);
            FormatList(text, Translate("translateWaitingForPlayer_s_i"),
                       {static_cast<unsigned>(m_game.PlayerColour(player)), name,
                        SecondsLeft(kLatePlayerSeconds, elapsedSeconds)});
        }
    }
    m_game.ShowNetStatusText(text.GetText());
}

void CNetSession::UpdateNetClockCorrection()
{
    if ((m_status & SessionStatus::kGameRunning) == 0 || m_turns.executedTurns == 0 || m_correctionStopped != 0)
        return;
    const int queued = m_executor.Get() != nullptr ? m_executor->CountCompleteTurns() : 0;
    int32_t c = m_correction;
    bool adjust = true;
    if (queued >= kLagTurns) {
        // This peer lags: the shortest period the bound allows, until it has caught up.
        m_game.AdjustTickPeriod(-1000, kCorrectionBound);
        c = Smooth(c);
        m_calmCounter = 0;
        adjust = false;
    } else if (IsAtAllowedTick()) {
        c += kWaitStep;
        m_calmCounter = -10;
    } else if (m_game.TicksBehind() > kBehindPeriods) {
        c = Smooth(c);
        m_calmCounter = 0;
    } else {
        ++m_calmCounter;
        if ((m_status & SessionStatus::kHosting) != 0 && m_calmCounter >= 2 * m_turns.lagLimit)
            c = Smooth(c);
    }
    if (c < -kCorrectionBound)
        c = -kCorrectionBound;
    if (c > kCorrectionBound)
        c = kCorrectionBound;
    m_correction = c;
    if (adjust)
        m_game.AdjustTickPeriod(c, kCorrectionBound);
}
