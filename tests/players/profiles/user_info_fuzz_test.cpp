// Damaged "UserInfo.dat" files of both versions: the reader either reads a profile that writes
// and reads again as a profile, or refuses; it never reads past its input nor leaks (the
// sanitizers), and it leaves the wide-text mode of other readers as it was.

#include "tests/players/profiles/profile_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "core/text/string_stream.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"

namespace profiletest {
namespace {

std::string Written(const std::function<void(CStream&)>& write)
{
    testsupport::SStreamBlock block;
    {
        CMemoryStream out(&block.data, &block.length, kStreamWrite);
        write(out);
        out.Close();
    }
    return std::string(static_cast<const char*>(block.data), size_t(block.length));
}

// A design list table with one design of every part filled, in its saved form; its design has
// no name, so the same bytes stand in files of both versions.
std::string DesignTable()
{
    CProfileTable<CUnitDesignList> table;
    CUnitDesign design;
    design.shieldIndex = 1;
    design.identifier[0] = 0x42;
    design.extraPairs.Add(SDesignPair{12, 3});
    table.FindOrInsert(3).Append(design);
    table.FindOrInsert(3 + 16).Append(design);
    return Written([&](CStream& s) { table.Save(s); });
}

std::string VersionFourFile()
{
    ProfileBytes b;
    b.Magic(4).Wide(u"Old\u00e9", 4).Narrow("acct").Narrow("pw");
    b.bytes += DesignTable();
    b.U32(2).U32(1).List({"a", "b"}).U32(255).List({"net"});
    b.Narrow("G").Narrow("E").List({"", "S"}).List({"On"}).List({"Off"}).Options(3);
    b.bytes += std::string(16, '\x01');
    b.Narrow("t").U32(1).U32(2).List({"x"}, 4).List({});
    return b.bytes;
}

std::string VersionFiveFile()
{
    SPlayerProfile p;
    p.name = CRefWString(u"New \u4e2d");
    p.accountName = "acct";
    p.accountPassword = "secret";
    CUnitDesign design;
    design.name = CRefWString(u"Named");
    design.extraPairs.Add(SDesignPair{9, 1});
    p.designLists.FindOrInsert(1).Append(design);
    p.seenVideos.FindOrInsert(0).Add(CRefString("intro"));
    p.enabledCampaigns.Add(CRefString("Moon"));
    p.reservedList2.Add(CRefString("kept"));
    SOptionsRecord options{};
    options[36] = 0xC0;
    return Written([&](CStream& s) { WriteProfileFile(s, p, options); });
}

class UserInfoFuzzTest : public ProfilesTest {};

TEST_F(UserInfoFuzzTest, DamagedFilesReadWholeOrAreRefused)
{
    const double mode = GetLoadingFileVersion();
    const std::string seeds[] = {VersionFourFile(), VersionFiveFile(), ProfileBytes::File(5, u"Plain")};
    std::vector<testsupport::Bytes> bytes;
    for (const std::string& seed : seeds) {
        // Every seed reads as it was made.
        testsupport::COwnedStream in(seed);
        SPlayerProfile p;
        SOptionsRecord options{};
        ASSERT_EQ(ReadProfileFile(in, &p, &options), 1);
        bytes.emplace_back(seed.begin(), seed.end());
    }

    int good = 0;
    testsupport::FuzzReader(bytes, 3000, [&](const uint8_t* data, size_t size) {
        const std::string input(reinterpret_cast<const char*>(data), size);
        testsupport::COwnedStream name(input);
        CRefWString stored;
        ReadStoredProfileName(name, &stored);

        testsupport::COwnedStream in(input);
        SPlayerProfile p;
        SOptionsRecord options{};
        if (ReadProfileFile(in, &p, &options) == 0)
            return;
        ++good;
        const std::string again = Written([&](CStream& s) { ASSERT_EQ(WriteProfileFile(s, p, options), 1); });
        testsupport::COwnedStream reread(again);
        SPlayerProfile q;
        ASSERT_EQ(ReadProfileFile(reread, &q, &options), 1);
        ASSERT_EQ(q.name, p.name);
        ASSERT_EQ(q.designLists.GetCount(), p.designLists.GetCount());
        ASSERT_EQ(GetLoadingFileVersion(), mode);
    });
    EXPECT_GT(good, 0);
    EXPECT_EQ(GetLoadingFileVersion(), mode);
}

TEST_F(UserInfoFuzzTest, VersionFourDesignNamesAreBytes)
{
    // The same design table with a three-letter name stored as three bytes.
    CProfileTable<CUnitDesignList> table;
    CUnitDesign design;
    design.name = CRefWString(u"Ab");
    table.FindOrInsert(1).Append(design);
    std::string wide = Written([&](CStream& s) { table.Save(s); });
    const std::string utf16Name("\x02\0\0\0A\0b\0", 8);
    const size_t at = wide.find(utf16Name);
    ASSERT_NE(at, std::string::npos);
    wide.replace(at, utf16Name.size(), std::string("\x02\0\0\0Ab", 6));

    ProfileBytes b;
    b.Magic(4).Wide(u"Bob", 4).Narrow("").Narrow("");
    b.bytes += wide;
    b.U32(0).Narrow("").Narrow("").List({}).List({}).List({}).Options(0);
    testsupport::COwnedStream in(b.bytes);
    SPlayerProfile p;
    SOptionsRecord options{};
    ASSERT_EQ(ReadProfileFile(in, &p, &options), 1);
    EXPECT_EQ(Text(p.name), u"Bob");
    ASSERT_NE(p.designLists.Find(1), nullptr);
    ASSERT_EQ(p.designLists.Find(1)->GetCount(), 1);
    EXPECT_EQ(Text((*p.designLists.Find(1))[0].name), u"Ab");
}

} // namespace
} // namespace profiletest
