// Sealing the user's stored secrets: a sealed text opens only with the user's own key, and
// nothing that was changed, cut or sealed under another key opens.

#include <gtest/gtest.h>

#include "platform/system/data_protection.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

namespace {

class DataProtectionTest : public ::testing::Test {
protected:
    // The test puts no key at this path, so the first seal has to make it. The path is a
    // process-wide setting, which is why TearDown sets it again after each test.
    void SetUp() override { SetUserDataKeyPath(dir.File("config/torvane/protection.key")); }
    void TearDown() override { SetUserDataKeyPath(""); }
    testsupport::TempDir dir;
};

TEST_F(DataProtectionTest, SealedTextsOpenWithTheSameKey)
{
    // The length 9 is given because the string would otherwise end at the embedded zero; the seal
    // must carry all nine bytes.
    for (const std::string& plain : {std::string(), std::string("pw"), std::string("with\0zero", 9), std::string(300, 'x')}) {
        std::string sealed;
        ASSERT_TRUE(ProtectUserData(plain, &sealed));
        EXPECT_TRUE(LooksProtected(sealed));
        EXPECT_EQ(sealed.find_first_not_of("tvp1:0123456789abcdef"), std::string::npos) << "printable";
        // An empty text is found at position 0 of any string, so this check can only be made for
        // the others.
        if (!plain.empty()) {
            EXPECT_EQ(sealed.find(plain), std::string::npos);
        }
        std::string opened;
        ASSERT_TRUE(UnprotectUserData(sealed, &opened));
        EXPECT_EQ(opened, plain);
    }
    std::string a, b;
    ASSERT_TRUE(ProtectUserData("same", &a));
    ASSERT_TRUE(ProtectUserData("same", &b));
    EXPECT_NE(a, b) << "every seal has its own nonce";

    struct stat st {};
    ASSERT_EQ(::stat(dir.File("config/torvane/protection.key").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(DataProtectionTest, ChangedForeignAndPlainTextsDoNotOpen)
{
    std::string sealed;
    ASSERT_TRUE(ProtectUserData("secret", &sealed));
    std::string out = "stale";
    std::string flipped = sealed;
    // An 'a' becomes 'b' and anything else becomes 'a', so the text differs whatever character
    // stood in the middle.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'a' ? 'b' : 'a';
    // Cutting two characters drops a whole hex-coded byte, cutting one leaves half a byte behind.
    for (const std::string& bad : {std::string("secret"), std::string("tvp1:"), std::string("tvp1:zz"),
                                   sealed.substr(0, sealed.size() - 2), sealed.substr(0, sealed.size() - 1), flipped}) {
        EXPECT_FALSE(UnprotectUserData(bad, &out)) << bad;
        // The first round starts with "stale" in out, so a refused text must also clear what the
        // caller passed.
        EXPECT_TRUE(out.empty());
    }
    SetUserDataKeyPath(dir.File("other/protection.key"));
    EXPECT_FALSE(UnprotectUserData(sealed, &out)) << "another user's key";
}

TEST_F(DataProtectionTest, AKeyOthersCanReadIsNotUsed)
{
    std::string sealed;
    ASSERT_TRUE(ProtectUserData("secret", &sealed));
    ASSERT_EQ(::chmod(dir.File("config/torvane/protection.key").c_str(), 0644), 0);
    std::string out;
    EXPECT_FALSE(UnprotectUserData(sealed, &out));
    EXPECT_FALSE(ProtectUserData("secret", &out)) << "the exposed key is not replaced either";
}

} // namespace
