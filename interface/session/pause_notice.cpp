/*
 * Decides whether a pause blocks input, which takes both a paused game and session order mode, and
 * builds the notice text, prefixed on the host of a session.
 */
#include "interface/session/pause_notice.h"

#include "core/text/translation.h"
#include "interface/session/order_session.h"
#include "world/game/game_services.h"

int IsInputBlockedByPause() { return GameServices().pacing->IsGamePaused() && IsSessionOrderMode() ? 1 : 0; }

CRefWString PauseNoticeText()
{
    CRefWString text(Translate("translatePauseMode"));
    if (IsSessionOrderMode() && OrderSession().IsHost()) {
        CRefWString prefixed(Translate("translateServerPausePrefix"));
        prefixed += text;
        return prefixed;
    }
    return text;
}
