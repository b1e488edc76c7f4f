/*
 * Keeps a list of script texts for each world and mirrors the used entries as static text controls
 * in the console strip. The lists are the lasting state; an entry's control number is only a link
 * to a control that may be destroyed and made again. Add and Load therefore make no controls.
 * Rebuild makes those of all worlds at once, and ShowEntry decides which are visible from the
 * world looked at and m_statusLineFree, a single flag shared by the worlds.
 */
#include "interface/controller/texts/console_text_displays.h"

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_layout.h"
#include "ui/controls/control.h"
#include "ui/dialog.h"

#include <algorithm>

namespace {

bool ValidWorld(int world) { return world >= 0 && world < kControllerWorlds; }

CControl* InfoLineControl(int32_t id)
{
    CDialog* line = InterfaceState().consoleStrip.Get();
    // An entry without a control holds -1 and gets null here, as it does when the strip is gone or
    // the item is not a control.
    return line != nullptr && id >= 0 ? dynamic_cast<CControl*>(line->GetItem(id)) : nullptr;
}

void Refuse(CStream& stream) { stream.SetError(kStreamRefused); }

} // namespace

int SConsoleTextEntry::Save(CStream& stream) const
{
    // Load reads the words in this same order, so a change here must be made there too.
    for (int32_t value : {used, index, row, left, width, style})
        WriteValue(stream, value);
    WriteWString(stream, text);
    return stream.IsGood() ? 1 : 0;
}

int SConsoleTextEntry::Load(CStream& stream)
{
    for (int32_t* value : {&used, &index, &row, &left, &width, &style})
        ReadValue(stream, *value);
    ReadWString(stream, text);
    control = -1;
    return stream.IsGood() ? 1 : 0;
}

SConsoleTextEntry* CConsoleTextDisplays::Find(int world, int32_t index)
{
    if (!ValidWorld(world))
        return nullptr;
    CDynArray<SConsoleTextEntry>& list = m_worlds[world];
    // A removed display answers like an index that never existed, so callers handle both with one
    // null check.
    if (index < 0 || index >= list.GetCount() || list[index].used == 0)
        return nullptr;
    return &list[index];
}

void CConsoleTextDisplays::DestroyControl(SConsoleTextEntry& entry)
{
    if (CControl* control = InfoLineControl(entry.control))
        control->Destroy();
    entry.control = -1;
}

int32_t CConsoleTextDisplays::Add(int world, int32_t row, int32_t left, int32_t width, int32_t style)
{
    // Removed displays keep their places and so still count towards the limit.
    if (!ValidWorld(world) || m_worlds[world].GetCount() >= kMaxDisplays)
        return -1;
    CDynArray<SConsoleTextEntry>& list = m_worlds[world];
    const int32_t index = list.GetCount();
    list.SetSize(index + 1);
    SConsoleTextEntry& entry = list[index];
    entry = SConsoleTextEntry{};
    entry.used = 1;
    entry.index = index;
    entry.row = row;
    entry.left = left;
    entry.width = width;
    entry.style = style;
    return index;
}

void CConsoleTextDisplays::Remove(int world, int32_t index)
{
    SConsoleTextEntry* entry = Find(world, index);
    if (entry == nullptr)
        return;
    DestroyControl(*entry);
    entry->used = 0;
    CDynArray<SConsoleTextEntry>& list = m_worlds[world];
    // With displays 0, 1 and 2, removing 0 and 2 keeps all three places; removing 1 then empties
    // the list, and the next Add returns 0. The entry pointer must not be used after that.
    if (std::none_of(list.begin(), list.end(), [](const SConsoleTextEntry& e) { return e.used != 0; }))
        list.SetSize(0);
}

void CConsoleTextDisplays::SetText(int world, int32_t index, const CRefWString& text, int currentWorld)
{
    SConsoleTextEntry* entry = Find(world, index);
    if (entry == nullptr)
        return;
    // A new display has an empty text, so setting an empty one first makes no control.
    if (entry->text.View() == text.View())
        return;
    entry->text = text;
    if (CControl* control = InfoLineControl(entry->control)) {
        control->SetText(text);
        return;
    }
    SInfoLineArea area;
    // All displays are made again, not just this one, because the ids are handed out afresh from
    // kFirstControlId. Without an info line the text is merely stored and waits for a later
    // rebuild.
    Rebuild(GetInfoLineArea(&area) ? &area : nullptr, currentWorld);
    // The entry pointer is still valid because Rebuild does not resize the lists.
    if (CControl* control = InfoLineControl(entry->control))
        control->SetText(entry->text);
}

