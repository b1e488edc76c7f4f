/*
 * Turns the figures of one research node into translated tooltip text and keeps the shown text in
 * step with them. OnTimer lets the base class advance the hidden state first, then decides whether
 * Rebuild must run. The node's dirty flag is shared with the research tree, where UpdateNode and
 * OnResearchCompleted set it; Rebuild clears it. The node is held by a bare pointer, so DropNode
 * has to come before its deletion.
 */
#include "screens/research/research_tooltip.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "objects/parameters/research_record.h"
#include "screens/research/research_tree.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <string>

namespace {

CRefWString Translated(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

CRefWString Formatted(const char* key, std::initializer_list<SFormatArg> args)
{
    const CRefWString format = Translated(key);
    CRefWString out;
    FormatList(out, format.GetText(), args);
    return out;
}

std::string RecordKey(const char* prefix, const SResearchRecord* record)
{
    const char* name = record != nullptr ? record->GetName() : nullptr;
    return std::string(prefix) + (name != nullptr ? name : "");
}

void AppendLine(CRefWString& text, const CRefWString& line)
{
    if (!text.IsEmpty())
        text += u'\n';
    text += line;
}

} // namespace

// Seconds are cut, not rounded, and a rate of 0 counts as 1 to keep the division valid. At rate
// 20, 1930 ticks give 96 seconds, shown as 1 and 36; 2400 ticks give 120, shown as 2 whole
// minutes.
CRefWString FormatResearchTime(int32_t ticks, uint32_t gameRate)
{
    const int32_t seconds = ticks / static_cast<int32_t>(std::max<uint32_t>(gameRate, 1));
    if (seconds >= 60 && seconds % 60 != 0)
        return Formatted("translateResearchTreeTimeFormatMinSec", {seconds / 60, seconds % 60});
    if (seconds >= 60)
        return Formatted("translateResearchTreeTimeFormatMin", {seconds / 60});
    return Formatted("translateResearchTreeTimeFormatSec", {seconds});
}

CRefWString FormatResearchTooltip(const SResearchNode& node, bool extended, const SResearchTooltipContext& context)
{
    CRefWString text;
    if (!extended) {
        const CRefWString name = Translated(RecordKey("translate", context.record).c_str());
        text = Formatted("translateSimpleResearchNameTooltipFormat", {name});
    } else {
        // An answer of 0 is taken as no description, and the plain name stands in.
        if (TranslateKey(text, RecordKey("translateDescription", context.record).c_str()) == 0)
            text = Translated(RecordKey("translate", context.record).c_str());
        // On a screen 640 wide, a text wider than 480 is wrapped to 426.
        if (PanelTextSize(text, CAttachedText::kTooltipSkin, true).width > context.screenWidth * 3 / 4)
            WrapStyledText(text, context.screenWidth * 2 / 3, PanelSkinAt(CAttachedText::kTooltipSkin), -1, true,
                           true);
    }
    const SResearchFigures& f = node.figures;
    if (!f.done) {
        AppendLine(text, Formatted("translateResearchTreeCostFormat", {f.cost}));
        AppendLine(text, FormatResearchTime(f.timeLeft, context.gameRate));
    }
    static const char* const kStatus[] = {"translateResearchStatusWaiting", "translateResearchStatusPaused",
                                          "translateResearchStatusResearching"};
    // The state is the index into kStatus; a value outside 0 to 2 gets no status line.
    if (f.state >= 0 && f.state <= 2)
        AppendLine(text, Translated(kStatus[f.state]));
    if (!f.done)
        AppendLine(text, Translated(f.state == 1   ? "translateResearchTipResumeCancel"
                                    : f.state >= 0 ? "translateResearchTipPauseCancel"
                                                   : "translateResearchTipResearch"));
    return text;
}

CResearchTooltip::CResearchTooltip(CToolkit& toolkit, SResearchNode* node, const SResearchTooltipContext& context)
    : CTwoStageTooltip(toolkit, node != nullptr ? FormatResearchTooltip(*node, false, context) : CRefWString(),
                       CRefWString(), 0),
      m_node(node), m_context(context)
{
}

int CResearchTooltip::OnTimer(uint32_t frame)
{
    // Read before the base call, which may change m_state; the two values together reveal the
    // frame in which the tooltip appears.
    const bool wasHidden = (m_state & kHidden) != 0;
    CTwoStageTooltip::OnTimer(frame);
    if ((m_state & kHidden) != 0) {
        m_shownAt = kNoHover;
        return 1;
    }
    if (m_node == nullptr)
        return 1;
    if (wasHidden) {
        // It appears: in the simple form, made again when the figures changed meanwhile.
        const bool stale = m_node->dirty != 0 || m_extended != 0;
        m_extended = 0;
        m_shownAt = frame;
        if (stale)
            Rebuild();
        return 1;
    }
    bool rebuild = m_node->dirty != 0;
    // The unsigned difference stays right when the frame counter wraps. Setting m_extended makes
    // this test fail, so the switch happens once per showing.
    if (PanelOptions().showResearchTooltipsEx != 0 && m_extended == 0 && frame - m_shownAt > kExpandFrames) {
        m_extended = 1;
        rebuild = true;
    }
    if (rebuild)
        Rebuild();
    return 1;
}

// Needs a node: both calls come after OnTimer's null test. The new text must be in place before
// FitToText measures it.
void CResearchTooltip::Rebuild()
{
    m_text = FormatResearchTooltip(*m_node, m_extended != 0, m_context);
    m_node->dirty = 0;
    int32_t width = 0, height = 0;
    Kit().Host().GetInterfaceScreenSize(&width, &height);
    FitToText(width, height);
    Refresh();
}
