#pragma once
// CScheduledCommand: a console line waiting for a console tick, once or repeatedly.

#include <cstdint>

#include "core/io/saved/serializable.h"
#include "core/text/ref_string.h"

class CScheduledCommand : public CRefPersistent {
public:
    CScheduledCommand(uint32_t start, int32_t period, int32_t count, const char* command)
        : m_start(start), m_period(period), m_count(count), m_command(command != nullptr ? command : "")
    {
    }

    uint32_t m_start; // the console tick at which it runs
    int32_t m_period; // ticks between runs; 0 = once
    int32_t m_count;  // runs in all; 0 = without end
    CRefString m_command;
};
