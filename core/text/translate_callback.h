#pragma once
// The program's translator: turns an 8-bit key ("translate...") into UTF-16 text. It is a service
// of the program's context; until the language files are loaded it is the interface's own body,
// which gives the key as text, and then the translation table's lookup (LoadLanguageFiles binds it).

#include "core/app/program_context.h"

class CRefWString;

// (out, key) -> 1 when the key was found.
using TranslateCallback = int (*)(CRefWString& out, const char* key);

// out = the key converted to UTF-16 with the code page; returns 1.
int TranslateKeyAsText(CRefWString& out, const char* key);

class ITranslator {
public:
    virtual ~ITranslator() = default;
    // out = the text of key; 1 when the key was found. This body: TranslateKeyAsText.
    virtual int Translate(CRefWString& out, const char* key) { return TranslateKeyAsText(out, key); }
};

// A translator that calls a plain function.
class CTranslateFunction final : public ITranslator {
public:
    explicit CTranslateFunction(TranslateCallback function) : m_function(function) {}
    int Translate(CRefWString& out, const char* key) override { return m_function(out, key); }

private:
    TranslateCallback m_function;
};

// Asks the translator bound in the program's context, else TranslateKeyAsText.
int TranslateKey(CRefWString& out, const char* key);
