/*
 * Registers the monitor with its clock for its lifetime; NotifyAll tells the clock before waking
 * the waiters.
 */
#include "platform/threads/monitor.h"

CMonitor::CMonitor(IClock& clock) : m_clock(clock) { m_clock.Attach(*this); }

CMonitor::~CMonitor() { m_clock.Detach(*this); }

void CMonitor::NotifyAll()
{
    m_clock.Notified(*this);
    m_cv.notify_all();
}
