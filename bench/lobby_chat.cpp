// The lobby's chat: one line of about 300 characters wrapped to a 400-pixel chat list in the
// interface's "Sans" font and appended to a list that holds its 100 lines already, so that each
// call also trims the oldest lines (goal: negligible beside a frame, well under a millisecond).

#include "lobby/lobby_service.h"
#include "screens/lobby/lobby_screens.h"
#include "ui/controls/list_box.h"
#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Answers every dialog message with 1 and reads none of its arguments, so the dialog needs no
// behaviour of its own.
int32_t AcceptAll(CDialog*, uint32_t, int32_t, int32_t) { return 1; }

// Builds a skin of one part. Its data run is the font, a 0, an optional block naming other skins
// by id, and a closing -1.
TRefPtr<CSkin> Skin(int32_t border, int32_t font, std::vector<int32_t> pieces = {})
{
    TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
    TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
    part->m_rects[kRectCentre].rect = {border, border, border + 32, border + 32};
    part->m_data = {font, 0};
    if (!pieces.empty()) {
        // The block's head word packs 2 into the high half and the number of pieces into the low
        // half. Four pieces give 0x00020004, followed by the four ids.
        part->m_data.push_back(static_cast<int32_t>((uint32_t(2) << 16) | uint32_t(pieces.size())));
        part->m_data.insert(part->m_data.end(), pieces.begin(), pieces.end());
    }
    part->m_data.push_back(-1);
    skin->m_parts.Set(0, part.Get());
    skin->m_fixedWidth = -2 * border;
    skin->m_fixedHeight = -2 * border;
    return skin;
}

void BM_AddLobbyChatLine(benchmark::State& state)
{
    // Declared first so that it is destroyed last: the dialog, the list and the skins below are
    // released while the toolkit still exists.
    CToolkit toolkit;
    CToolkitScope scope{toolkit};
    SFontRecord record;
    record.face = "Sans";
    record.height = 12;
    SFontSource source;
    source.useCache = false;
    toolkit.AddFont(CGameFont::Create(record, 1.0f, source));
    TRefPtr<CSkin> bar = Skin(0, -1);
    bar->m_fixedWidth = bar->m_fixedHeight = 16;
    // One skin object is registered under four ids; each piece named for skin 6 below is
    // registered before it.
    for (int32_t id : {10, 12, 13, 14})
        toolkit.SetSkin(id, bar.Get());
    toolkit.SetSkin(18, Skin(0, 0).Get());
    toolkit.SetSkin(6, Skin(2, 0, {13, 10, 12, 18}).Get());
    toolkit.SetSkin(0, Skin(0, -1).Get());
    TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
    dialog->Create(kDialogVisible | kDialogPixels, {0, 0, 640, 480}, toolkit.GetSkin(0));
    dialog->Open(&AcceptAll, 0, 0, 0);
    TRefPtr<CListBox> chat = TRefPtr<CListBox>::Adopt(new CListBox);
    chat->Create(0x90a10101, {20, 20, 420, 400}, dialog.Get(), 1372, nullptr);

    CLobbyService service;
    CLobbyScreens screens(service, nullptr);
    ProgramContext().Bind<CLobbyScreens>(&screens);
    SetLobbyChatTarget(chat.Get());
    // The prefix has 26 characters and each phrase adds 37, so eight phrases end the loop at 322.
    std::u16string line = u"<0xFFFFE080>Commander:<*> ";
    while (line.size() < 300)
        line += u"meet at the bridge north of the lake ";
    // Fills the list before the timing, so the first timed call already works on a full list.
    for (int i = 0; i < kLobbyChatLines; ++i)
        AddLobbyChatLine(line.c_str());
    for (auto _ : state) {
        AddLobbyChatLine(line.c_str());
        benchmark::DoNotOptimize(chat->GetCount());
    }
    state.counters["lines"] = double(chat->GetCount());
    // The chat target and the bound screens are locals of this function, so both global references
    // are cleared before they go out of scope.
    SetLobbyChatTarget(nullptr);
    ProgramContext().Bind<CLobbyScreens>(nullptr);
    dialog->EndDialog(0);
}
BENCHMARK(BM_AddLobbyChatLine)->Unit(benchmark::kMicrosecond);

} // namespace
