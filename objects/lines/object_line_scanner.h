#pragma once
// Reads the fields of one object line the way the line formats describe them: "%d" a signed
// decimal number, "%s" a word (a run of non-blank characters), a blank any run of blanks (none
// included), any other character itself. Reading stops at the first directive the line does not
// satisfy; the count of fields read tells the caller which form matched.
//
// Numbers take at most 11 characters (sign and 10 digits) and must fit 32 bits; a longer or larger
// number is not read. Words hold at most 255 characters; a longer word makes the whole line
// invalid instead of being cut or overflowing a buffer.

#include <string>

constexpr int kMaxLineWord = 255;
constexpr int kMaxLineNumbers = 13;
constexpr int kMaxLineWords = 5; // the template name and four part words

struct SObjectLineFields {
    int numbers[kMaxLineNumbers] = {};
    std::string words[kMaxLineWords];
};

// The number of fields read (numbers and words, in the order of the format), or -1 when a word
// is longer than kMaxLineWord. Fields beyond the capacities of SObjectLineFields are not read.
int ScanObjectLine(const char* line, const char* format, SObjectLineFields* fields);
