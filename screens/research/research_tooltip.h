#pragma once
// The texts of the research tree's nodes and the tooltip that shows them.
//
// A node's tooltip names the research; for a research that is not invented yet it adds what it
// still costs, how long it still takes, its place in the queue and what a click does. Once the
// pointer has rested 40 frames on the button the tooltip may turn to the research's description
// (the "ShowResearchTooltipsEx" option). Whenever the node's figures change (its dirty flag) the
// shown text is made again in its current form.

#include "core/text/ref_string.h"
#include "ui/tooltips/two_stage_tooltip.h"

#include <cstdint>

struct SResearchNode;
struct SResearchRecord;

// The time of a number of game ticks at a game rate: minutes and seconds, whole minutes, or
// seconds, each in its own translated format.
CRefWString FormatResearchTime(int32_t ticks, uint32_t gameRate);

// What the tooltip text needs beside the node: its record, the game rate, and for the extended
// form the screen width (the description is wrapped to 2/3 of the screen in the tooltip font
// when it is wider than 3/4 of it).
struct SResearchTooltipContext {
    const SResearchRecord* record = nullptr;
    uint32_t gameRate = 20;
    int32_t screenWidth = 640;
};

// The tooltip's lines, joined by line feeds.
CRefWString FormatResearchTooltip(const SResearchNode& node, bool extended, const SResearchTooltipContext& context);

class CResearchTooltip final : public CTwoStageTooltip {
public:
    // Gives the simple text; Attach it to the node's button to make it work.
    CResearchTooltip(CToolkit& toolkit, SResearchNode* node, const SResearchTooltipContext& context);

    int OnTimer(uint32_t frame) override;
    // The dialog forgets the node before it deletes the forest.
    void DropNode() { m_node = nullptr; }

    int32_t IsExtendedText() const { return m_extended; }

private:
    void Rebuild();

    SResearchNode* m_node; // not owned
    SResearchTooltipContext m_context;
    int32_t m_extended = 0;
    uint32_t m_shownAt = 0xFFFFFFFF;
};
