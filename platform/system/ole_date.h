#pragma once
// OLE Automation dates: days since 30 December 1899 as a double, the time of day as the fraction.
// Before that day the whole part counts back and the fraction still counts forward from
// midnight (-1.25 is 29 December 1899, 6:00). The lobby's statistics carry them.

#include "platform/system/local_time.h"

// The calendar time of an OLE date, rounded to the nearest second. False (out untouched) for a
// value outside the years 100 to 9999, or not a number.
bool OleDateToSystemTime(double date, SSystemTime* out);
