#include "core/text/translate_callback.h"

#include "core/text/ref_string.h"

namespace {
constinit TranslateCallback g_translate = &TranslateKeyAsText;
}

int TranslateKeyAsText(CRefWString& out, const char* key)
{
    out = ToWideString(key);
    return 1;
}

TranslateCallback SetTranslateCallback(TranslateCallback cb)
{
    TranslateCallback old = g_translate;
    g_translate = cb != nullptr ? cb : &TranslateKeyAsText;
    return old;
}

int TranslateKey(CRefWString& out, const char* key) { return g_translate(out, key); }
