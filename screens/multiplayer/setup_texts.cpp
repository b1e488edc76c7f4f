/*
 * Builds the UTF-16 lines for the session list and the chat. Names and texts pass through
 * QuoteMarkup first and the layout tags are joined on afterwards, so only the tags written here
 * stay active. StripChatMarkup works apart from that and removes whole tags instead of quoting
 * them.
 */
#include "screens/multiplayer/setup_texts.h"

#include <string>

namespace {

std::u16string Number(uint32_t value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

bool StartsAt(std::u16string_view text, size_t at, std::u16string_view prefix, bool ignoreCase)
{
    // The position must not be beyond the end of the text, or the unsigned subtraction would wrap.
    // With ignoreCase only the text is lowered, so the prefix must be lower case already.
    if (text.size() - at < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[at + i];
        if (ignoreCase && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

// Quote a text only once: "a<b" becomes "a<<>b", and a second pass would quote the new '<' signs
// again.
std::u16string QuoteMarkup(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'<')
            out += u"<<>";
        else
            out.push_back(c);
    }
    return out;
}

std::u16string StripChatMarkup(std::u16string_view text)
{
    std::u16string out;
    for (size_t at = 0; at < text.size();) {
        if (StartsAt(text, at, u"<ico", false)) {
            const size_t close = text.find(u'>', at);
            if (close != std::u16string_view::npos) {
                at = close + 1;
                continue;
            }
        }
        // Removes up to the first closing tag, so "a<p>b</p>c" becomes "ac". Without a closing tag
        // the '<' is copied like any other character.
        if (StartsAt(text, at, u"<p", false) && !StartsAt(text, at, u"<p/", false)) {
            const size_t close = text.find(u"</p>", at + 2);
            if (close != std::u16string_view::npos) {
                at = close + 4;
                continue;
            }
        }
        out.push_back(text[at++]);
    }
    return out;
}

std::u16string SessionLine(const SSessionLineInfo& info)
{
    const std::u16string tabs = u"<T1=0l><T2=40%r><T3=50%c><T4=60%c>";
    const std::u16string name = QuoteMarkup(info.sessionName);
    if (info.hasData && info.started)
        return tabs + u"<0xFF808080>" + name + u"<T+>" + Number(info.roundTripMs) + u" ms<T+>" +
               Number(info.players) + u"<T+>session started";
    // Until the data is there the map name is ignored. The substitute is not quoted because its
    // tag is meant to act.
    const std::u16string map = info.hasData ? QuoteMarkup(info.mapName) : Ascii("<l10>initializing");
    return tabs + name + u"<T+><0xFF00FFFF>" + Number(info.roundTripMs) + u" ms<T+><0xFFFF0000>" +
           Number(info.players) + u"/" + Number(info.maxPlayers) + u"<T+><0xFF0000FF>" + map;
}

std::u16string ChatLine(std::u16string_view senderName, std::u16string_view text)
{
    return QuoteMarkup(senderName) + u" : " + QuoteMarkup(text);
}
