#include "world/path/path_region.h"

#include "world/path/path_search_state.h"

namespace {
void CountLink(uint16_t word, int change)
{
    if (word & CPathRegion::kPassageLink)
        PathSearchState().passageLinks += change;
}

void GraphChanged() { ++PathSearchState().graphVersion; }
} // namespace

int CPathRegion::PassageLinkCount() { return PathSearchState().passageLinks; }

void CPathRegion::AddLink(CPathRegion* region, uint16_t word)
{
    GraphChanged();
    links.Add(region);
    linkWords.Add(word);
    occupiedCosts.Add(0);
    occupiedStamps.Add(0);
    occupiedMeasures.Add(0);
    CountLink(word, +1);
}

void CPathRegion::AddLinkOnce(CPathRegion* region, uint16_t word)
{
    for (int i = 0; i < links.GetCount(); ++i)
        if (links[i] == region && linkWords[i] == word)
            return;
    AddLink(region, word);
}

int CPathRegion::FindLink(const CPathRegion* region) const
{
    for (int i = links.GetCount() - 1; i >= 0; --i)
        if (links[i] == region)
            return i;
    return -1;
}

void CPathRegion::RemoveLink(CPathRegion* region)
{
    const int i = FindLink(region);
    if (i < 0)
        return;
    GraphChanged();
    CountLink(linkWords[i], -1);
    linkWords.RemoveAt(i);
    links.RemoveAt(i);
    occupiedCosts.RemoveAt(i);
    occupiedStamps.RemoveAt(i);
    occupiedMeasures.RemoveAt(i);
}

void CPathRegion::SetLinkClosed(int index, int flag)
{
    if (index < 0 || index >= linkWords.GetCount())
        return;
    // A link closed for a while and opened again leaves the graph as it was: what was planned
    // before holds again once no link is closed so (the plans shared with later searches, which
    // are not shared or made while one is). Opening a link that was closed from the start, as a
    // passage's way back, changes the graph.
    const bool closed = (linkWords[index] & kClosedLink) != 0;
    SPathSearchState& state = PathSearchState();
    if (flag && !closed)
        ++state.closedLinks;
    else if (!flag && closed && state.closedLinks > 0)
        --state.closedLinks;
    else if (!flag && closed)
        GraphChanged();
    if (flag)
        linkWords[index] |= kClosedLink;
    else
        linkWords[index] &= static_cast<uint16_t>(~kClosedLink);
}

void CPathRegion::Detach()
{
    // Hold this region while neighbours drop their references to it.
    TRefPtr<CPathRegion> self(this);
    GraphChanged();
    flags &= static_cast<uint8_t>(~kValid);
    for (int i = links.GetCount() - 1; i >= 0; --i) {
        CPathRegion* neighbour = links[i];
        if (neighbour != this)
            neighbour->RemoveLink(this);
        CountLink(linkWords[i], -1);
        linkWords.RemoveAt(i);
        links.RemoveAt(i);
        occupiedCosts.RemoveAt(i);
        occupiedStamps.RemoveAt(i);
    occupiedMeasures.RemoveAt(i);
    }
    links.RemoveAll();
    linkWords.RemoveAll();
    occupiedCosts.RemoveAll();
    occupiedStamps.RemoveAll();
    occupiedMeasures.RemoveAll();
}
