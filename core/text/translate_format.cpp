/*
 * Fetches a translated text through TranslateKey and fills in its arguments, either with the
 * placeholder scanner ReplacePlaceholders or with the typed formatter FormatList. The result of
 * TranslateKey is ignored, so whatever text it delivers for an unknown key is filled in the same
 * way. TranslateWithText looks at the text itself to choose between the two styles.
 */
#include "core/text/translate_format.h"

#include "core/text/ref_string.h"
#include "core/text/translate_callback.h"

void ReplacePlaceholders(CRefWString& out, const char16_t* text, const char16_t* const* args, int32_t count)
{
    // The argument list ends at the first null.
    for (int32_t i = 0; i < count; ++i)
        if (args[i] == nullptr) {
            count = i;
            break;
        }
    int64_t capacity = TextLength(text) + 1;
    for (int32_t i = 0; i < count; ++i)
        capacity += TextLength(args[i]);
    CRefWString result;
    // Strings grow by exactly what is needed, so without this reserve nearly every appended
    // character would replace the block. The sum counts each argument once; a text that repeats a
    // placeholder grows on demand.
    result.Reserve(capacity > INT32_MAX / 4 ? INT32_MAX / 4 : static_cast<int32_t>(capacity));

    static const char16_t kNull[] = u"<null>";
    int state = 0;
    int64_t n = 0;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        char16_t ch = *p;
        bool digit = ch >= '0' && ch <= '9';
        switch (state) {
        case 0:
            if (ch == '<')
                state = 1;
            else
                result += ch;
            break;
        case 1:
            if (ch == '%') {
                n = 0;
                state = 2;
            } else {
                // The character after the "<" is taken as plain text even when it is another "<",
                // so "<<%0>" comes out unchanged.
                result += u'<';
                result += ch;
                state = 0;
            }
            break;
        case 2:
            if (digit) {
                n = ch - '0';
                state = 3;
            } else {
                result += u"<%";
                result += ch;
                state = 0;
            }
            break;
        default:
            if (digit) {
                n = n * 10 + (ch - '0');
                // The clamp keeps n from overflowing on long digit runs. As count is an int32_t, a
                // clamped n is past the last argument and gives "<null>".
                if (n > INT32_MAX)
                    n = INT32_MAX;
            } else {
                if (ch == '>')
                    result += n < count ? args[n] : kNull;
                else {
                    result += u'<';
                    result += ch;
                }
                state = 0;
            }
            break;
        }
    }
    // Moved in last, so text and the arguments may point into out.
    out = std::move(result);
}

void TranslateFormat(CRefWString& out, const char* key, const char16_t* const* args, int32_t count)
{
    CRefWString text;
    TranslateKey(text, key);
    ReplacePlaceholders(out, text.GetText(), args, count);
}

void TranslateFormat(CRefWString& out, const char* key, std::initializer_list<const char16_t*> args)
{
    TranslateFormat(out, key, args.begin(), static_cast<int32_t>(args.size()));
}

void FormatTranslatedText(CRefWString& out, const char* key, std::initializer_list<SFormatArg> args)
{
    CRefWString text;
    TranslateKey(text, key);
    FormatList(out, text.GetText(), args);
}

int HasOneTextConversion(const char16_t* text)
{
    int conversions = 0;
    bool textConversion = false;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (*p != u'%')
            continue;
        if (p[1] == u'%') {
            ++p;
            continue;
        }
        ++conversions;
        // Describes the last conversion only, which is enough because the result requires exactly
        // one. "%5s" fails, and so does a lone "%" at the end, where p[1] is the terminator.
        textConversion = p[1] == u's';
    }
    return conversions == 1 && textConversion ? 1 : 0;
}

void TranslateWithText(CRefWString& out, const char* key, const char16_t* argument)
{
    CRefWString text;
    TranslateKey(text, key);
    // A null argument shows as empty text on the formatter path but as "<null>" on the placeholder
    // path, where it ends the argument list at once.
    if (HasOneTextConversion(text.GetText()))
        FormatList(out, text.GetText(), {SFormatArg(argument != nullptr ? argument : u"")});
    else
        ReplacePlaceholders(out, text.GetText(), &argument, 1);
}
