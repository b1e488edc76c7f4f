/*
 * Gathers the save files of a folder into rows, sorts them, finds the newest and writes a text
 * index of them. ListSaveFilesIn fills an SSaveListEntry and an SSaveNumbers whose elements belong
 * together by index, and SortSaveList moves whole rows so that they stay matched. Sorting relies
 * on the quickSlots flags set by the listing, and a row index from FindNewestSave holds only until
 * the rows move again, so the order is list, sort, then fill the list box.
 */
#include "screens/saves/save_list.h"

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "core/text/resource_path.h"
#include "platform/system/local_time.h"
#include "players/profiles/profiles.h"
#include "ui/controls/list_box.h"
#include "world/game/game_services.h"
#include "world/save/saved_game.h"

#include <utility>

namespace {

constexpr uint32_t kStringSavePattern = 6914; // "*.sav"
constexpr uint32_t kStringSaveIndex = 6915;   // "_files_.txt"
constexpr int32_t kFirstQuickSave = kQuickSaveFirst;
// Inclusive end: 39999 still sorts by slot, 40000 goes by name.
constexpr int32_t kLastQuickRange = 39999;

CRefString ResourceOr(uint32_t id, const char* fallback)
{
    CRefString text;
    // An empty string counts as a failed load, since an empty pattern or index name would leave
    // the callers with the bare folder path.
    if (!LoadResourceString(id, &text) || text.IsEmpty())
        text = fallback;
    return text;
}

// The extension of the save pattern: the text from its last dot.
CRefString SaveExtension()
{
    const CRefString pattern = ResourceOr(kStringSavePattern, "*.sav");
    const char* text = pattern.GetText();
    const char* dot = nullptr;
    for (const char* p = text; *p != 0; ++p)
        if (*p == '.')
            dot = p;
    return CRefString(dot != nullptr ? dot : ".sav");
}

bool IsQuickNumber(int32_t n) { return n >= kFirstQuickSave && n <= kLastQuickRange; }

// The name part after the last backslash.
const char* FilePart(const char* path)
{
    // Starting at path returns a name without a backslash whole. The result points into path and
    // must not outlive it.
    const char* part = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '\\')
            part = p + 1;
    return part;
}

void Swap(SSaveListEntry& entry, SSaveNumbers& numbers, int32_t a, int32_t b)
{
    if (a == b)
        return;
    // All three arrays move together, or a file would be paired with another save's description.
    // The quickSlots flags go by slot, not by row, so they stay put.
    std::swap(entry.names[a], entry.names[b]);
    std::swap(entry.descriptions[size_t(a)], entry.descriptions[size_t(b)]);
    std::swap(numbers.numbers[size_t(a)], numbers.numbers[size_t(b)]);
}

// Whether entry i comes strictly before entry j.
bool ComesBefore(const SSaveListEntry& entry, const SSaveNumbers& numbers, int32_t reference, int32_t i, int32_t j)
{
    const int32_t ni = numbers.numbers[size_t(i)], nj = numbers.numbers[size_t(j)];
    // Slots above the reference hold the older quick saves and go first. With reference 1 and
    // slots 0, 2 and 3 filled, the order is 2, 3, 0.
    if (IsQuickNumber(ni) && IsQuickNumber(nj)) {
        const int32_t si = ni - kFirstQuickSave, sj = nj - kFirstQuickSave;
        const bool afterI = si > reference, afterJ = sj > reference;
        if (afterI != afterJ)
            return afterI;
        return si < sj;
    }
    // Unsigned bytes put characters above 127 after ASCII even where char is signed. Zero-padded
    // numbers come out by value: "000009" before "000010".
    const unsigned char* a = reinterpret_cast<const unsigned char*>(entry.names[i].GetText());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(entry.names[j].GetText());
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a < *b;
}

} // namespace

void SavesFolderOfMode(int32_t mode, CRefString* out)
{
    GameServices().players->GetSavesFolderOfMode(out, mode);
    // The empty test comes first because the last index of an empty string would be -1.
    if (out->IsEmpty() || (*out)[out->GetLength() - 1] != '\\')
        *out += "\\";
}

void ListSaveFilesIn(const char* folder, bool forSaving, SSaveListEntry* entry, SSaveNumbers* numbers)
{
    // Cleared before the search, so a folder without matches gives an empty list and not the rows
    // of an earlier call.
    entry->names.RemoveAll();
    entry->descriptions.clear();
    numbers->numbers.clear();
    for (bool& flag : numbers->quickSlots)
        flag = false;
    CRefString pattern(folder != nullptr ? folder : "");
    pattern += ResourceOr(kStringSavePattern, "*.sav");
    CFileSystem& files = FileSystem();
    CRefString name;
    const int handle = files.FindFirst(pattern.GetText(), &name);
    if (handle < 0)
        return;
    // FindFirst has already delivered a name, so the first pass runs without FindNext; a continue
    // still advances to the next file.
    for (int more = 0; more >= 0; more = files.FindNext(handle, &name)) {
        const int32_t number = ParseSaveNumber(name.GetText());
        // A name without a number gives -1 and stays in the list. Leaving out quick saves when
        // saving also keeps NextSaveNumber from counting on from one of them.
        if (number >= kCompanionOffset || (forSaving && number >= kFirstQuickSave))
            continue;
        if (number >= kFirstQuickSave && number < kFirstQuickSave + kQuickSaveSlots)
            numbers->quickSlots[number - kFirstQuickSave] = true;
        // A summary that cannot be read leaves the description empty.
        CRefWString description;
        SSystemTime time{};
        if (!ReadSaveSummary(name.GetText(), &description, &time))
            description = CRefWString();
        entry->names.Add(name);
        entry->descriptions.push_back(description);
        numbers->numbers.push_back(number);
    }
    files.FindClose(handle);
}

