#pragma once
// The program-wide translation callback: turns an 8-bit key ("translate...") into UTF-16 text.
// Until the language files are loaded it is TranslateKeyAsText; the translation table installs
// its lookup with SetTranslateCallback.

class CRefWString;

// (out, key) -> 1 when the key was found.
using TranslateCallback = int (*)(CRefWString& out, const char* key);

// out = the key converted to UTF-16 with the code page; returns 1.
int TranslateKeyAsText(CRefWString& out, const char* key);
// Installs cb (null restores TranslateKeyAsText); returns the callback it replaced.
TranslateCallback SetTranslateCallback(TranslateCallback cb);
// Calls the current callback.
int TranslateKey(CRefWString& out, const char* key);
