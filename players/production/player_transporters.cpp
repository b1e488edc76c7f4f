// What the player hears of its transporters: a delivery transporter that left ends its delivery
// (the player's next group may go once the delayed action has let go of it), an airport
// transporter that left is handed on to its target world, and a lost one is let go of after a
// while so that a replacement can be made.

#include "players/player.h"

#include "players/production/delayed_action.h"

namespace {

constexpr int kDeliveryRole = 1;
constexpr int32_t kDeliveryEndDelay = 80;
constexpr int32_t kReplacementDelay = 160;

} // namespace

void CPlayer::OnTransporterLeft(CGameObject* transporter, int role, int targetWorld)
{
    SDelayedPlayerAction action;
    if (role == kDeliveryRole) {
        action.kind = SDelayedPlayerAction::kReleaseUnitTransporter;
        action.flag = 1;
        action.countdown = kDeliveryEndDelay;
    } else {
        action.kind = SDelayedPlayerAction::kWorldTransporterStep;
        action.flag = 0;
        action.worldIndex = targetWorld;
        action.object = TRefPtr<CGameObject>(transporter);
        action.countdown = kReplacementDelay;
    }
    delayedActions.push_back(std::move(action));
}

void CPlayer::OnTransporterLost(CGameObject* /*transporter*/, int role)
{
    SDelayedPlayerAction action;
    action.countdown = kReplacementDelay;
    action.flag = 1;
    action.kind = role == kDeliveryRole ? SDelayedPlayerAction::kReleaseUnitTransporter
                                        : SDelayedPlayerAction::kWorldTransporterStep;
    delayedActions.push_back(std::move(action));
}
