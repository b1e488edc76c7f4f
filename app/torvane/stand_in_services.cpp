#include "stand_in_services.h"

#include "core/app/app_services.h"
#include "core/app/service_seam.h"

#include <algorithm>
#include <cstring>

namespace {

// The services the program starts without, each with the later work that will bind it. A
// service leaves this table in the change that binds it.
struct SAwaitedService {
    const char* name;
    const char* awaits;
    // Waits although nothing in the tree reports it unbound: the piece that would hold the
    // binding does not exist yet.
    bool always = false;
};

constexpr SAwaitedService kAwaited[] = {
    // The sounds of units, buildings and talk, the sounds objects ask for, rain and wind.
    {"CSoundLibrary", "the wave packs and sound sets"},
    {"IAmbientSoundPass", "the wave packs and sound sets"},
    {"ITalkSounds", "the wave packs and sound sets"},
    {"IStatisticsTable", "the results screen's statistics"},
};

const SAwaitedService* Awaited(const std::string& name)
{
    for (const SAwaitedService& awaited : kAwaited)
        if (name == awaited.name)
            return &awaited;
    return nullptr;
}

} // namespace

std::vector<SStandInService> ServicesOnStandIn(const SAppServices& app)
{
    std::vector<std::string> names;
    app.ForEach([&](const char* name, bool bound) {
        if (!bound)
            names.emplace_back(name);
    });
    for (std::string& name : CServiceSeam::Unbound())
        names.push_back(std::move(name));
    for (const SAwaitedService& awaited : kAwaited)
        if (awaited.always)
            names.emplace_back(awaited.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<SStandInService> services;
    for (const std::string& name : names) {
        const SAwaitedService* awaited = Awaited(name);
        services.push_back({name, awaited != nullptr ? awaited->awaits : ""});
    }
    return services;
}

std::string StandInServicesLine(const SAppServices& app)
{
    const std::vector<SStandInService> services = ServicesOnStandIn(app);
    std::string line = "Services on their stand-in defaults:";
    std::string unawaited;
    size_t listed = 0;
    for (const SStandInService& service : services) {
        if (service.awaits.empty()) {
            unawaited += (unawaited.empty() ? " " : ", ") + service.name;
            continue;
        }
        line += (listed++ == 0 ? " " : ", ") + service.name + " (until " + service.awaits + ")";
    }
    if (listed == 0)
        line += " none";
    if (!unawaited.empty())
        line += "\nServices unbound with no work named to bind them:" + unawaited;
    return line;
}
