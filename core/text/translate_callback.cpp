#include "core/text/translate_callback.h"

#include "core/text/ref_string.h"

namespace {
// The key as text, until the language files bind the translation table's lookup.
ITranslator g_keyAsText;
const TServiceSlot<ITranslator> g_translatorSlot{"ITranslator", &g_keyAsText};
} // namespace

int TranslateKeyAsText(CRefWString& out, const char* key)
{
    out = ToWideString(key);
    return 1;
}

int TranslateKey(CRefWString& out, const char* key) { return g_translatorSlot.Get().Translate(out, key); }
