// The console's scheduler: timed lines waiting for their console tick.
#include <algorithm>

#include "core/console/console.h"
#include "core/console/console_parse.h"

int CConsole::ScheduleCommand(uint32_t start, int32_t period, int32_t count, int mode, const char* command)
{
    if (mode == eScheduleFromTick)
        start += m_tick;
    else if (mode == eScheduleFromLastScheduled)
        start += m_lastScheduled;
    if (start < m_tick) {
        Print("It's too late\n");
        return 0;
    }
    m_lastScheduled = start;
    auto* record = new CScheduledCommand(start, period, count, command);
    // After every record with the same or an earlier tick, so equal ticks keep their order.
    CScheduledCommand** at =
        std::upper_bound(m_scheduled.begin(), m_scheduled.end(), start,
                         [](uint32_t tick, const CScheduledCommand* r) { return tick < r->m_start; });
    m_scheduled.InsertAt(static_cast<int32_t>(at - m_scheduled.begin()), record);
    record->Release(); // the list holds it
    return 1;
}

int CConsole::RunScheduled(int64_t tick)
{
    m_tick = tick < 0 ? m_tick + 1 : static_cast<uint32_t>(tick);
    // The due records leave the list before any runs, so that commands which schedule or delete
    // records change the list, never the batch being run. A record scheduled for this tick while
    // the batch runs is passed over by the next run, like any record whose tick has gone by.
    int32_t due = 0;
    while (due < m_scheduled.GetCount() && m_scheduled[due]->m_start <= m_tick)
        ++due;
    if (due == 0)
        return 0;
    std::vector<TRefPtr<CScheduledCommand>> batch;
    batch.reserve(static_cast<size_t>(due));
    for (int32_t i = 0; i < due; ++i)
        batch.emplace_back(m_scheduled[i]);
    m_scheduled.RemoveAt(0, due);
    for (const TRefPtr<CScheduledCommand>& record : batch) {
        if (record->m_start != m_tick)
            continue;
        if (record->m_period != 0 && record->m_count != 1)
            ScheduleCommand(m_tick + static_cast<uint32_t>(record->m_period), record->m_period,
                            record->m_count != 0 ? record->m_count - 1 : 0, eScheduleAbsolute,
                            record->m_command.GetText());
        ExecuteLine(record->m_command.GetText(), 0);
    }
    return 1;
}

namespace {

// The range argument of "Console.List" and "Console.Delete"; false when malformed.
bool ParseTickRange(const char* text, int32_t* from, int32_t* to)
{
    int32_t values[2] = {0, INT32_MAX};
    const char* stop = ParseIntList(text, 2, values);
    if (stop == nullptr || *stop != 0 || values[0] < 0 || values[1] < values[0])
        return false;
    *from = values[0];
    *to = values[1];
    return true;
}

bool InRange(uint32_t tick, int32_t from, int32_t to)
{
    return tick >= static_cast<uint32_t>(from) && tick <= static_cast<uint32_t>(to);
}

} // namespace

int CConsole::ListScheduled(const char* range)
{
    int32_t from, to;
    if (!ParseTickRange(range, &from, &to))
        return 0;
    // Printing cannot change the list, but a copy keeps the walk safe whatever the output does.
    std::vector<TRefPtr<CScheduledCommand>> records(m_scheduled.begin(), m_scheduled.end());
    for (const TRefPtr<CScheduledCommand>& r : records)
        if (InRange(r->m_start, from, to))
            PrintF("%i %i %i: %s\n", static_cast<int>(r->m_start), r->m_period, r->m_count, r->m_command.GetText());
    return 1;
}

int CConsole::DeleteScheduled(const char* range)
{
    int32_t from, to;
    if (!ParseTickRange(range, &from, &to))
        return 0;
    for (int32_t i = m_scheduled.GetCount() - 1; i >= 0; --i)
        if (InRange(m_scheduled[i]->m_start, from, to))
            m_scheduled.RemoveAt(i);
    return 1;
}
