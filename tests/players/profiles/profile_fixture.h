#pragma once
// Player profiles over a file system of their own whose output folder is a fresh temporary
// folder, with a host that records what the profiles ask of the interface and the options, and
// a byte builder for "UserInfo.dat" files written independently of the program's writer.

#include <gtest/gtest.h>

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "platform/system/data_protection.h"
#include "players/profiles/profiles.h"
#include "support/temp_dir.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace profiletest {

// The options record, the interface mode and layout, and a campaign table.
class FakeProfileHost : public IProfileHost {
public:
    void BuildOptionsRecord(SOptionsRecord* record) override
    {
        ++builds;
        *record = options;
    }
    void ApplyOptionsRecord(const SOptionsRecord& record) override
    {
        ++applies;
        options = record;
    }
    void ResetOptions(CProfiles& profiles) override
    {
        options.fill(0);
        options[0] = 0xD5; // the defaults differ from an empty record
        profiles.SetProfileRecordForType("Classic", 0);
        profiles.SetProfileRecordForType("Builder", -1);
    }
    int InterfaceMode() override { return mode; }
    int LayoutInterface(const char* scheme) override
    {
        layouts.push_back(scheme);
        return 7;
    }
    int CampaignIndex() override { return campaign; }
    int CampaignCount() override { return int(campaigns.size()); }
    bool GetCampaign(int index, SProfileCampaign* out) override
    {
        if (index < 0 || index >= int(campaigns.size()) || campaigns[size_t(index)].name.IsEmpty())
            return false;
        *out = campaigns[size_t(index)];
        return true;
    }

    SOptionsRecord options{};
    int builds = 0;
    int applies = 0;
    int mode = 0;
    int campaign = 0;
    std::vector<std::string> layouts;
    // Entry 0 stands for skirmish and has no record.
    std::vector<SProfileCampaign> campaigns;
};

// Little-endian pieces of a profile file.
class ProfileBytes {
public:
    ProfileBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xFF);
        return *this;
    }
    ProfileBytes& Magic(int version)
    {
        bytes += std::string("UI\0", 3);
        bytes += char(version);
        return *this;
    }
    // Version 5: UTF-16 code units; version 4: one byte per character.
    ProfileBytes& Wide(const std::u16string& text, int version)
    {
        U32(uint32_t(text.size()));
        for (char16_t c : text) {
            bytes += char(c & 0xFF);
            if (version != 4)
                bytes += char(c >> 8);
        }
        return *this;
    }
    ProfileBytes& Narrow(const std::string& text)
    {
        U32(uint32_t(text.size()));
        bytes += text;
        return *this;
    }
    ProfileBytes& List(const std::vector<std::string>& items, uint32_t growStep = 0)
    {
        U32(uint32_t(items.size())).U32(growStep);
        for (const std::string& item : items)
            Narrow(item);
        return *this;
    }
    ProfileBytes& Options(uint8_t fill)
    {
        bytes += std::string(kOptionsRecordSize, char(fill));
        return *this;
    }
    // A whole file: fields 1 to 18 with the given name, a seen video in campaign 2, one design of
    // race 3 named "Scout", the options filled with optionsFill.
    static std::string File(int version, const std::u16string& name, uint8_t optionsFill = 0x11)
    {
        ProfileBytes b;
        b.Magic(version).Wide(name, version).Narrow("account").Narrow("");
        // Designs: one race, one design in the design's own saved form is long; the table is
        // left empty here and filled by the round-trip tests through the writer.
        b.U32(0);
        b.U32(1).U32(2).List({"intro"});
        b.Narrow("Game").Narrow("Editor");
        b.List({"", "Desert"}).List({"First"}).List({"Second"});
        b.Options(optionsFill);
        b.bytes += std::string(16, '\x5A');
        b.Narrow("kept").U32(7).U32(uint32_t(-9)).List({"r1"}).List({});
        return b.bytes;
    }
    std::string bytes;
};

// The reserved fields of ProfileBytes::File: the block (16), "kept" (4 + 4), two values (8), a
// list of "r1" (8 + 4 + 2) and an empty list (8).
constexpr size_t kReservedBytes = 16 + 8 + 8 + 14 + 8;
// Where the options record of ProfileBytes::File ends.
inline size_t OptionsEnd(const std::string& file) { return file.size() - kReservedBytes; }

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.SetOutputPath(dir.Path().string().c_str());
        SetUserDataKeyPath(dir.File("keys/protection.key"));
    }
    void TearDown() override { SetUserDataKeyPath(""); }

    // The disk path of a name of the output folder.
    std::string Real(const std::string& name) const
    {
        std::string path = name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return dir.File(path);
    }
    // Puts a file on the disk under a name of the output folder and registers it.
    void Put(const std::string& name, const std::string& bytes)
    {
        testsupport::WriteTextFile(Real(name), bytes);
        files.RegisterPath(files.GetOutputPath().GetText(), name.c_str());
    }
    std::string Get(const std::string& name) const { return testsupport::ReadTextFile(Real(name)); }
    bool Known(const std::string& name) const { return files.FindFile(name.c_str(), nullptr) != nullptr; }

    static CRefWString W(const std::u16string& text) { return CRefWString(std::u16string_view(text)); }
    static std::u16string Text(const CRefWString& text) { return std::u16string(text.View()); }

    testsupport::TempDir dir;
    CFileSystem files;
    FakeProfileHost host;
    CProfiles profiles{&files, &host};
};

} // namespace profiletest
