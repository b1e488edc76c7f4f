#pragma once
// Enemy clusters: enemy units grouped by the points they head for. A unit joins the first cluster
// whose box, widened on every side, holds its point, and the box grows to hold it; otherwise it
// starts a cluster of its own. Base defence groups the units moving on the base (widened by 10
// tiles), the transporter raids the units they may pick up (6 tiles).

#include "ai/ai_player.h"

#include <deque>

namespace AIClusters {

struct SCluster {
    CAIObjectList units; // counted
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    void Add(CGameObject* unit, int x, int y);
};

void Place(std::deque<SCluster>& clusters, CGameObject* unit, int x, int y, int widen);

} // namespace AIClusters
