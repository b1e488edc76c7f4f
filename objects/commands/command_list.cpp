/*
 * Merges the command entries of several contributors into panel buttons, then orders and stores
 * them. Update looks up the first entry of the command and either appends the newcomer, folds its
 * states and captions into that entry, or adds a further button when the command's descriptor has
 * the value shape. That last case reads the table of command_info.h, so the table must be built
 * before entries are merged. Sort uses the comparison set beforehand, or the command number when
 * none is set.
 */
#include "objects/commands/command_list.h"

#include <utility>

#include "core/containers/array_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/commands/command_info.h"

namespace {

// Argument shape of commands that pass a value to the script: one button per value.
constexpr uint8_t kValueShape = 2;

int CompareByCommand(const CCommandListEntry& a, const CCommandListEntry& b)
{
    return a.command < b.command ? -1 : (a.command > b.command ? 1 : 0);
}

bool SameCaption(const CRefWString& a, const CRefWString& b)
{
    return a.GetLength() == b.GetLength() && a.View() == b.View();
}

} // namespace

int CCommandListEntry::Save(CStream& stream) const
{
    // Load reads these seven numbers in the same order. Nothing in the stream names a field, so a
    // change here must be made there too.
    for (int32_t word : {command, hasValueList, contributor, optionBit2, textsDiffer, stateA, stateB})
        WriteValue(stream, word);
    WriteWString(stream, caption);
    WriteValue(stream, value);
    WriteWString(stream, optionCaption);
    WriteValue(stream, optionFlags);
    WriteWString(stream, valueHint);
    WriteWString(stream, titleHint);
    WriteValue(stream, valueData);
    WriteValue(stream, titleData);
    return stream.IsGood() ? 1 : 0;
}

int CCommandListEntry::Load(CStream& stream)
{
    for (int32_t* word : {&command, &hasValueList, &contributor, &optionBit2, &textsDiffer, &stateA, &stateB})
        ReadValue(stream, *word);
    ReadWString(stream, caption);
    ReadValue(stream, value);
    ReadWString(stream, optionCaption);
    ReadValue(stream, optionFlags);
    ReadWString(stream, valueHint);
    ReadWString(stream, titleHint);
    ReadValue(stream, valueData);
    ReadValue(stream, titleData);
    return stream.IsGood() ? 1 : 0;
}

int CCommandList::Save(CStream& stream) const { return SaveArray(stream, m_entries); }

int CCommandList::Load(CStream& stream)
{
    Clear();
    return LoadArray(stream, m_entries);
}

void CCommandListEntry::Clear()
{
    caption.Empty();
    optionCaption.Empty();
    valueHint.Empty();
    titleHint.Empty();
}

int32_t CCommandList::Find(int32_t command) const
{
    for (int32_t i = 0; i < m_entries.GetCount(); ++i)
        if (m_entries[i].command == command)
            return i;
    return -1;
}

void CCommandList::Update(const CCommandListEntry& entry)
{
    const int32_t index = Find(entry.command);
    if (index < 0) {
        m_entries.Add(entry);
        return;
    }
    CCommandListEntry& stored = m_entries[index];
    // The states count only as zero or nonzero. stateA ends up as a logical AND and stateB as a
    // logical OR: stored 1 and incoming 0 give 0 for stateA but 1 for stateB.
    if ((stored.stateA != 0) != (entry.stateA != 0))
        stored.stateA = 0;
    if ((stored.stateB != 0) != (entry.stateB != 0))
        stored.stateB = 1;
    // While its texts still agree, an entry with a value list absorbs the newcomer here. A
    // different picture or caption only sets the mark; the stored texts stay as they were.
    if (stored.hasValueList != 0 && stored.textsDiffer == 0) {
        if (entry.valueData != stored.valueData || !SameCaption(entry.caption, stored.caption))
            stored.textsDiffer = 1;
        return;
    }
    if (entry.value == stored.value)
        return;
    // Without the value shape a differing value is dropped. With it, the scan below starts after
    // index, whose own value was just compared: values 1, 2, 2, 3 leave three buttons.
    const SCommandInfo* info = FindCommandInfo(uint32_t(entry.command));
    if (info == nullptr || info->argumentShape != kValueShape)
        return;
    // One button per value: a value that already has its button adds nothing.
    for (int32_t i = index + 1; i < m_entries.GetCount(); ++i)
        if (m_entries[i].command == entry.command && m_entries[i].value == entry.value)
            return;
    m_entries.Add(entry);
}

void CCommandList::Clear()
{
    for (CCommandListEntry& entry : m_entries)
        entry.Clear();
    if (m_entries.GetCount() > 0)
        m_entries.SetSize(0, -1, 0);
}

void CCommandList::MoveToEnd(int32_t index)
{
    // The last entry is already in place. In an empty list the bound is -1, which turns away every
    // index.
    if (index < 0 || index >= m_entries.GetCount() - 1)
        return;
    // Copied first, because RemoveAt takes the element out of the array before it is added again.
    const CCommandListEntry moved = m_entries[index];
    m_entries.RemoveAt(index);
    m_entries.Add(moved);
}

bool CCommandList::CompareEntries(const CCommandListEntry& a, const CCommandListEntry& b)
{
    const bool aPicture = a.valueData >= 0;
    const bool bPicture = b.valueData >= 0;
    if (aPicture != bPicture)
        return aPicture;
    if (a.command == b.command && a.optionFlags == b.optionFlags)
        return a.value < b.value;
    if (a.hasValueList != b.hasValueList)
        return a.hasValueList > b.hasValueList;
    return a.optionFlags < b.optionFlags;
}

int CCommandList::ComparePanelOrder(const CCommandListEntry& a, const CCommandListEntry& b)
{
    // Asking in both directions turns the yes-or-no order into three results; 0 means that neither
    // entry goes first.
    if (CompareEntries(a, b))
        return -1;
    return CompareEntries(b, a) ? 1 : 0;
}

void CCommandList::Sort()
{
    if (m_entries.GetCount() > 1)
        QuickSort(0, m_entries.GetCount() - 1);
}

void CCommandList::QuickSort(int32_t low, int32_t high)
{
    const CompareFunction compare = m_compare ? m_compare : CompareByCommand;
    while (low < high) {
        // The pivot is a copy because the swaps below can move the middle element while others are
        // still compared with it.
        const CCommandListEntry pivot = m_entries[low + (high - low) / 2];
        int32_t i = low;
        int32_t j = high;
        while (i <= j) {
            while (compare(m_entries[i], pivot) < 0)
                ++i;
            while (compare(m_entries[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(m_entries[i], m_entries[j]);
                ++i;
                --j;
            }
        }
        // Recurse into the smaller part, loop over the larger one.
        if (j - low < high - i) {
            // The smaller part holds at most half of the range, so the nesting stays near log2 of
            // the count, about 10 levels for 1000 entries.
            QuickSort(low, j);
            low = i;
        } else {
            QuickSort(i, high);
            high = j;
        }
    }
}
