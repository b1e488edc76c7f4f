/*
 * Formats version numbers as text, caches the operating system's version and forwards keep-awake
 * requests to the service in its slot. GetOsVersion fills the cached record on first use unless
 * ReadOsVersion ran earlier; a later ReadOsVersion refreshes that same record in place.
 */
#include "core/app/system_services.h"

#include "build_config.h"
#include "core/app/program_context.h"
#include "core/text/ref_string.h"

namespace {
constinit SOsVersionInfo g_osVersion{};
constinit bool g_osVersionRead = false;
// The window system keeps the display on: the default does nothing more (see ISystemAwake).
ISystemAwake g_windowKeepsAwake;
const TServiceSlot<ISystemAwake> g_awakeSlot{"ISystemAwake", &g_windowKeepsAwake,
                                             TServiceSlot<ISystemAwake>::Default::IsTheService};
} // namespace

void FormatVersionText(CRefString& out, uint32_t highDword, uint32_t lowDword)
{
    // Each double word packs two 16-bit numbers: 0x00050001 gives "5.1".
    out.Format("%u.%u", highDword >> 16, highDword & 0xFFFF);
    if (lowDword == 0)
        return;
    CRefString tail;
    // A low double word of 0x00070000 gives ".7", and 0x00070002 gives ".7.2".
    if ((lowDword & 0xFFFF) != 0)
        tail.Format(".%u.%u", lowDword >> 16, lowDword & 0xFFFF);
    else
        tail.Format(".%u", lowDword >> 16);
    out += tail;
}

int GetVersionText(CRefString& out)
{
    constexpr uint32_t high = (uint32_t{TORVANE_VERSION_MAJOR} << 16) | TORVANE_VERSION_MINOR;
    // The patch number fills the upper half and the lower half stays 0, so patch 0 leaves just
    // "major.minor".
    constexpr uint32_t low = uint32_t{TORVANE_VERSION_PATCH} << 16;
    FormatVersionText(out, high, low);
    return 1;
}

void ReadOsVersion()
{
    QueryOsVersion(g_osVersion);
    g_osVersionRead = true;
}

const SOsVersionInfo& GetOsVersion()
{
    if (!g_osVersionRead)
        ReadOsVersion();
    return g_osVersion;
}

int UtcToLocalTime(const SSystemTime& utc, SSystemTime& local) { return ConvertUtcToLocal(utc, local) ? 1 : 0; }

void KeepSystemAwake(uint32_t flags) { g_awakeSlot.Get().KeepAwake(flags); }
