#pragma once
// The readable description of a parameter file that parpack reads. One directive per line; "#"
// starts a comment; texts are written in double quotes (\" and \\ inside).
//
//   key <guid text>          identity key of the file (header)
//   title "<text>"           display name of the file (header)
//   value <number>           header value word
//   table <race> <category>  starts a table
//   record <name> [<class>]  starts a record ("-" for no name). With a class id, value 0 is the
//                            class and the record gets the size of the largest compiled layout
//                            that the class contains.
//   size <count>             number of values (unset values are the number 0); records of a
//                            category with one data layout get at least its size
//   set <index> <item>...    values from index on: numbers (decimal or 0x hex), "texts", or none
//                            (a text slot without text)
//   links <name>...          research links of the record
//   research <race> <name> <campaign cost> <cost> <campaign time> <time> <value 2> <value 3>
//                            starts a research entry (times in minutes of 1200 ticks)
//   texts <second> <third>   the entry's second and third texts ("-" for none)
//   requires <name>...       the names of the researches the entry needs
//
// Name-link slots of a record's layouts that the description leaves unset become texts without
// text, so they resolve to "none" instead of pointing at record 0.

#include <cstdint>
#include <string>

#include "core/containers/hash_map.h"
#include "objects/parameters/parameter_record.h"

struct SParameterSource {
    SParameterFile file;
    SKey16 key{};
    bool hasKey = false;
    std::string title;
    uint32_t value = 0;
};

// Parses a description; false with a "line N: ..." message in *error.
bool ParseParameterSource(const std::string& text, SParameterSource* out, std::string* error);
