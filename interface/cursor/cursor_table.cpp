#include "interface/cursor/cursor_table.h"

namespace {

constexpr int16_t N = kCursorCommandNone;
constexpr int16_t P = kCursorCommandPending;

// One row per cursor kind: priority, picture, ground command, object command. The priorities
// are not the kind numbers: kind 1 is the lowest and the values skip 25, 29 and 33.
constexpr SCursorKindInfo kKinds[kCursorKinds] = {
    {1, 4, N, N},     {0, 25, N, N},      {2, 5, N, N},       {3, 6, N, 12},    {4, 10, 7, 24},  {5, 10, 8, 8},
    {6, 16, N, 24},   {7, 16, N, 24},     {8, 12, N, 15},     {9, 13, N, 16},   {10, 12, N, 17}, {11, 7, 14, N},
    {12, 14, 11, 10}, {13, 15, 295, 295}, {14, 11, 296, 296}, {15, 8, N, 40},   {16, 9, 42, 42}, {17, 9, 44, 44},
    {18, 18, N, N},   {19, 23, N, N},     {20, 22, N, N},     {21, 21, N, N},   {22, 18, N, N},  {23, 20, N, N},
    {24, 9, N, N},    {26, 24, N, 55},    {27, 24, N, 56},    {28, 10, 298, N}, {30, 8, 46, N},  {31, 9, 47, N},
    {32, 8, N, N},    {34, 8, N, N},      {35, 17, N, 327},   {36, 26, P, P},   {37, 26, P, P},  {38, 27, P, P},
    {39, 27, P, P},   {40, 27, P, P},
};
static_assert(sizeof kKinds / sizeof kKinds[0] == kCursorKinds, "one row per cursor kind");

CCursorTable MakeRow(uint32_t ground, uint32_t objects, uint32_t rest)
{
    CCursorTable row;
    for (int i = 0; i < kCursorSituations; ++i)
        row[i] = i <= 5 ? ground : i <= 48 ? objects : rest;
    return row;
}

} // namespace

const SCursorKindInfo& CursorKindInfo(uint32_t kind)
{
    return kKinds[kind < kCursorKinds ? kind : CursorKind::Nothing];
}

CCursorTable::CCursorTable()
{
    for (int i = 0; i < kCursorSituations; ++i)
        kinds[i] = i <= 5 || i >= 49 ? CursorKind::Nothing : CursorKind::Object;
}

void CCursorTable::Fill(uint32_t kind)
{
    for (uint32_t& k : kinds)
        k = kind;
}

void CCursorTable::Merge(const CCursorTable& other)
{
    for (int i = 0; i < kCursorSituations; ++i)
        if (CursorKindInfo(other.kinds[i]).priority > CursorKindInfo(kinds[i]).priority)
            kinds[i] = other.kinds[i];
}

const CCursorTable& CCursorTable::IdleRow()
{
    static const CCursorTable row = MakeRow(CursorKind::Nothing, CursorKind::Object, CursorKind::Nothing);
    return row;
}

const CCursorTable& CCursorTable::ForeignRow()
{
    static const CCursorTable row = MakeRow(CursorKind::Select, CursorKind::Object, CursorKind::Nothing);
    return row;
}
