#pragma once
// Generated names of unit designs: a design without a name of its own is shown as the
// translated name of its chassis followed by the short names of its parts (the part of each of
// the four mount places in place order, then the object mounted on each part), one blank
// between pieces.
//
// Keys: "translate" + the chassis record's name, "translateShort" + a part record's name. A part
// version without a short text of its own is shown with the short text of the base version
// (record 0 of the same type). A reference whose record index lies outside its type, or a text
// the translation cannot give, leaves its piece out together with its blank; a design without a
// chassis gets the empty name.

#include "core/text/ref_string.h"

class CUnitDesign;
class CUnitDesignEntry;

// The name of a design; out is returned.
CRefWString& GetTypeName(CRefWString& out, const CUnitDesign& design);
// The same name for the designer's form of a design.
CRefWString& GetTypeShortName(CRefWString& out, const CUnitDesignEntry& entry);
