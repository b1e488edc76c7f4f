/*
 * Checks reference-counted strings, narrow and wide, and the case-insensitive hashes and
 * comparisons for names. Copies share one block until one of them is changed; the changed string
 * then gets its own block and the others keep their text. Many operations write into an output
 * string that may also be their source. Raw writing goes through GetBuffer and has to end with
 * ReleaseBuffer, which sets the length again.
 */
#include "core/text/ref_string.h"

#include <gtest/gtest.h>

#include <string>

TEST(RefString, CopySharesAndWriteMakesPrivate)
{
    CRefString a("hello");
    CRefString b = a;
    EXPECT_TRUE(a.SharesBlockWith(b));
    EXPECT_EQ(a.GetRefCount(), 2);

    // Appending to a shared string moves b to a new block and gives up its hold on the old one, so
    // the count seen by a falls from 2 to 1.
    b += " world";
    EXPECT_STREQ(a.GetText(), "hello");
    EXPECT_STREQ(b.GetText(), "hello world");
    EXPECT_EQ(a.GetRefCount(), 1);
    // Growth is exact: the replaced block holds just what was needed.
    EXPECT_EQ(b.GetCapacity(), 11);

    CRefString c = a;
    c.SetAt(0, 'J');
    EXPECT_STREQ(a.GetText(), "hello");
    EXPECT_STREQ(c.GetText(), "Jello");

    // A private block with room is changed in place.
    CRefString d;
    d.Reserve(10);
    d += "abc";
    // Six characters fit in the reserved ten, so the second append must leave the text at the same
    // address.
    const char* before = d.GetText();
    d += "def";
    EXPECT_EQ(d.GetText(), before);
    EXPECT_STREQ(d.GetText(), "abcdef");
}

TEST(RefString, EmptyStringsShareOneBlockPerType)
{
    CRefString a, b;
    CRefWString w;
    EXPECT_TRUE(a.SharesBlockWith(b));
    EXPECT_EQ(a.GetRefCount(), 0); // the shared empty block is never counted
    EXPECT_STREQ(a.GetText(), "");
    EXPECT_EQ(w.GetText()[0], u'\0');

    CRefString c("x");
    // Emptying returns the string to the common empty block, and appending nothing keeps it there.
    c.Empty();
    EXPECT_TRUE(c.SharesBlockWith(a));
    c += "";
    EXPECT_TRUE(c.SharesBlockWith(a));
}

// In each step the source text lies in the block that the result replaces. The old text must
// therefore stay readable until the result is complete.
TEST(RefString, SelfReferencingOperationsStaySound)
{
    CRefString a("abc");
    a += a;
    EXPECT_STREQ(a.GetText(), "abcabc");
    a.Mid(a, 1, 3);
    EXPECT_STREQ(a.GetText(), "bca");
    // Joins "bca" with its own tail from index 1, "ca", giving "bcaca".
    CRefString::ConcatChars(a, a, a.GetText() + 1);
    EXPECT_STREQ(a.GetText(), "bcaca");
    a.Format("%s-%s", a.GetText(), a.GetText());
    EXPECT_STREQ(a.GetText(), "bcaca-bcaca");
    // Index 6 is just past "bcaca-", so the string is assigned from the middle of its own text.
    a = a.GetText() + 6;
    EXPECT_STREQ(a.GetText(), "bcaca");
}

TEST(RefString, BufferProtocol)
{
    CRefString a("abc");
    CRefString shared = a;
    // Asking for a writable buffer separates the string from its copy but keeps "abc". The write
    // at index 3 replaces the terminator, so the caller has to put a new one at index 4.
    char* p = a.GetBuffer(10);
    EXPECT_FALSE(a.SharesBlockWith(shared));
    EXPECT_GE(a.GetCapacity(), 10);
    p[3] = 'd';
    p[4] = 0;
    // Without an argument the length is measured up to the terminator, here 4.
    a.ReleaseBuffer();
    EXPECT_EQ(a.GetLength(), 4);
    EXPECT_STREQ(shared.GetText(), "abc");

    // Passing true discards the old text, so the length starts at 0.
    p = a.GetBuffer(2, true);
    EXPECT_EQ(a.GetLength(), 0);
    p[0] = 'z';
    // No terminator was written after 'z'; the length passed in ends the text instead.
    a.ReleaseBuffer(1);
    EXPECT_STREQ(a.GetText(), "z");

    CRefString b("keep");
    b.ReallocCopy(20);
    EXPECT_EQ(b.GetCapacity(), 20);
    EXPECT_STREQ(b.GetText(), "keep");

    // Reserving less than the text never cuts it, and a shared block is made private.
    CRefString c("shared text");
    const CRefString other = c;
    c.Reserve(3);
    EXPECT_STREQ(c.GetText(), "shared text");
    EXPECT_FALSE(c.SharesBlockWith(other));
    EXPECT_EQ(c.GetRefCount(), 1);
}

