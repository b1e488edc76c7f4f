#pragma once
// The layout tests' interface: own state, toolkit and recording host, a recording renderer and a
// small skin table built in code, in a game on a 640 x 480 screen.

#include "tests/interface/interface_fakes.h"
#include "ui/skin.h"
#include "ui/ui_fakes.h"
#include "world/game/game_record.h"

#include <vector>

namespace layouttest {

// A skin whose fixed sizes are w x h (negative: a frame, not enforced) and whose frame part has
// borders of `border` around a centre of cw x ch, with the given data words.
inline void AddSkin(CToolkit& toolkit, int32_t number, int32_t w, int32_t h, int32_t border, int32_t cw, int32_t ch,
             std::vector<int32_t> words = {})
{
    TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
    skin->m_fixedWidth = w;
    skin->m_fixedHeight = h;
    TRefPtr<CSkinPart> frame = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
    frame->m_rects[kRectCentre].rect = {border, border, border + cw, border + ch};
    frame->m_rects[kRectTop].rect = {border, 0, border + cw, border / 2};
    frame->m_rects[kRectBottom].rect = {border, border + ch, border + cw, 2 * border + ch};
    frame->m_rects[kRectLeft].rect = {0, border, border, border + ch};
    frame->m_rects[kRectRight].rect = {border + cw, border, 2 * border + cw, border + ch};
    frame->m_data = std::move(words);
    skin->m_parts.Set(0, frame.Get());
    toolkit.SetSkin(number, skin.Get());
}

// Record 8 names record 40 as the list button through its tagged record 2.
inline void AddSkins(CToolkit& toolkit)
{
    AddSkin(toolkit, 2, 0, 0, 0, 1, 1);
    AddSkin(toolkit, 8, -10, -6, 2, 8, 4, {-1, 0, (2 << 16) | 1, 40, int32_t(0xFFFF0000)});
    AddSkin(toolkit, 21, -4, -3, 0, 1, 1);
    AddSkin(toolkit, 23, 0, 24, 0, 1, 1);
    AddSkin(toolkit, 32, 0, 6, 0, 1, 1);
    AddSkin(toolkit, 33, 6, 0, 0, 1, 1);
    AddSkin(toolkit, 35, -8, -8, 4, 8, 8);
    AddSkin(toolkit, 40, 30, 28, 0, 1, 1);
    AddSkin(toolkit, 44, 0, 5, 0, 1, 1);
    AddSkin(toolkit, 72, 0, 16, 0, 1, 1);
    AddSkin(toolkit, 100, 0, 20, 0, 1, 1);
    AddSkin(toolkit, 164, -8, -8, 4, 8, 8);
    AddSkin(toolkit, 165, -10, -10, 5, 20, 20);
    AddSkin(toolkit, 166, 0, -12, 6, 30, 10);
}

struct SLayoutFixture {
    SInterfaceScope scope;
    CRecordingRenderer renderer;
    SLayoutFixture(float scale = 1.0f)
    {
        scope.toolkit.SetRenderer(&renderer);
        scope.toolkit.SetScale(scale, scale);
        AddSkins(scope.toolkit);
        GameRecord().state = eGameSingle;
        scope.state.screenWidth = 640;
        scope.state.screenHeight = 480;
    }
    ~SLayoutFixture() { GameRecord().state = eGameStarting; }
};

} // namespace layouttest
