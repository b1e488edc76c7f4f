/*
 * Keeps an intrusive linked list of seam objects: each constructor pushes its object at the head,
 * and the listing functions walk that list into a fresh vector of pointers and sort it.
 */
#include "core/app/service_seam.h"

#include <algorithm>
#include <cstring>

namespace {
// The seams in the reverse order of their linking; written only while the program starts.
constinit const CServiceSeam* g_firstSeam = nullptr;
} // namespace

CServiceSeam::CServiceSeam(const char* name, BoundQuestion bound) : m_name(name), m_bound(bound), m_next(g_firstSeam)
{
    g_firstSeam = this;
}

CServiceSeam::CServiceSeam(const char* name) : m_name(name), m_next(g_firstSeam) { g_firstSeam = this; }

std::vector<const CServiceSeam*> CServiceSeam::All()
{
    std::vector<const CServiceSeam*> seams;
    for (const CServiceSeam* seam = g_firstSeam; seam != nullptr; seam = seam->m_next)
        seams.push_back(seam);
    // The list runs newest first; reversing it restores linking order, which the stable sort then
    // keeps among seams of equal name.
    std::reverse(seams.begin(), seams.end());
    std::stable_sort(seams.begin(), seams.end(), [](const CServiceSeam* a, const CServiceSeam* b) {
        return std::strcmp(a->m_name, b->m_name) < 0;
    });
    return seams;
}

std::vector<std::string> CServiceSeam::Unbound()
{
    std::vector<std::string> names;
    for (const CServiceSeam* seam : All())
        if (!seam->IsBound())
            names.emplace_back(seam->Name());
    return names;
}