TEST(RefString, Substrings)
{
    const CRefString s("abcdef");
    struct Case {
        const char* op;
        // y is used by Mid alone, as its count.
        int32_t x, y;
        const char* want;
    };
    // Right takes a start position while RightN takes a count: on "abcdef", Right(4) and RightN(2)
    // both give "ef". Positions and counts out of range are clamped. Mid(-3, 2) starts at 0 and
    // still takes two characters, giving "ab".
    const Case cases[] = {
        {"Left", 2, 0, "ab"},   {"Left", -1, 0, ""},         {"Left", 99, 0, "abcdef"}, {"Mid", 1, 3, "bcd"},
        {"Mid", 4, 99, "ef"},   {"Mid", 6, 2, ""},           {"Mid", 10, 2, ""},        {"Mid", -3, 2, "ab"},
        {"Mid", 2, -1, ""},     {"Right", 4, 0, "ef"},       {"Right", 0, 0, "abcdef"}, {"Right", 9, 0, ""},
        {"RightN", 2, 0, "ef"}, {"RightN", 99, 0, "abcdef"}, {"RightN", -2, 0, ""},
    };
    for (const Case& c : cases) {
        // Starts with other text so that an empty result shows the output was really overwritten.
        CRefString out("junk");
        std::string op = c.op;
        if (op == "Left")
            s.Left(out, c.x);
        else if (op == "Mid")
            s.Mid(out, c.x, c.y);
        else if (op == "Right")
            s.Right(out, c.x);
        else
            s.RightN(out, c.x);
        EXPECT_STREQ(out.GetText(), c.want) << c.op << "(" << c.x << ", " << c.y << ")";
    }
}

TEST(RefString, FindAndReverseFind)
{
    const CRefString s("a.b.a");
    struct Case {
        char ch;
        int32_t after;
        int32_t find, reverse;
    };
    // The position is an exclusive lower bound for both directions. For '.' after 1 the dot at 1
    // does not count, so both searches give 3. Passing -1 covers the whole string, and no match
    // gives -1.
    const Case cases[] = {
        {'a', 0, 4, 4}, // strictly after 0: position 0 is skipped
        {'a', -1, 0, 4}, {'.', 1, 3, 3}, {'a', 4, -1, -1}, {'z', -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.Find(c.ch, c.after), c.find) << c.ch << " after " << c.after;
        EXPECT_EQ(s.ReverseFind(c.ch, c.after), c.reverse) << c.ch << " after " << c.after;
    }
    EXPECT_EQ(CRefWString(u"xyx").Find(u'x', 0), 2);
}

TEST(RefString, SplitOffAndTrim)
{
    CRefString s("key=value;x");
    CRefString head;
    // The text before the first character found in the set moves to head; the separator itself
    // stays at the front of s.
    s.SplitOff(head, "=;");
    EXPECT_STREQ(head.GetText(), "key");
    EXPECT_STREQ(s.GetText(), "=value;x");
    // With no separator found, head takes everything and s ends up empty.
    s.SplitOff(head, "#");
    EXPECT_STREQ(head.GetText(), "=value;x");
    EXPECT_STREQ(s.GetText(), "");

    struct Case {
        const char* in;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {" \t\r\n\v\fa b \n", "a b \n", " \t\r\n\v\fa b"},
        {"   ", "", ""},
        {"x", "x", "x"},
    };
    for (const Case& c : cases) {
        CRefString l(c.in), r(c.in);
        // Shares the block of l, so trimming must not alter the characters in place.
        CRefString shared = l;
        l.TrimLeft();
        r.TrimRight();
        EXPECT_STREQ(l.GetText(), c.left);
        EXPECT_STREQ(r.GetText(), c.right);
        EXPECT_STREQ(shared.GetText(), c.in);
    }
    CRefWString w(u"  wide  ");
    w.TrimLeft();
    w.TrimRight();
    EXPECT_TRUE(w == u"wide");
}

