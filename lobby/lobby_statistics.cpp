// The two statistics replies: a ladder (up to ten ranked players of one ladder) and the
// information about one user with his results per ladder and period. Time fields are OLE dates
// in UTC, shown as local date and time ("2000-01-01 13:00": the same form on every machine).
#include "core/app/system_services.h"
#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "lobby/lobby_client.h"
#include "lobby/reply_tokens.h"
#include "platform/system/ole_date.h"

#include <cstdio>

namespace {

// The limit is in UTF-16 units; a text that fits is returned unchanged.
CRefWString Cut(const CRefWString& text, int32_t units)
{
    if (text.GetLength() <= units)
        return text;
    CRefWString cut;
    text.Left(cut, units);
    return cut;
}

// The local date and time of a time field; empty when it is not a date.
CRefWString TimeText(const CRefWString& field)
{
    double date = 0.0;
    SSystemTime utc{};
    SSystemTime local{};
    // Each step feeds the next, so the first that fails ends the chain, and the caller keeps its
    // row with an empty time.
    if (!ReadTimeField(field.View(), &date) || !OleDateToSystemTime(date, &utc) || UtcToLocalTime(utc, local) == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u", unsigned(local.year), unsigned(local.month),
                  unsigned(local.day), unsigned(local.hour), unsigned(local.minute));
    return ToWideString(text);
}

} // namespace

// Empties only the arrays that grow per ladder. They are read by common positions, so they must be
// cleared together; the other fields are overwritten by ParseUserInfo.
void SLobbyUserInfo::ClearStatistics()
{
    ladders.clear();
    victories.clear();
    defeats.clear();
    disconnects.clear();
    position.clear();
    sixth.clear();
    rank.clear();
    fourth.clear();
    lastPlayed.clear();
}

// The first field is the ladder's number, then come nine fields per player until an empty name.
// For an unknown ladder it returns false before anything is cleared, so the earlier rows stay.
bool CLobbyClient::ParseLadder(std::u16string_view rest)
{
    CReplyCursor cursor(rest);
    const int32_t ladder = ReadNumberField(cursor.Next().View());
    const std::vector<CRefWString>& names = m_session.nameTables[2];
    // ReadLoginAnswer grows a table to the highest index it meets: entries 0 and 3 leave 1 and 2
    // empty. An empty name therefore means a number the server did not list.
    if (ladder < 0 || size_t(ladder) >= names.size() || names[size_t(ladder)].IsEmpty())
        return false;
    // Clearing the names is enough to end the table: after three players, row 3 has no name and
    // its old numbers do not count.
    for (SLobbyLadderRow& row : m_ladderRows) {
        row.name.Empty();
        row.lastPlayed.Empty();
    }
    for (int index = 0;; ++index) {
        const CRefWString name = cursor.Next();
        if (name.IsEmpty())
            return true;
        SLobbyLadderRow scratch;
        // The eleventh player and later ones are read into a row that is thrown away, which keeps
        // the array within its ten rows.
        SLobbyLadderRow& row = index < kLobbyLadderRows ? m_ladderRows[index] : scratch;
        row.name = Cut(name, LobbyLimits::kName);
        row.lastPlayed = Cut(TimeText(cursor.Next()), LobbyLimits::kTimeText);
        row.victories = ReadNumberField(cursor.Next().View());
        row.defeats = ReadNumberField(cursor.Next().View());
        row.disconnects = ReadNumberField(cursor.Next().View());
        const int32_t points = ReadNumberField(cursor.Next().View());
        row.points = points < 0 ? 0 : points;
        row.seventh = ReadNumberField(cursor.Next().View());
        // Two unused fields close each player; without these calls the next name would be read
        // from the wrong place.
        cursor.Next();
        cursor.Next();
    }
}

void CLobbyClient::ParseUserInfo(CReplyCursor& cursor)
{
    SLobbyUserInfo& info = m_userInfo;
    info.ClearStatistics();
    // A field that does not read as a number takes the number read last in this reply.
    uint32_t last = 0;
    auto number = [&](const CRefWString& token) {
        uint32_t value = 0;
        // The fields "12", "x", "7" give 12, 12 and 7; before any number has been read the result
        // is 0.
        if (ReadUnsignedField(token.View(), &value))
            last = value;
        return last;
    };
    info.name = cursor.Next();
    cursor.Next();
    cursor.Next();
    // Kept until the end, where its first character chooses the text to show.
    const CRefWString status = cursor.Next();
    info.email = cursor.Next();
    info.icqNumber = number(cursor.Next());
    info.location = cursor.Next();
    // The narrowing turns 4294967295 into 255, the value that stands for an age not given.
    info.age = uint8_t(number(cursor.Next()));
    info.gender = uint8_t(number(cursor.Next()));
    info.description = cursor.Next();

    const size_t ladderCount = m_session.nameTables[0].size();
    // This is the order of the values in the reply, not that of the members in SLobbyUserInfo;
    // changing it would put numbers into the wrong arrays.
    std::vector<int32_t>* const periodArrays[7] = {&info.victories, &info.defeats, &info.disconnects, &info.fourth,
                                                   &info.position,  &info.sixth,   &info.rank};
    while (!cursor.IsEmpty()) {
        int32_t ladder = 0;
        // A number that is unreadable or outside the table ends the reading; ladders already
        // stored are kept.
        if (!ReadWholeDecimal(cursor.Next().View(), &ladder) || ladder < 0 || size_t(ladder) >= ladderCount)
            break;
        info.ladders.push_back(ladder);
        info.lastPlayed.push_back(Cut(TimeText(cursor.Next()), LobbyLimits::kTimeText));
        // Each ladder brings 5 x 7 = 35 numbers, all seven values of one period before the next
        // period. For the second ladder, period 2 lands at index 7.
        for (int period = 0; period < kLobbyStatisticPeriods; ++period) {
            for (std::vector<int32_t>* values : periodArrays) {
                if (cursor.IsEmpty())
                    Trace("ParseError");
                // A value is stored even when the reply has run out, so every array still grows by
                // five per ladder.
                values->push_back(int32_t(number(cursor.Next())));
            }
        }
    }

    // Must come before the code below, which reads the first character and takes 1 from the
    // length.
    if (status.IsEmpty()) {
        TranslateKey(info.status, "translateNotLoggedIn");
        return;
    }
    const CRefWString where(status.GetText() + 1, status.GetLength() - 1);
    // "#Lobby" gives the channel text with "Lobby". Any first character other than # and $ means
    // playing, and it is cut off as well.
    const char* key = status[0] == u'#'   ? "translateOnChannel_s"
                      : status[0] == u'$' ? "translateInGame_s"
                                          : "translatePlaying_s";
    FormatTranslatedText(info.status, key, {where.GetText()});
}
