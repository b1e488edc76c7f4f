#pragma once
// Translated texts with arguments.
//   TranslateFormat: the translation may hold placeholders "<%N>" (N decimal, counted from 0)
//   that take the N-th argument text; a placeholder past the last argument becomes "<null>".
//   A "<" not followed by "%", or "<%" not followed by a digit, is ordinary text; "<%N" followed
//   by anything but ">" keeps "<" and that character and drops the "%N"; a placeholder cut off
//   by the end of the text produces nothing.
//   FormatTranslatedText: the translation used as a "%" format (format.h) with a typed argument
//   list, so that no translation can read arguments that were not passed.
//   TranslateWithText: a translation written for one text argument, in either style: when it
//   holds exactly one "%" conversion and that is "%s" (a "%%" is no conversion), the typed
//   formatter puts the text there; otherwise the placeholders take it as argument 0 and every
//   "%" stays as written.

#include <cstdint>
#include <initializer_list>

#include "core/text/format.h"

class CRefWString;

// Replaces the placeholders of text (see above). Arguments end at count or at the first null.
void ReplacePlaceholders(CRefWString& out, const char16_t* text, const char16_t* const* args, int32_t count);

void TranslateFormat(CRefWString& out, const char* key, const char16_t* const* args, int32_t count);
void TranslateFormat(CRefWString& out, const char* key, std::initializer_list<const char16_t*> args);

void FormatTranslatedText(CRefWString& out, const char* key, std::initializer_list<SFormatArg> args);

// 1 when the text holds exactly one "%" conversion and that is "%s".
int HasOneTextConversion(const char16_t* text);
void TranslateWithText(CRefWString& out, const char* key, const char16_t* argument);
