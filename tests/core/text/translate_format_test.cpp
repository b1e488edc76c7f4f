/*
 * Tests the ways of putting arguments into translated text: numbered placeholders such as <%0>,
 * typed printf-style arguments, and a single text that can go to either form. The fixture binds a
 * translator over FakeTranslate, so the keys get known texts. ReplacePlaceholders is called
 * directly on its own texts and needs no translator.
 */
#include "core/text/translate_format.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/ref_string.h"
#include "core/text/translate_callback.h"

namespace {

// A fixed translation table standing in for the language files.
int FakeTranslate(CRefWString& out, const char* key)
{
    // Keys are compared with their exact case; one that matches neither name here is handed to
    // TranslateKeyAsText, whose result is returned.
    const std::string k = key;
    if (k == "translatePlayerUnits")
        out = u"Player <%0> has <%1> units";
    else if (k == "translateCount")
        out = u"%d of %s";
    else
        return TranslateKeyAsText(out, key);
    return 1;
}

class TranslateFormatTest : public ::testing::Test {
protected:
    // Bind hands back the translator bound before, and TearDown puts it back, so the context does
    // not keep the address of m_translator after the fixture is gone.
    void SetUp() override { m_old = ProgramContext().Bind<ITranslator>(&m_translator); }
    void TearDown() override { ProgramContext().Bind<ITranslator>(m_old); }
    CTranslateFunction m_translator{&FakeTranslate};
    ITranslator* m_old = nullptr;
};

} // namespace

TEST_F(TranslateFormatTest, FillsPlaceholders)
{
    CRefWString out;
    TranslateFormat(out, "translatePlayerUnits", {u"Anna", u"12"});
    EXPECT_TRUE(out == u"Player Anna has 12 units");
    TranslateFormat(out, "translatePlayerUnits", {u"Anna"});
    EXPECT_TRUE(out == u"Player Anna has <null> units");
    // A null entry ends the list.
    TranslateFormat(out, "translatePlayerUnits", {u"Anna", nullptr, u"x"});
    EXPECT_TRUE(out == u"Player Anna has <null> units");
    // Without a table the key itself is the text.
    TranslateFormat(out, "translateMissing", {u"a"});
    EXPECT_TRUE(out == u"translateMissing");
}

TEST(ReplacePlaceholders, StateMachineCases)
{
    // Twelve entries make <%11> valid, a number of two digits, while <%99> lies past the end.
    const char16_t* args[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L"};
    struct Case {
        const char16_t* text;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"<%0><%1>", u"AB"},
        {u"<%11>", u"L"},
        {u"a<b", u"a<b"},   // "<" not followed by "%"
        {u"<%x>", u"<%x>"}, // "<%" followed by a non-digit
        {u"<%12x", u"<x"},  // digits not closed by ">": percent and digits dropped
        {u"<%99>", u"<null>"},
        {u"tail<%", u"tail"}, // cut off by the end
        {u"tail<%3", u"tail"},
        {u"<<%0>", u"<<%0>"}, // the second "<" is copied as text, not a new start
        {u"", u""},
    };
    for (const Case& c : cases) {
        CRefWString out;
        ReplacePlaceholders(out, c.text, args, 12);
        EXPECT_TRUE(out == c.want) << ToNarrowString(c.text).GetText() << " -> "
                                   << ToNarrowString(out.GetText()).GetText();
    }
}

TEST_F(TranslateFormatTest, FormatTranslatedTextUsesTypedArguments)
{
    CRefWString out;
    FormatTranslatedText(out, "translateCount", {3, u"ten"});
    EXPECT_TRUE(out == u"3 of ten");
    // The list has no second argument for %s, which is then shown as (null).
    FormatTranslatedText(out, "translateCount", {3});
    EXPECT_TRUE(out == u"3 of (null)");
}

TEST_F(TranslateFormatTest, TextArgumentGoesToAPlaceholderOrALoneTextConversion)
{
    // The answer is 1 for exactly one plain %s. %% is not a conversion, so "%%s" gives 0; a width
    // or length letter in the conversion, or a second conversion beside it, also gives 0.
    struct SCase {
        const char16_t* text;
        int oneTextConversion;
    };
    const SCase cases[] = {
        {u"to %s.", 1},       {u"100%% to %s", 1}, {u"%s%%", 1},    {u"%%s", 0},   {u"%s and %s", 0},
        {u"%d", 0},           {u"%s %n", 0},       {u"%ls", 0},     {u"%5s", 0},   {u"<%0>", 0},
        {u"trailing %", 0},   {u"", 0},            {u"plain", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(HasOneTextConversion(c.text), c.oneTextConversion) << std::u16string(c.text).size();
    EXPECT_EQ(HasOneTextConversion(nullptr), 0);

    CRefWString out;
    // The placeholder <%0> takes the text; <%1> has no argument and becomes <null>.
    TranslateWithText(out, "translatePlayerUnits", u"Anna");
    EXPECT_TRUE(out == u"Player Anna has <null> units");
    TranslateWithText(out, "translateCount", u"Anna");
    EXPECT_TRUE(out == u"%d of %s") << "two conversions: the text is never a format";
    TranslateWithText(out, "translateMissing", nullptr);
    EXPECT_TRUE(out == u"translateMissing");
}
