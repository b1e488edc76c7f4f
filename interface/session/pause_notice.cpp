#include "interface/session/pause_notice.h"

#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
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

void CGameInterface::ShowPauseState(int paused)
{
    InterfaceHost().SetStatusText(paused != 0 ? PauseNoticeText().GetText() : u"");
}

void CGameInterface::RefreshPauseState()
{
    m_windShown[0] = m_windShown[1] = static_cast<int32_t>(0x80000000u);
    m_clockShown[0] = m_clockShown[1] = 255;
    InterfaceHost().RedrawClockAndWind();
    ShowPauseState(GameServices().pacing->IsGamePaused() ? 1 : 0);
}
