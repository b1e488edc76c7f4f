#pragma once
// The texts of the multiplayer screens that carry what other players wrote: lines of the session
// list (session and map names) and received chat lines. Those names and texts are shown as they
// were typed: every '<' in them is written as the character tag "<<>", so that nothing a peer
// sends can act as markup (colours, tabs, pictures, paragraphs) in the lists.

#include <cstdint>
#include <string>
#include <string_view>

// The text with every '<' quoted.
std::u16string QuoteMarkup(std::u16string_view text);

// The host's own chat line without picture tags ("<ico" up to the next '>') and paragraph blocks
// ("<p" not followed by '/', up to the next "</p>").
std::u16string StripChatMarkup(std::u16string_view text);

// A line of the session list: name, round trip, players and map of a session being set up;
// the game being set up has not published its data yet (mapName null); or it has started.
struct SSessionLineInfo {
    std::u16string_view sessionName;
    uint32_t roundTripMs = 0;
    uint32_t players = 0;
    uint32_t maxPlayers = 0;
    bool hasData = false;
    bool started = false;
    std::u16string_view mapName;
};
std::u16string SessionLine(const SSessionLineInfo& info);

// "name : text" of a received chat line.
std::u16string ChatLine(std::u16string_view senderName, std::u16string_view text);
