#pragma once
// The world's answers to the object lines of levels: the current world's rectangle (its origin
// for the tiles of mission lines) and the players' world players in it.

#include "objects/lines/object_line_services.h"

class CWorldObjectLineService : public CObjectLineServices {
public:
    SLineTileRect GetWorldRect() override;
    CWorldPlayer* GetWorldPlayer(int number, bool create) override;
};
