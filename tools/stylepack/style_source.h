#pragma once
// The readable form of an interface style file. One statement per line; "#" starts a comment;
// numbers are decimal or 0x hexadecimal; a face name with blanks is written in double quotes.
//
//   design <width> <height> <horizontal factor> <vertical factor>
//   texture <name>              names "Interface\<name>.tex", in list order
//   sound <name>                names "Interface\<name>.wav", in list order
//   font <face> <height> <weight> <italic 0/1> <shadow dx> <shadow dy> <text ARGB> <shadow ARGB>
//   skin <number 0-254> <flags>
//     part <id>                 a part of the skin above
//       handle <index>          font index (text parts) or sound index (dialog parts 0 and 1)
//       record <tag> <words...> a tagged record (tag 3 of part 0: slide count, then count + 1
//                               percentages)
//       rect <which> <picture> <left> <top> <right> <bottom>
//                               which: centre top bottom left right topleft topright
//                               bottomleft bottomright (or 0-8); picture: texture index plus
//                               256 x image number, -1 none
//
// Records are written sorted by tag; a part with records but no handle gets the handle -1.

#include "ui/interface_style.h"

#include <string>

// Parses the text; false with a message "line N: ..." in *error.
bool ParseStyleSource(const std::string& text, SInterfaceStyleSource* out, std::string* error);
