/*
 * Answers the toolkit's questions by reading the game session and the interface's global state on
 * each call, and passes its requests on to the view and sound code. It keeps nothing but the
 * session reference, so the session must outlive it.
 */
#include "interface/toolkit_host.h"

#include "audio/engine/sound_engine.h"
#include "audio/play/sound_play.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/viewport_placement.h"
#include "ui/input.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"

// Relies on the order of the state values: every state numbered below eGameFrontEnd counts as a
// shown world.
bool CInterfaceToolkitHost::IsWorldShown() { return m_session.Record().state < eGameFrontEnd; }

void CInterfaceToolkitHost::SetViewsSuspended(bool suspended) { SetInterfaceViewsSuspended(suspended ? 1 : 0); }

void CInterfaceToolkitHost::PlayInterfaceSound(int32_t index)
{
    CSoundEngine* engine = SoundEngine();
    std::vector<TRefPtr<CSoundSample>>& sounds = Toolkit().Sounds();
    // A missing engine, an index out of range or an empty sound slot plays nothing. The leading ::
    // reaches the global function, which this method's name hides.
    if (engine != nullptr && index >= 0 && index < static_cast<int32_t>(sounds.size()) && sounds[index])
        ::PlayInterfaceSound(*engine, sounds[index].Get());
}

bool CInterfaceToolkitHost::HasInterfaceController() { return InterfaceController() != nullptr; }

void CInterfaceToolkitHost::GetInterfaceCursor(int32_t* x8, int32_t* y8)
{
    // Without an input object the pointer is reported at 0, 0.
    const CInput* input = InterfaceInput();
    *x8 = input != nullptr ? input->GetMouseX() : 0;
    *y8 = input != nullptr ? input->GetMouseY() : 0;
}

void CInterfaceToolkitHost::GetInterfaceScreenSize(int32_t* width, int32_t* height)
{
    const SInterfaceState& s = InterfaceState();
    *width = s.screenWidth;
    *height = s.screenHeight;
}