void CConsoleTextDisplays::Rebuild(const SInfoLineArea* infoLine, int currentWorld)
{
    // The highest rows must be known before the first label is placed, since the upward layout
    // counts from them.
    int32_t highestRow[kControllerWorlds] = {};
    for (int w = 0; w < kControllerWorlds; ++w)
        for (SConsoleTextEntry& entry : m_worlds[w]) {
            DestroyControl(entry);
            if (entry.used != 0)
                highestRow[w] = std::max(highestRow[w], entry.row);
        }
    if (infoLine == nullptr || infoLine->window == nullptr)
        return;
    const SUiRect& area = infoLine->area;
    const int32_t line = infoLine->lineHeight;
    const int32_t span = area.right - area.left;
    int32_t id = kFirstControlId;
    for (int w = 0; w < kControllerWorlds; ++w)
        for (SConsoleTextEntry& entry : m_worlds[w]) {
            if (entry.used == 0)
                continue;
            // Downwards, row 0 starts at the area's top. Otherwise the rows stack above it with
            // the highest row nearest: with top 400, line height 16 and highest row 2, row 0
            // starts at 352 and row 2 at 384, ending at 400.
            const int32_t top = infoLine->downwards ? area.top + entry.row * line
                                                    : area.top - (highestRow[w] - entry.row + 1) * line;
            // Percentages become pixels by integer division: with a span of 640, left 25 and width
            // 50 give an offset of 160 and a width of 320.
            const int32_t left = area.left + entry.left * span / 100;
            const SUiRect rect{left, top, left + entry.width * span / 100, top + line};
            TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
            const uint32_t style = static_cast<uint32_t>(entry.style) | kControlStyleBits;
            // A label that cannot be created leaves its entry at -1 and uses up no id; the next
            // label takes it.
            if (!label->Create(entry.text, style, rect, infoLine->window, id, infoLine->textSkin))
                continue;
            label->SetStateBits(kTextClickable, true);
            entry.control = id++;
        }
    if (currentWorld >= 0)
        ShowWorld(currentWorld);
}

void CConsoleTextDisplays::ShowEntry(int world, SConsoleTextEntry& entry, int shownWorld) const
{
    CControl* control = entry.used != 0 ? InfoLineControl(entry.control) : nullptr;
    if (control == nullptr)
        return;
    // Only row 0 depends on the flag; other rows need just the right world.
    const bool shown = world == shownWorld && (m_statusLineFree != 0 || entry.row != 0);
    control->ShowControl(shown ? 5 : 0);
}

void CConsoleTextDisplays::ShowWorld(int world)
{
    for (int w = 0; w < kControllerWorlds; ++w)
        for (SConsoleTextEntry& entry : m_worlds[w])
            ShowEntry(w, entry, world);
}

void CConsoleTextDisplays::SetStatusLineFree(int32_t flag, int currentWorld)
{
    m_statusLineFree = flag;
    if (!ValidWorld(currentWorld))
        return;
    // Other worlds are hidden anyway and take up the new flag when ShowWorld next runs.
    for (SConsoleTextEntry& entry : m_worlds[currentWorld])
        if (entry.row == 0)
            ShowEntry(currentWorld, entry, currentWorld);
}

int32_t CConsoleTextDisplays::RowCount() const
{
    int32_t count = 0;
    // Hidden worlds count too, and gaps are not left out: a single display in row 3 gives 4.
    for (const CDynArray<SConsoleTextEntry>& list : m_worlds)
        for (const SConsoleTextEntry& entry : list)
            if (entry.used != 0)
                count = std::max(count, entry.row + 1);
    return count;
}

void CConsoleTextDisplays::ClearWorld(int world)
{
    if (!ValidWorld(world))
        return;
    // The controls go first, because their ids are known only from the entries.
    for (SConsoleTextEntry& entry : m_worlds[world])
        DestroyControl(entry);
    m_worlds[world].SetSize(0);
}

bool CConsoleTextDisplays::Save(CStream& stream) const
{
    for (const CDynArray<SConsoleTextEntry>& list : m_worlds)
        if (SaveArray(stream, list) == 0)
            return false;
    WriteValue(stream, m_statusLineFree);
    return stream.IsGood();
}

bool CConsoleTextDisplays::Load(CStream& stream)
{
    for (int w = 0; w < kControllerWorlds; ++w)
        ClearWorld(w);
    for (CDynArray<SConsoleTextEntry>& list : m_worlds) {
        uint32_t count = 0;
        int32_t growStep = -1;
        ReadValue(stream, count);
        ReadValue(stream, growStep);
        if (!stream.IsGood() || !AcceptStoredGrowStep(stream, growStep))
            return false;
        // Checked before any entry is made, so a bad count never sizes the list.
        if (count > uint32_t(kMaxDisplays)) {
            Refuse(stream);
            return false;
        }
        if (growStep != -1)
            list.SetSize(0, growStep, 1);
        // Grows by one entry at a time, so a stream that ends early stops the loop at the entry
        // that failed.
        for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
            list.SetSize(int32_t(i) + 1);
            list[int32_t(i)].Load(stream);
        }
        // The list that broke off is emptied so that no half-read entry stays; worlds read before
        // it keep theirs.
        if (!stream.IsGood()) {
            list.SetSize(0);
            return false;
        }
    }
    ReadValue(stream, m_statusLineFree);
    return stream.IsGood();
}
