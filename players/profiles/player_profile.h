#pragma once
// The record of one player profile and its file, "UserInfo.dat".
//
// File layout (little-endian): the magic 'U' 'I' 0 and the version (5 written; 4 is read too);
// the name as a wide string (version 4: one byte per character); the account name and the
// account password (narrow strings; the password only in the sealed form of
// platform/system/data_protection.h); the design lists and the seen videos (keyed tables); the
// game and editor interface schemes (narrow strings); the campaign schemes, the enabled and the
// disabled campaigns (string lists); the options record (2008 bytes); then the reserved fields:
// 16 bytes, a narrow string, two int32 and two string lists. A file that ends inside the reserved
// fields still reads; one that ends earlier does not.
//
// The version also selects how every wide text of the file is read (design names included): the
// reader sets the loading file version to 20.0 (version 4) or 20.1 for the read and puts the
// previous value back afterwards.

#include "core/containers/string_array.h"
#include "core/text/ref_string.h"
#include "players/profiles/profile_table.h"
#include "players/tech/player_tech.h"

#include <array>
#include <cstdint>

class CStream;

constexpr int kOptionsRecordSize = 2008;
using SOptionsRecord = std::array<uint8_t, kOptionsRecordSize>;
// The options word that the profile marks before applying its record, and the bits it sets.
constexpr int kOptionsMarkOffset = 36;
constexpr uint32_t kOptionsMarkBits = 0xC0;

constexpr int kProfileVersionOld = 4;
constexpr int kProfileVersion = 5;

struct SPlayerProfile {
    CRefWString name;
    CRefString folder; // "Players\<folder>\" of the loaded profile
    CRefString accountName;
    CRefString accountPassword; // in the clear in memory only
    CProfileTable<CUnitDesignList> designLists; // race -> saved designs
    CProfileTable<CStringArray> seenVideos;     // campaign index -> videos played
    CRefString gameInterfaceScheme;
    CRefString editorInterfaceScheme;
    CStringArray campaignInterfaceSchemes;
    CStringArray enabledCampaigns;
    CStringArray disabledCampaigns;
    uint8_t reservedBlock[16] = {};
    CRefString reservedText;
    int32_t reservedValue1 = -1;
    int32_t reservedValue2 = -1;
    CStringArray reservedList1;
    CStringArray reservedList2;

    SPlayerProfile() = default;
    SPlayerProfile(SPlayerProfile&&) noexcept = default;
    SPlayerProfile& operator=(SPlayerProfile&&) noexcept = default;
};

// Reads the magic: 4 or 5 for a profile file, 0 for anything else.
int ReadProfileVersion(CStream& stream);
// The magic and the stored name; false when the file is not a profile or the name is cut off.
bool ReadStoredProfileName(CStream& stream, CRefWString* name);

// Reads a whole profile into *out (which should be a fresh record) and the options record into
// *options: 1 when everything up to and including the options was read, 0 otherwise (the
// record is then partly filled and must not be used).
int ReadProfileFile(CStream& stream, SPlayerProfile* out, SOptionsRecord* options);
// Writes the record as a version 5 file: 1 when the stream stayed good.
int WriteProfileFile(CStream& stream, SPlayerProfile& profile, const SOptionsRecord& options);
