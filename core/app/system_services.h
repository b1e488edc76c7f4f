#pragma once
// Small program-wide services over the platform: the program's version text, the operating
// system's version, UTC to local time for the online lobby, and keeping the machine awake.
// (The allocation function is in core/app/memory.h.)

#include <cstdint>

#include "platform/system/local_time.h"

class CRefString;

// out = "major.minor" from the high double word of a four-part version; when the low double word
// is not 0, ".build.revision", or ".build" alone when the revision is 0.
void FormatVersionText(CRefString& out, uint32_t highDword, uint32_t lowDword);
// The program's version (the project version set at build time) in that form; returns 1.
int GetVersionText(CRefString& out);

// Reads the operating system's version into the record GetOsVersion returns.
void ReadOsVersion();
const SOsVersionInfo& GetOsVersion();

// Local time of a UTC time in the current time zone, daylight saving applied. 1 on success,
// 0 for a time with a field out of range.
int UtcToLocalTime(const SSystemTime& utc, SSystemTime& local);

// Flags of KeepSystemAwake.
constexpr uint32_t kAwakeSystemRequired = 0x00000001;
constexpr uint32_t kAwakeDisplayRequired = 0x00000002;
constexpr uint32_t kAwakeContinuous = 0x80000000;

// Who keeps the display and system awake, a service of the program's context. The window system
// already keeps the screen saver off while the game runs, so the interface's own body, which does
// nothing more, is the program's service; a test binds one that records the flags.
class ISystemAwake {
public:
    virtual ~ISystemAwake() = default;
    virtual void KeepAwake(uint32_t flags) { (void)flags; }
};
// Asks the service bound in the program's context, else the interface's own body.
void KeepSystemAwake(uint32_t flags);
