#pragma once
// The readable description of a ".tex" file that texbuild turns into the file. One statement
// per line; "#" starts a comment; numbers are decimal, colours RRGGBB in hex.
//
//   frames A                     frame count (default 1)
//   variants B C D               variant counts (default 1 1 1)
//   image SOURCE [options]       the next image, in file order (B fastest, then D, C, frame)
//   same N                       the next image shares image N (an earlier one)
//
// SOURCE is a PNG file beside the description ("png name.png", or "png name.png part X Y W H"
// for the rectangle of W x H pixels at X, Y of the file) or a generated picture of
// W x H pixels:
//   W H solid RRGGBB
//   W H checker CELL RRGGBB RRGGBB
//   W H noise SEED RRGGBB RRGGBB      smooth value noise between the two colours
//   W H ripple SEED RRGGBB RRGGBB     waves between the two colours (water)
// Options: "format rgba" (default), "format jpeg [QUALITY]" or "format byte" (grey, from the
// picture's green channel); "levels N" adds N - 1 smaller levels (each 2 x 2 averaged); "alpha"
// marks an alpha image (drawn sorted); "extra V1 .. Vn" (n up to 5) stores the image's extra
// values (a pointer shape's hot spot x, y, animation kind and period).
//
// A terrain set texture has one frame per texture tile of a terrain set table (the "tile" and
// "patterns" lines of the table that terrainpack reads, in their order):
//   kind K noise|ripple|checker|solid ...   the ground picture of corner kind K (0..7), given
//                                           like a generated picture without its size
//   terrainset TABLE SIZE [options]         every tile of the table as a SIZE x SIZE frame that
//                                           blends the pictures of its four corner kinds (top
//                                           left, top right, bottom right, bottom left); a
//                                           decorated ("trash") tile gets darker speckles
// The frame count is then the tile count; no other image may follow.

#include <string>

#include "render/textures/tex_file.h"

// Reads a description; the PNG files are looked up in folder. False with the reason in error.
bool ParseTextureSource(const std::string& text, const std::string& folder, STexFileSource* out, std::string* error);