TEST(RefString, Concatenation)
{
    CRefString out;
    CRefString::Concat(out, CRefString("ab"), CRefString("cd"));
    EXPECT_STREQ(out.GetText(), "abcd");
    // The output is also the left operand, so its old text must be read before it is replaced.
    CRefString::ConcatChars(out, out, "!");
    EXPECT_STREQ(out.GetText(), "abcd!");
    CRefWString w;
    CRefWString::ConcatPrefix(w, u"pre-", CRefWString(u"fix"));
    EXPECT_TRUE(w == u"pre-fix");
    CRefWString::Concat(w, w, CRefWString(u"!"));
    EXPECT_TRUE(w == u"pre-fix!");
}

TEST(RefString, CodePageConversion)
{
    // 0x80 is the euro sign, 0xE9 e-acute; the round trip keeps every byte.
    CRefString narrow("\x80\xE9z\x81");
    CRefWString wide;
    narrow.ToWide(wide);
    // 0x81 maps to U+0081 rather than to a replacement character, which is what lets it survive
    // the way back.
    EXPECT_TRUE(wide == u"\u20AC\u00E9z\u0081");
    CRefString back;
    wide.ToNarrow(back);
    EXPECT_TRUE(back == narrow);

    // Characters the code page lacks become "-", one byte per UTF-16 unit.
    CRefWString(u"a\u4E2D\U0001F600b").ToNarrow(back);
    // The emoji is a surrogate pair and gives two dashes; with the one for U+4E2D that makes
    // three.
    EXPECT_STREQ(back.GetText(), "a---b");

    char16_t wbuf[4];
    // The size includes the terminator: four units hold three characters, and the count returned
    // leaves the terminator out.
    EXPECT_EQ(CodePageToWide(wbuf, "abcdef", 4), 3);
    EXPECT_EQ(wbuf[3], 0);
    char nbuf[8];
    EXPECT_EQ(WideToCodePage(nbuf, u"\u0153\u2122", 8), 2);
    EXPECT_STREQ(nbuf, "\x9C\x99");
    EXPECT_EQ(WideToCodePage(nbuf, u"x", 0), 0);
}

TEST(NameHash, FoldsCaseAsSpecified)
{
    const uint32_t h = HashNameNoCase("textures");
    for (const char* s : {"Textures", "TEXTURES", "tExTuReS"})
        EXPECT_EQ(HashNameNoCase(s), h) << s;
    // Each step multiplies the hash by 33 and adds the folded character, starting from 0: 97 * 33
    // + 98 = 3299.
    EXPECT_EQ(HashNameNoCase("ab"), 97u * 33 + 98);
    EXPECT_EQ(HashNameNoCase(""), 0u);
    // Only A-Z fold in 8-bit names.
    EXPECT_NE(HashNameNoCase("\xC9"), HashNameNoCase("\xE9"));
    // The wide hash folds accented and Cyrillic letters too, unlike the 8-bit one.
    EXPECT_EQ(HashNameNoCaseWide(u"\u00C9T\u0416"), HashNameNoCaseWide(u"\u00E9t\u0436"));

    uint8_t key[16] = {};
    key[15] = 7;
    // The last byte is added last, so it counts once; the byte before it is multiplied by 33,
    // giving 33 + 7 = 40 below.
    EXPECT_EQ(HashKey16(key), 7u);
    key[14] = 1;
    EXPECT_EQ(HashKey16(key), 33u + 7);

    EXPECT_EQ(EqualsNoCase(CRefString("Meshes\\Tank"), "MESHES\\tank"), 1);
    // A matching prefix is not enough; the lengths must agree too.
    EXPECT_EQ(EqualsNoCase(CRefString("abc"), "abcd"), 0);
    EXPECT_EQ(EqualsNoCaseWide(CRefWString(u"\u00C4rger"), u"\u00E4RGER"), 1);
    // A null pointer compares as unequal here.
    EXPECT_EQ(EqualsNoCaseWide(CRefWString(u"a"), nullptr), 0);
    EXPECT_LT(CompareNoCase("Apple", "banana"), 0);
}
