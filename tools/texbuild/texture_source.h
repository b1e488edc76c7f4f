#pragma once
// The readable description of a ".tex" file that texbuild turns into the file. One statement
// per line; "#" starts a comment; numbers are decimal, colours RRGGBB in hex.
//
//   frames A                     frame count (default 1)
//   variants B C D               variant counts (default 1 1 1)
//   image SOURCE [options]       the next image, in file order (B fastest, then D, C, frame)
//   same N                       the next image shares image N (an earlier one)
//
// SOURCE is a PNG file beside the description ("png name.png") or a generated picture of
// W x H pixels:
//   W H solid RRGGBB
//   W H checker CELL RRGGBB RRGGBB
//   W H noise SEED RRGGBB RRGGBB      smooth value noise between the two colours
//   W H ripple SEED RRGGBB RRGGBB     waves between the two colours (water)
// Options: "format rgba" (default), "format jpeg [QUALITY]" or "format byte" (grey, from the
// picture's green channel); "levels N" adds N - 1 smaller levels (each 2 x 2 averaged); "alpha"
// marks an alpha image (drawn sorted).

#include <string>

#include "render/tex_file.h"

// Reads a description; the PNG files are looked up in folder. False with the reason in error.
bool ParseTextureSource(const std::string& text, const std::string& folder, STexFileSource* out,
                        std::string* error);
