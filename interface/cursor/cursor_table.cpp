/*
 * Holds the fixed table that turns a command state into a pointer picture and its two click
 * commands, and looks up its rows by state number.
 */
#include "interface/cursor/cursor_table.h"

namespace {

constexpr int16_t N = kCursorCommandNone;
constexpr int16_t P = kCursorCommandPending;

// One row per command state: picture, ground command, object command.
constexpr SCursorKindInfo kKinds[kCommandStates] = {
    {4, N, N},      {25, N, N},     {5, N, N},     {6, N, 12},     {10, 7, 24},  {10, 8, 8},   {16, N, 24},
    {16, N, 24},    {12, N, 15},    {13, N, 16},   {12, N, 17},    {7, 14, N},   {14, 11, 10}, {15, 295, 295},
    {11, 296, 296}, {8, N, 40},     {9, 42, 42},   {9, 44, 44},    {18, N, N},   {23, N, N},   {22, N, N},
    {21, N, N},     {18, N, N},     {20, N, N},    {9, N, N},      {24, N, 55},  {24, N, 56},  {10, 298, N},
    {8, 46, N},     {9, 47, N},     {8, N, N},     {8, N, N},      {17, N, 327}, {26, P, P},   {26, P, P},
    {27, P, P},     {27, P, P},     {27, P, P},
};
static_assert(sizeof kKinds / sizeof kKinds[0] == kCommandStates, "one row per command state");

} // namespace

const SCursorKindInfo& CursorKindInfo(uint32_t kind)
{
    // The argument is unsigned, so a state of -1 arrives as 4294967295, fails the same test as 38
    // and also gets the row of Nothing.
    return kKinds[kind < uint32_t(kCommandStates) ? kind : uint32_t(CommandState::Nothing)];
}
