#pragma once
// The readable terrain set table (syntax at the top of tools/terrainpack/main.cpp), read by the
// terrain set builder and by the texture builder that draws a frame per texture tile.

#include "world/terrain/terrain_set.h"

#include <cstdint>
#include <string>

// Reads the table into *set and its key (all zero when the table names none); false with a
// message naming the line.
bool ReadTerrainTable(const std::string& path, STerrainSetSource* set, uint8_t key[16], std::string* error);