void ListSaveFiles(int32_t mode, bool forSaving, SSaveListEntry* entry, SSaveNumbers* numbers)
{
    CRefString folder;
    SavesFolderOfMode(mode, &folder);
    ListSaveFilesIn(folder.GetText(), forSaving, entry, numbers);
}

void SortSaveList(SSaveListEntry& entry, SSaveNumbers& numbers)
{
    // The reference is the lowest free slot. With all four slots taken it stays 0 and the order is
    // 1, 2, 3, 0.
    int32_t reference = 0;
    for (int32_t i = 0; i < kQuickSaveSlots; ++i)
        if (!numbers.quickSlots[i]) {
            reference = i;
            break;
        }
    const int32_t count = entry.names.GetCount();
    for (int32_t p = 0; p + 1 < count; ++p) {
        int32_t best = p;
        for (int32_t i = p + 1; i < count; ++i)
            if (ComesBefore(entry, numbers, reference, i, best))
                best = i;
        Swap(entry, numbers, p, best);
    }
}

uint64_t SaveTimeValue(const SSystemTime& t)
{
    // The month must be checked before it indexes kDays, and the lower year limit keeps the day
    // count from going negative.
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.milliseconds > 999)
        return 0;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.day > kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0))
        return 0;
    // Days since 1601-01-01 by the civil calendar.
    const int64_t y = int64_t(t.year) - (t.month <= 2 ? 1 : 0);
    // Years are counted from March, which puts the leap day last. For 1601-01-01, y is 1600, era
    // 4, yoe 0, mp 10 and doy 306, so days = 4 * 146097 + 306 - 584694 = 0.
    const int64_t era = y / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (int64_t(t.month) + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 584694; // 1601-03-01 based shift to 1601-01-01
    const int64_t seconds = ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
    return uint64_t(seconds) * 10000000u + uint64_t(t.milliseconds) * 10000u;
}

int32_t FindNewestSave(const SSaveListEntry& entry, uint64_t* newestTime)
{
    int32_t newest = -1;
    uint64_t best = 0;
    for (int32_t i = 0; i < entry.names.GetCount(); ++i) {
        CRefWString description;
        SSystemTime time{};
        const uint64_t value = ReadSaveSummary(entry.names[i].GetText(), &description, &time) ? SaveTimeValue(time) : 0;
        // The first row is taken whatever its time, so a list that is not empty gives an index
        // even if no summary can be read. Ties keep the earlier row.
        if (newest < 0 || value > best) {
            newest = i;
            best = value;
        }
    }
    if (newestTime != nullptr)
        *newestTime = newest >= 0 ? best : 0;
    return newest;
}

int32_t FillSaveListBox(CListBox& list, const SSaveListEntry& entry, uint64_t* newestTime)
{
    // Appended in row order: a line of the box equals a row index as long as the box was empty
    // before.
    for (const CRefWString& description : entry.descriptions)
        list.InsertString(list.GetCount(), description);
    return FindNewestSave(entry, newestTime);
}

CRefString SaveIndexText(const CRefWString& profileName, const SSaveListEntry& entry, const SSaveNumbers& numbers)
{
    const CRefString extension = SaveExtension();
    CRefString text;
    profileName.ToNarrow(text);
    text += ":\n";
    for (int32_t i = 0; i < entry.names.GetCount(); ++i) {
        text += FilePart(entry.names[i].GetText());
        const int32_t n = size_t(i) < numbers.numbers.size() ? numbers.numbers[size_t(i)] : -1;
        if (n >= 0) {
            CRefString companion;
            // The companion's name is computed from the number alone; whether that file exists is
            // not checked.
            companion.Format(" + %06d%s", n + kCompanionOffset, extension.GetText());
            text += companion;
        }
        text += "\t->\t";
        CRefString description;
        if (size_t(i) < entry.descriptions.size())
            entry.descriptions[size_t(i)].ToNarrow(description);
        text += description;
        text += "\n";
    }
    return text;
}

void WriteSaveIndex(int32_t mode, const SSaveListEntry& entry, const SSaveNumbers& numbers)
{
    CRefString path;
    SavesFolderOfMode(mode, &path);
    path += ResourceOr(kStringSaveIndex, "_files_.txt");
    const CRefString text = SaveIndexText(CurrentProfile().name, entry, numbers);
    CFileStream file;
    if (!file.Open(path.GetText(), kStreamWrite))
        return;
    file.Write(text.GetText(), static_cast<uint32_t>(text.GetLength()));
    file.Close();
}

int32_t NextSaveNumber(const SSaveNumbers& numbers)
{
    if (numbers.numbers.empty())
        return 0;
    // Starting at -1 makes a list of unnumbered names give 0. Gaps are not filled: 0, 3 and 7 give
    // 8.
    int32_t largest = -1;
    for (int32_t n : numbers.numbers)
        largest = std::max(largest, n);
    return largest + 1;
}
