#pragma once
// The look of the tunnel kinds: each of the 64 kinds has a wall profile of six points (the
// cross-section of its walls from the floor up) and two wall lights. The table is read from the
// text file "Terrains\Tunnels.atd":
//
//     Tunnels
//     {
//     // a comment line
//     Tunnel0
//     {
//     Point0,0.1,0,0,1,1          point number, inset, height, v, brightness, alpha
//     Point 5,0.3,0.8,1,0.6,1
//     Light1 0,0,1,0.8,0.5        two numbers kept but unused, then red, green, blue
//     Light2 0,0,0.5,0.5,1
//     }
//     }
//
// Keywords are matched without regard to case; a point or tunnel number out of range leaves
// its line or block without effect. After a block, a missing point 0 takes its default (inset 0,
// height 0, v 0, brightness 1, alpha 0.5) and any other missing point copies the one before;
// after the file, every kind that no block gave copies the kind before it. Alpha is stored
// times the renderer's colour scale.

#include <cstdint>

#include "render/renderer_table.h"

class CStream;

constexpr int kTunnelKindCount = 64;
constexpr int kTunnelProfilePoints = 6;
constexpr int kTunnelLineSize = 260;

// One point of a wall profile.
struct STunnelProfilePoint {
    float inset = 0;      // tiles from the tile edge, positive away from the tunnel
    float height = 0;     // tiles above the tunnel floor
    float v = 0;          // the texture row is texCoordScale x (1 - v)
    float brightness = 0; // multiplies the vertex light
    float alpha = 0;      // 0..colour scale
};

struct STunnelLight {
    int32_t present = 0;
    float unused[2] = {};
    SColor3 colour{0, 0, 0};
};

struct STunnelKind {
    STunnelProfilePoint points[kTunnelProfilePoints];
    STunnelLight light1, light2;
};

class CTunnelKinds {
public:
    // Reads the description. 1 when the whole file was read; 0 when it does not begin with
    // "Tunnels" and "{" (the table is unchanged), when a "Tunnel" line is not followed by "{", or
    // when the file ends before its last "}" (the blocks read before stay, but kinds that no block
    // gave are not filled).
    int32_t Read(CStream& stream, float colorScale);
    // Opens the file through the program's file system; 0 when it cannot be opened.
    int32_t ReadFile(const char* fileName, float colorScale);

    const STunnelKind& Kind(int32_t k) const { return kinds[k & (kTunnelKindCount - 1)]; }

    STunnelKind kinds[kTunnelKindCount];

private:
    // One block after its "Tunnel" line; 0 when it is not opened by "{" or not closed.
    bool ReadBlock(CStream& stream, int32_t kind, float colorScale);
};

// The next line of a description file into line (kTunnelLineSize bytes): leading blanks and tabs
// skipped, trailing control characters and blanks removed, "//" comment lines passed over. 0 at
// the end of the stream.
int32_t ReadTunnelLine(CStream& stream, char* line);
