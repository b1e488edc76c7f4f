/*
 * Turns the stored text of the server list into servers and back, and fills the list box. Loading
 * goes from the setting's bytes through wide text and fields to servers and box lines; saving
 * encodes the fields and writes them as one string. The two directions have to agree on quoting,
 * encoding and the order of name and address, or a saved list is not read back. Loading empties
 * the list it is given before it looks at the setting.
 */
#include "screens/lobby/server_list.h"

#include "core/text/code_page.h"
#include "core/text/translation.h"
#include "lobby/lobby_service.h"
#include "lobby/reply_tokens.h"
#include "platform/settings/settings.h"
#include "screens/multiplayer/setup_texts.h"
#include "ui/controls/list_box.h"

namespace {

std::u16string Wide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    // The cast keeps a byte such as 0xE4 at 228; a signed char would reach the code page lookup as
    // a negative number.
    for (char c : text)
        out.push_back(CodePageCharToWide(static_cast<uint8_t>(c)));
    return out;
}

std::string Narrow(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(char(WideCharToCodePage(c)));
    return out;
}

// A field ends at its first decoded zero ("%00"), as the stored text ends at its first zero
// byte: a zero kept inside would end the text written back and lose the servers after it.
CRefWString UpToZero(const CRefWString& field)
{
    const std::u16string_view text = field.View();
    const size_t zero = text.find(u'\0');
    return zero == std::u16string_view::npos ? field : CRefWString(text.data(), int32_t(zero));
}

} // namespace

CRefWString ServerDisplayLine(const CRefWString& name, const CRefWString& address)
{
    return CRefWString((u"<t1=0l><t2=50%l>" + QuoteMarkup(name.View()) + u"<t+>" + QuoteMarkup(address.View())).c_str());
}

std::vector<SLobbyServer> ParseServerList(std::string_view text)
{
    // The text ends at its first zero byte.
    text = text.substr(0, text.find('\0'));
    const std::u16string wide = Wide(text);
    CReplyCursor cursor(wide);
    std::vector<SLobbyServer> servers;
    while (servers.size() < LobbyServerList::kMaxServers) {
        cursor.Rest();
        if (cursor.IsEmpty())
            break;
        SLobbyServer server;
        server.name = UpToZero(cursor.Next());
        server.address = UpToZero(cursor.Next());
        server.displayLine = ServerDisplayLine(server.name, server.address);
        servers.push_back(std::move(server));
    }
    return servers;
}

std::string FormatServerList(const std::vector<SLobbyServer>& servers)
{
    // Nothing stands between two fields, as their quotes part them: the name Home with the address
    // play gives "Home""play", and a name 50% is stored as "50%25". An empty list gives an empty
    // text.
    std::string text;
    for (const SLobbyServer& server : servers)
        for (const CRefWString* field : {&server.name, &server.address})
            text += "\"" + EncodeCommandField(Narrow(field->View())) + "\"";
    return text;
}

int LoadServerList(std::vector<SLobbyServer>* servers, CListBox* box)
{
    servers->clear();
    CSettingsSection section = Settings().Section(CLobbyService::kSettingsKey);
    SSettingValue value;
    if (!section.Find(LobbyServerList::kValue, &value) || value.type != eSettingString || value.data.size() < 2)
        return 0;
    *servers = ParseServerList(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
    // A null box is allowed; the list alone is loaded then.
    if (box != nullptr) {
        // The box has to be empty here, so that the fastest line goes in once and servers[n - 1]
        // lands on line n.
        if (!servers->empty() && box->GetCount() == 0)
            box->InsertString(0, CRefWString(Translate("translateSelectBNChooseFastest")));
        for (const SLobbyServer& server : *servers)
            box->InsertString(box->GetCount(), server.displayLine, 0);
    }
    return 1;
}

int SaveServerList(const std::vector<SLobbyServer>& servers)
{
    CSettingsSection section = Settings().Section(CLobbyService::kSettingsKey);
    section.User().SetString(LobbyServerList::kValue, FormatServerList(servers));
    return 1;
}
