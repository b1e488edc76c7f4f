#pragma once
// Unit designs that scripts name by text: a chassis record name, up to four mount slots each with
// a part name and a second-part name, a unit script name and a count value. The design built from
// them is checked against the chassis's mounts as the player's designer checks it; the pattern
// form (count limits) only looks the names up.

#include <cstdint>

class CUnitDesign;

struct SScriptDesignNames {
    const char* name = nullptr;    // the design's own name (8-bit text); null: none
    const char* script = nullptr;  // unit script name ("Scripts\Units\<script>.qso"); null: default
    int32_t count = -1;            // count value asked for; negative: none
    const char* chassis = nullptr; // chassis record name
    const char* parts[4][2] = {};  // per mount slot: part name, second-part name (null: empty)
};

// Fills `design` from the names, starting from the empty design. 1 when the chassis is a movable
// unit's record and every mount slot is filled as the chassis wants it: a part of the slot's
// family in every slot the chassis has and none in the others, and a second part only where the
// part carries one (of the carried family). A script name that matches no file gives the zero
// key; no script name gives the default unit script of the design (`humanOwner` picks the human
// players' variant). 0 otherwise (the design is then partly filled).
int ParseScriptDesign(CUnitDesign& design, const SScriptDesignNames& names, bool humanOwner);

// Fills the pattern of a count limit: the chassis and each named part or second part looked up,
// -1 for names not given; no mount or family checks. 1, or 0 when a given name is not found.
int ParseDesignPattern(CUnitDesign& pattern, const char* chassis, const char* const parts[4][2]);
