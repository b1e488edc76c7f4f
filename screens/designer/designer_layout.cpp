// The designer's controls: BuildUnitDesigner creates them once, right after the dialog opened,
// in the rectangles of designer_frames.cpp, and brings the dialog into its starting state.

#include "screens/designer/unit_designer_dialog.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "players/player.h"
#include "objects/parameters/parameter_record.h"
#include "players/race_table.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "screens/designer/design_tab_panel.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/tab_control.h"
#include "ui/skin.h"
#include "ui/text/attached_text.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kPlainStyle = 0x90000000;
constexpr uint32_t kRightLabelStyle = 0x90000002;
constexpr uint32_t kHiddenRightLabelStyle = 0x80000002;
constexpr uint32_t kFrameStyle = 0x90000007;
constexpr uint32_t kFigureStyle = 0x8000000C;
constexpr uint32_t kHiddenStyle = 0x80000000;
constexpr uint32_t kBuildingNameStyle = 0x90800000;
constexpr uint32_t kNameBoxStyle = 0x90000080;
constexpr uint32_t kScriptBoxStyle = 0x80000003;

// Skin entries.
constexpr int32_t kSkinPlain = 2;
constexpr int32_t kSkinTextButton = 3;
constexpr int32_t kSkinRadio = 5;
constexpr int32_t kSkinFiguresFrame = 6;
constexpr int32_t kSkinFrame = 7;
constexpr int32_t kSkinTabs = 8;
constexpr int32_t kSkinTabBody = 21;
constexpr int32_t kSkinFigureGap = 24;
constexpr int32_t kSkinRunning = 37;
constexpr int32_t kSkinPaused = 39;
constexpr int32_t kSkinStripForward = 41;
constexpr int32_t kSkinStripBack = 42;
constexpr int32_t kSkinGridForward = 43;
constexpr int32_t kSkinGridBack = 44;
constexpr int32_t kSkinClose = 45;
constexpr int32_t kSkinStore = 46;
constexpr int32_t kSkinNewCaption = 52;
constexpr int32_t kSkinMoveRight = 53;
constexpr int32_t kSkinMoveLeft = 55;
constexpr int32_t kSkinFigures = 56;
constexpr int32_t kSkinTitle = 61;
constexpr int32_t kSkinCommandCell = 100;
constexpr int32_t kNewDesignMesh = 6;
// The race record's flag word.
constexpr int kRaceFlagsValue = 40;

// Pages of the design list: chassis kind, role and data masks.
struct SPageMasks {
    int32_t kind, role, data;
};
// The pages share one data mask and differ in kind and role. CreateDesignPages decides which of
// them appear and in what order.
constexpr SPageMasks kTanksPage{1, 0x10, 0xF00};
constexpr SPageMasks kAircraftPage{4, 0x10, 0xF00};
constexpr SPageMasks kSecondKindPage{2, 0xF0, 0xF00};
constexpr SPageMasks kCivilPage{5, 0x20, 0xF00};

// The result of the lookup is not passed on, so a caller cannot tell a missing translation from an
// empty text.
CRefWString Plain(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

int32_t LineHeightOf(int32_t skin)
{
    const CGameFont* font = PanelSkinFont(skin);
    // The font's shadow offset is added without its sign, so a line has room for the shadow
    // whether it falls upwards or downwards. A skin without a font counts as height 0.
    return font != nullptr ? font->GetLineHeight() + std::abs(font->GetShadowY()) : 0;
}

// The skin that a skin names in word 0 of its record tagged 2, -1 without one.
int32_t NamedSkin(int32_t skin)
{
    const CSkin* s = PanelSkinAt(skin);
    int32_t length = 0;
    const int32_t* record = s != nullptr && s->GetPart(0) != nullptr ? s->FindPartRecord(0, kTagButtonPieces, &length)
                                                                    : nullptr;
    // Word 0 is read only when the record holds at least one word. MeasureDesignerSkin uses the
    // result to reach the skin that lies behind the radio buttons and the tabs.
    return record != nullptr && length >= 1 ? record[0] : -1;
}

int32_t TextWidth(const CRefWString& text, int32_t skin) { return PanelTextSize(text, skin, false).width; }

// The height of a text button: the height word of its skin; a skin whose word is only its frame's
// thickness (its buttons take any height) gets a line of its font inside that frame.
int32_t TextButtonHeight()
{
    const int32_t fixed = PanelSkinHeight(kSkinTextButton);
    if (fixed > 0)
        return fixed;
    const CSkin* skin = PanelSkinAt(kSkinTextButton);
    const SUiRect frame = skin != nullptr ? skin->GetFrame() : SUiRect{};
    return LineHeightOf(kSkinTextButton) + frame.top + frame.bottom + DesignerScaled(4, Toolkit().GetVerticalScale());
}

template <class T>
TRefPtr<T> Make()
{
    // Takes over the new object's first reference instead of adding one. Where the result is not
    // stored, that reference ends with the statement, and later code finds the control again by
    // its item id.
    return TRefPtr<T>::Adopt(new T);
}

} // namespace

SDesignerSkinMeasures MeasureDesignerSkin()
{
    SDesignerSkinMeasures m;
    // Sizes are stored as the skins report them, sign included; ComputeDesignerFrames and
    // ComputeDesignerSubLayout take the absolute values of the frame and tab sizes. Code that uses
    // these measures elsewhere has to do the same.
    m.scale = Toolkit().GetVerticalScale();
    m.frameWidth = PanelSkinWidth(kSkinFrame);
    m.frameHeight = PanelSkinHeight(kSkinFrame);
    const int32_t radioStyle = NamedSkin(kSkinRadio);
    // The radio line is measured with the font of the skin that the radio skin names, and with the
    // radio skin's own font only when it names none. The height of the whole top band depends on
    // this value.
    m.radioLine = LineHeightOf(radioStyle != -1 ? radioStyle : kSkinRadio);
    m.titleLine = LineHeightOf(kSkinTitle);
    m.tabHeight = PanelSkinHeight(kSkinTabs);
    const int32_t header = NamedSkin(kSkinTabs);
    m.tabHeaderHeight = PanelSkinHeight(header);
    m.tabHeaderImage = PanelSkinPartHeight(header);
    m.tabBodyHeight = PanelSkinHeight(kSkinTabBody);
    // The number of skins is checked before the command cell is asked for. Without a usable cell
    // the width keeps its initial value, and ComputeDesignerSubLayout fits the command frame to
    // cells only from a width of 1 upwards.
    if (Toolkit().GetSkinCount() > kSkinCommandCell && PanelSkinWidth(kSkinCommandCell) >= 1)
        m.commandCellWidth = PanelSkinWidth(kSkinCommandCell);
    return m;
}

void CUnitDesignerDialog::AddFixedTooltip(CUIElement* control, const CRefWString& text)
{
    if (control == nullptr)
        return;
    TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    // The list holds the reference to each tooltip that could be attached. These tooltips belong
    // to controls that scrolling does not rebuild, so they are kept apart from those of the
    // element strip. A null control, such as a tab that was not found, is skipped.
    if (tooltip->Attach(text, control, CAttachedText::kPlaceMarkup) != 0)
        m_fixedTooltips.push_back(tooltip);
}

// Runs in stages that build on each other: skin measures, frames, the inside of the middle frame,
// then the controls, the strip geometry and finally the editing state. The mode in m_edit must
// already be set, as it decides both the layout and which controls exist.
void CUnitDesignerDialog::BuildUnitDesigner()
{
    const SDesignerSkinMeasures m = MeasureDesignerSkin();
    const float s = m.scale;
    const auto S = [s](int32_t k) { return DesignerScaled(k, s); };
    const SUiRect content = GetContentRect();
    const SDesignerFrames frames = ComputeDesignerFrames(content, m_edit.mode, m);
    const SDesignerSubLayout sub = ComputeDesignerSubLayout(frames.middleFrame, m_edit.mode, m);
    m_geometry = SDesignerGeometry();
    // Set right after the reset and before any control is made, because CreateStripArrows and
    // CreateNewDesignButton take their sizes from it. CreateCommandGrid also writes into the
    // geometry, so a later reset would lose its results.
    m_geometry.cellSize = frames.cellSize;

    // 1: the title.
    const CRefWString title = Plain(IsUnitMode() ? "translateConstructorDialogTitle"
                                                 : "translateConstructorBuildingsDialogTitle");
    const int32_t titleLeft = content.left + S(10), titleTop = content.top + S(4);
    Make<CStaticText>()->Create(title, kPlainStyle,
                                {titleLeft, titleTop, titleLeft + TextWidth(title, kSkinTitle), titleTop + m.titleLine},
                                this, DesignerItem::Label, PanelSkinAt(kSkinTitle));

    // 2, 3: the right end of the title row.
    const int32_t closeW = PanelSkinWidth(kSkinClose), closeH = PanelSkinHeight(kSkinClose);
    // Worked out well before the close button itself is created, since the production row is laid
    // out leftwards from this rectangle.
    const SUiRect closeRect{content.right - std::abs(closeW), content.top, content.right, content.top + std::abs(closeH)};
    CreateProductionButton(content, closeRect);

    // 4: the frames.
    for (auto [id, rect] : {std::pair{DesignerItem::RadioFrame, frames.radioFrame},
                            std::pair{DesignerItem::ElementFrame, frames.elementFrame},
                            std::pair{DesignerItem::MiddleFrame, frames.middleFrame}})
        Make<CButton>()->Create(CRefWString(), kFrameStyle, rect, this, id, PanelSkinAt(kSkinFrame));
    if (IsBuildingMode())
        Make<CButton>()->Create(CRefWString(), kFrameStyle, frames.bottomFrame, this, DesignerItem::BuildingFrame,
                                PanelSkinAt(kSkinFrame));

    // 5: the preview.
    m_preview = Make<CAnimButton>();
    // If the control cannot be created the pointer is emptied again. ShowPreview and
    // ShowEmptyPreview test it and then do nothing.
    if (m_preview->Create(kPlainStyle, sub.preview, this, DesignerItem::Preview, nullptr))
        m_preview->SetRotation(0.125f, 0.0f, 0.0f);
    else
        m_preview = TRefPtr<CAnimButton>();

    // 6: the figures frame and its four texts.
    Make<CStaticText>()->Create(CRefWString(), kPlainStyle, sub.figuresBox, this, DesignerItem::FiguresFrame,
                                PanelSkinAt(kSkinFiguresFrame));
    {
        // Half of the frame skin's height plus a scaled 4 keeps the texts off the border on all
        // four sides.
        const int32_t inset = std::abs(PanelSkinHeight(kSkinFiguresFrame)) / 2 + S(4);
        const SUiRect box{sub.figuresBox.left + inset, sub.figuresBox.top + inset, sub.figuresBox.right - inset,
                          sub.figuresBox.bottom - inset};
        const int32_t line = LineHeightOf(kSkinFigures);
        const int32_t middle =
            sub.figuresBox.left + (sub.figuresBox.Width() - std::abs(PanelSkinWidth(kSkinFigureGap))) / 2 + S(6);
        // The order is that of m_statTexts, not that on the screen: the build time, last here,
        // stands one line above the cost. With lines of 16 it covers 80 to 96 below the top of the
        // box and the cost 96 to 112. The item ids count up from BodyFigures in the same order.
        const SUiRect rects[4] = {{box.left, box.top, middle, box.bottom - 2 * line},
                                  {middle, box.top, box.right, box.bottom},
                                  {box.left, box.top + 6 * line, middle, box.top + 7 * line},
                                  {box.left, box.top + 5 * line, middle, box.top + 6 * line}};
        for (int i = 0; i < 4; ++i) {
            m_statTexts[i] = Make<CStaticText>();
            m_statTexts[i]->Create(CRefWString(), kFigureStyle, rects[i], this, DesignerItem::BodyFigures + i,
                                   PanelSkinAt(kSkinFigures));
        }
    }

    // 7: the action buttons, hidden until an edit can be added or put in place.
    {
        // Wide enough for the longer of the two captions, so a button can change between them
        // without being moved or resized.
        const int32_t width = std::max(TextWidth(Plain("translateConstructorAddToList"), kSkinTextButton),
                                       TextWidth(Plain("translateConstructorUpdate"), kSkinTextButton)) +
                              S(40);
        const int32_t height = TextButtonHeight();
        const int32_t left = sub.actionArea.left + (sub.actionArea.Width() - width) / 2;
        const SUiRect primary{left, sub.actionArea.bottom - height, left + width, sub.actionArea.bottom};
        // The secondary button is placed upwards from the primary one, which stands on the bottom
        // edge of the action area.
        const SUiRect secondary{left, primary.top - S(4) - height, left + width, primary.top - S(4)};
        m_primaryActionButton = Make<CButton>();
        m_primaryActionButton->Create(CRefWString(), kHiddenStyle, primary, this, DesignerItem::PrimaryAction,
                                      PanelSkinAt(kSkinTextButton));
        m_secondaryActionButton = Make<CButton>();
        m_secondaryActionButton->Create(CRefWString(), kHiddenStyle, secondary, this, DesignerItem::SecondaryAction,
                                        PanelSkinAt(kSkinTextButton));
    }

    // 8, 9, 10.
    if (IsBuildingMode()) {
        const int32_t top = sub.actionArea.top + S(2);
        Make<CStaticText>()->Create(CRefWString(), kBuildingNameStyle,
                                    {sub.actionArea.left, top, sub.actionArea.right, top + 3 * LineHeightOf(kSkinPlain)},
                                    this, DesignerItem::BuildingName, PanelSkinAt(kSkinPlain));
    } else {
        // Only for designs of units: ComputeDesignerSubLayout leaves the command frame unset in
        // mode 1, so there would be no rectangle for the grid.
        CreateNameAndScript(sub.actionArea);
        CreateCommandGrid(sub.commandFrame);
    }

    // 11, 12, 13: the strip arrows and the close button.
    CreateStripArrows(frames.elementFrame, DesignerItem::ElementBack, DesignerItem::ElementForward);
    Make<CButton>()->Create(CRefWString(), kPlainStyle, closeRect, this, DesignerItem::Close, PanelSkinAt(kSkinClose));
    if (IsBuildingMode())
        CreateStripArrows(frames.bottomFrame, DesignerItem::BuildingBack, DesignerItem::BuildingForward);

    // 15: the strips and their cells.
    {
        const int32_t arrowW = std::abs(PanelSkinWidth(kSkinStripBack));
        const SUiRect& b = frames.elementFrame;
        // The arrow's width and a gap are taken off the right side, so that the last cell does not
        // run under the arrows that CreateStripArrows puts there.
        m_geometry.elementStripRect = {b.left + S(7), b.top + S(7), b.right - S(7) - arrowW - S(4), b.bottom - S(7)};
        const SStripCells elements = FitStripCells(m_geometry.elementStripRect.Width(), frames.cellSize, s);
        // These two values drive the strip code: FillElementStrip creates two buttons per visible
        // column, and AddElementButton spaces them by the fitted width, which can exceed the cell
        // size.
        m_geometry.visibleElements = elements.cells;
        m_geometry.elementCellWidth = elements.cellWidth;
        if (IsBuildingMode()) {
            const SUiRect& e = frames.bottomFrame;
            m_geometry.buildingStripRect = {e.left + S(7), e.top + S(7), e.right - S(7) - arrowW - S(7),
                                            e.bottom - S(7)};
            const SStripCells buildings = FitStripCells(m_geometry.buildingStripRect.Width(), frames.cellSize, s);
            m_geometry.visibleBuildings = buildings.cells;
            m_geometry.buildingCellWidth = buildings.cellWidth;
        }
        const SUiRect& a = frames.radioFrame;
        m_geometry.radioArea = {a.left + S(7), a.top + S(7), a.right - S(7), a.bottom - S(7)};
    }

    // 14, 16, 19: the design list (mode 0).
    if (IsUnitMode()) {
        CreateDesignListButtons(frames.bottomFrame);
        CreateNewDesignButton(frames.newSquare);
        CreateDesignPages(frames.bottomFrame);
    }

    // 17, 20: the starting values and state.
    m_edit.currentRadioItem = -1;
    m_edit.selectedIndex = -1;
    m_edit.selectedPage = -1;
    m_geometry.firstBuilding = 0;
    m_geometry.firstElement = 0;
    // The reset lets go of the current building: the one the designer was opened for is kept.
    const TRefPtr<CGameObject> openedFor = DesignerBuilding();
    ResetEdit();
    UpdatePausedInfo();
    if (IsUnitMode()) {
        m_edit.awaitingDesign = 0;
        m_edit.awaitedDesignId = -1;
        StartNewDesignRadio();
    } else {
        // The strip of the upgradable objects, and the building the designer was opened for.
        RefreshUpgradableList(false);
        if (CGameObject* building = openedFor.Get()) {
            const int32_t index = UpgradableObjects().IndexOf(building);
            // The index is stored first, then the strip is brought to that building and the
            // visible selection checked, and only at the end is the building's own design loaded.
            m_edit.selectedIndex = index;
            ShowBuilding(index);
            CheckVisibleSelection();
            LoadFromBuilding(building);
        }
    }
}

void CUnitDesignerDialog::CreateProductionButton(const SUiRect& content, const SUiRect& closeRect)
{
    const float s = Toolkit().GetVerticalScale();
    const auto S = [s](int32_t k) { return DesignerScaled(k, s); };
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    const int32_t closeW = std::abs(PanelSkinWidth(kSkinClose));
    const int32_t line = LineHeightOf(kSkinPlain);
    const int32_t rowTop = closeRect.top + (closeRect.Height() - line) / 2;
    // Counts the width already taken to the left of the close button. Each part of the row adds
    // its own share, and the next part starts to the left of that sum.
    int32_t used = 0;
    CWorldPlayer* worldPlayer = WorldPlayer();
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;

    if (IsUnitMode()) {
        // Remembered even when no button is shown. RefreshProductionButton takes its picture or
        // caption from this field, not from the player. Without a player, production counts as
        // running.
        m_edit.shownProductionPaused = player != nullptr ? player->productionPaused : 0;
        if (console.showPauseProductionButton != 0) {
            if (console.oldPauseResProdButton != 0) {
                // The old form shows the present state by its picture, while the newer one below
                // carries the action as its caption: paused production offers to resume.
                const int32_t skin = m_edit.shownProductionPaused != 0 ? kSkinPaused : kSkinRunning;
                // The size is taken from the running skin for both states, so the button's
                // rectangle does not depend on the state at opening.
                const int32_t w = std::abs(PanelSkinWidth(kSkinRunning)), h = std::abs(PanelSkinHeight(kSkinRunning));
                Make<CButton>()->Create(CRefWString(), kPlainStyle,
                                        {closeRect.left - w, closeRect.top, closeRect.left, closeRect.top + h}, this,
                                        DesignerItem::PauseProduction, PanelSkinAt(skin));
                used = w;
            } else {
                // Measured for the wider of both captions, because RefreshProductionButton later
                // exchanges the text without changing the rectangle.
                const int32_t w = std::max(TextWidth(Plain("translatePauseProduction"), kSkinTextButton),
                                           TextWidth(Plain("translateResumeProduction"), kSkinTextButton)) +
                                  std::abs(PanelSkinWidth(kSkinTextButton));
                const int32_t h = TextButtonHeight();
                const int32_t right = closeRect.left - S(2);
                Make<CButton>()->Create(Plain(m_edit.shownProductionPaused != 0 ? "translateResumeProduction"
                                                                                 : "translatePauseProduction"),
                                        kPlainStyle, {right - w, closeRect.top, right, closeRect.top + h}, this,
                                        DesignerItem::PauseProduction, PanelSkinAt(kSkinTextButton));
                used = w + S(2);
            }
        }
    } else {
        // Comes before the money text, which has to move left by the width this button takes, or
        // by nothing when there is no button.
        used = CreateUpgradeAllShieldsButton(closeRect);
        m_edit.shownMoney = player != nullptr ? player->money : 0;
        CRefWString money;
        FormatList(money, u"%d", {m_edit.shownMoney});
        // Room is kept for a sample number of seven digits instead of the present amount, so the
        // text can change without a new layout.
        const int32_t moneyW = TextWidth(CRefWString(u"7654321"), kSkinPlain);
        const int32_t right = content.right - closeW - S(10) - used;
        m_moneyText = Make<CStaticText>();
        m_moneyText->Create(money, kPlainStyle, {right - moneyW, rowTop, right, rowTop + line}, this,
                            DesignerItem::Money, PanelSkinAt(kSkinPlain));
        const CRefWString label = Plain("translateConstructionCenterMoney");
        const int32_t labelW = TextWidth(label, kSkinPlain);
        Make<CStaticText>()->Create(label, kPlainStyle, {right - moneyW - labelW, rowTop, right - moneyW, rowTop + line},
                                    this, DesignerItem::MoneyLabel, PanelSkinAt(kSkinPlain));
        // With the right edge at 1000, a close button of 20, a gap of 10 and 50 used, the money of
        // width 60 spans 860 to 920 and a label of 100 spans 760 to 860. The sum then becomes 220,
        // and the paused text ends at 750, one gap left of the label.
        used += moneyW + labelW + S(10);
    }
    const CRefWString pausedKey = Plain("translateFullDialogInfoGamePaused");
    const int32_t pausedW = TextWidth(pausedKey, kSkinPlain);
    const int32_t right = content.right - closeW - S(10) - used;
    // Created empty but as wide as the translated paused message, so that the message fits once it
    // is set.
    Make<CStaticText>()->Create(CRefWString(), kPlainStyle, {right - pausedW, rowTop, right, rowTop + line}, this,
                                DesignerItem::PausedInfo, PanelSkinAt(kSkinPlain));
}

// Returns the width it takes up next to the close button, including the gap in the newer form, and
// 0 when no button is created. The caller places the money text by this value.
int32_t CUnitDesignerDialog::CreateUpgradeAllShieldsButton(const SUiRect& closeRect)
{
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    const CPlayerTech* tech = Tech();
    // The tech is tested for null before its shield types are counted; with no shield type there
    // is nothing to upgrade and no button.
    if (console.showUpgradeAllShieldsButton == 0 || tech == nullptr || tech->shieldTypes.GetCount() == 0)
        return 0;
    if (console.oldUpgradeAllShieldsButton != 0) {
        const int32_t w = std::abs(PanelSkinWidth(kSkinRunning)), h = std::abs(PanelSkinHeight(kSkinRunning));
        Make<CButton>()->Create(CRefWString(), kPlainStyle, {closeRect.left - w, closeRect.top, closeRect.left, closeRect.top + h},
                                this, DesignerItem::UpgradeAllShields, PanelSkinAt(kSkinRunning));
        return w;
    }
    const float s = Toolkit().GetVerticalScale();
    const CRefWString text = Plain("translateUpgradeAllShieldsInBuildings");
    const int32_t w = TextWidth(text, kSkinTextButton) + std::abs(PanelSkinWidth(kSkinTextButton));
    const int32_t right = closeRect.left - DesignerScaled(2, s);
    Make<CButton>()->Create(text, kPlainStyle, {right - w, closeRect.top, right, closeRect.top + TextButtonHeight()},
                            this, DesignerItem::UpgradeAllShields, PanelSkinAt(kSkinTextButton));
    return w + DesignerScaled(2, s);
}

// Brings the button into line with shownProductionPaused, so that field has to be updated first.
// When no such button was created, nothing happens.
void CUnitDesignerDialog::RefreshProductionButton()
{
    auto* button = dynamic_cast<CButton*>(GetItem(DesignerItem::PauseProduction));
    if (button == nullptr)
        return;
    const bool paused = m_edit.shownProductionPaused != 0;
    if (PanelConsoleVariables().oldPauseResProdButton != 0) {
        // The rectangle must be read before the control is destroyed. The old form shows its state
        // through the skin given at creation, so the button is made anew, under the same id and in
        // the same place, and later lookups still find it.
        const SUiRect rect = button->GetRect();
        button->Destroy();
        Make<CButton>()->Create(CRefWString(), kPlainStyle, rect, this, DesignerItem::PauseProduction,
                                PanelSkinAt(paused ? kSkinPaused : kSkinRunning));
        return;
    }
    button->SetText(Plain(paused ? "translateResumeProduction" : "translatePauseProduction"));
}

// Places the two arrows one above the other at the frame's right edge, meeting at half its height,
// with forward on top. Serves the element strip and the building strip alike. The cell size must
// be set beforehand.
void CUnitDesignerDialog::CreateStripArrows(const SUiRect& frame, int32_t backId, int32_t forwardId)
{
    const float s = Toolkit().GetVerticalScale();
    const int32_t w = std::abs(PanelSkinWidth(kSkinStripBack));
    // As tall as the largest multiple of the arrow's picture that stays within half a cell.
    const int32_t step = std::max(PanelSkinPartHeight(kSkinStripBack), 1);
    // With cells of 70 and a picture of 15, half a cell is 35 and the arrow becomes 30 high. A
    // picture of 40 does not fit even once, and the outer maximum then gives one full picture
    // instead of 0.
    const int32_t h = std::max(m_geometry.cellSize / 2 / step * step, step);
    const int32_t right = frame.right - DesignerScaled(7, s);
    const int32_t middle = (frame.top + frame.bottom) / 2;
    Make<CButton>()->Create(CRefWString(), kPlainStyle, {right - w, middle - h, right, middle}, this, forwardId,
                            PanelSkinAt(kSkinStripForward));
    Make<CButton>()->Create(CRefWString(), kPlainStyle, {right - w, middle, right, middle + h}, this, backId,
                            PanelSkinAt(kSkinStripBack));
    // SetArrowUsable finds the arrows by id, so both have to exist by now. They stay unusable
    // until the strip is filled and its position is known.
    SetArrowUsable(backId, false);
    SetArrowUsable(forwardId, false);
}

void CUnitDesignerDialog::CreateNameAndScript(const SUiRect& action)
{
    const float s = Toolkit().GetVerticalScale();
    const auto S = [s](int32_t k) { return DesignerScaled(k, s); };
    const CRefWString nameLabel = Plain("translateConstructorName");
    const CRefWString scriptLabel = Plain("translateConstructorScript");
    // Both rows share the width of the longer label, so the two boxes begin at the same left edge
    // in every language.
    const int32_t labelW = std::max(TextWidth(nameLabel, kSkinPlain), TextWidth(scriptLabel, kSkinPlain));
    const int32_t rowH = LineHeightOf(kSkinFiguresFrame) + std::abs(PanelSkinHeight(kSkinFiguresFrame));
    const int32_t line = LineHeightOf(kSkinPlain);
    const int32_t boxLeft = action.left + labelW + S(8);
    const int32_t row1 = action.top + S(2);
    const int32_t row2 = row1 + rowH + S(5);
    const auto labelRect = [&](int32_t top) {
        // Centres the label against its box: in a row of 24, a line of 16 starts 4 lower. Both
        // labels use this, so they stay level with their boxes.
        const int32_t y = top + (rowH - line) / 2;
        return SUiRect{action.left, y, action.left + labelW, y + line};
    };
    Make<CStaticText>()->Create(nameLabel, kRightLabelStyle, labelRect(row1), this, DesignerItem::Label,
                                PanelSkinAt(kSkinPlain));
    TRefPtr<CEditBox> name = Make<CEditBox>();
    // The style flag is set only on a box that was really created.
    if (name->Create(kNameBoxStyle, {boxLeft, row1, action.right, row1 + rowH}, this, DesignerItem::NameBox, nullptr))
        SetStyleFlag(name.Get(), true);
    Make<CStaticText>()->Create(scriptLabel, kHiddenRightLabelStyle, labelRect(row2), this, DesignerItem::ScriptLabel,
                                PanelSkinAt(kSkinPlain));
    // The combo box's rectangle holds its drop-down list: at least two lines below its entry.
    const int32_t bottom = std::max(action.bottom, row2 + rowH + 2 * line);
    Make<CComboBox>()->Create(kScriptBoxStyle, {boxLeft, row2, action.right, bottom}, this, DesignerItem::ScriptBox,
                              nullptr);
}

void CUnitDesignerDialog::CreateCommandGrid(const SUiRect& frame)
{
    const float s = Toolkit().GetVerticalScale();
    const auto S = [s](int32_t k) { return DesignerScaled(k, s); };
    const int32_t line = LineHeightOf(kSkinPlain);
    Make<CStaticText>()->Create(Plain("translateConstructorCommandsTitle"), kPlainStyle,
                                {frame.left, frame.top, frame.right, frame.top + line}, this, DesignerItem::Label,
                                PanelSkinAt(kSkinPlain));
    // The title takes the first line of the given frame, and the grid's own frame begins below it.
    // The row counts further down are therefore based on the reduced height.
    const SUiRect grid{frame.left, frame.top + line, frame.right, frame.bottom};
    Make<CButton>()->Create(CRefWString(), kFrameStyle, grid, this, DesignerItem::CommandFrame,
                            PanelSkinAt(kSkinFrame));
    const int32_t border = std::abs(PanelSkinHeight(kSkinFrame));
    const int32_t arrowH = std::abs(PanelSkinHeight(kSkinGridBack));
    const int32_t arrowW = std::max(std::abs(PanelSkinWidth(kSkinGridBack)), 1);
    const int32_t middle = (grid.left + grid.right) / 2;
    const int32_t bottom = grid.bottom - border / 2 - S(2);
    // The arrows touch at the middle of the grid, forward on the left and back on the right, and
    // are created hidden.
    Make<CButton>()->Create(CRefWString(), kHiddenStyle, {middle - arrowW, bottom - arrowH, middle, bottom}, this,
                            DesignerItem::CommandForward, PanelSkinAt(kSkinGridForward));
    Make<CButton>()->Create(CRefWString(), kHiddenStyle, {middle, bottom - arrowH, middle + arrowW, bottom}, this,
                            DesignerItem::CommandBack, PanelSkinAt(kSkinGridBack));
    // Without a command cell skin the size of the running skin is used, so rows and columns can
    // still be counted.
    const int32_t cell = PanelSkinExists(kSkinCommandCell) ? kSkinCommandCell : kSkinRunning;
    const int32_t pitchX = std::abs(PanelSkinWidth(cell)) + S(2), pitchY = std::abs(PanelSkinHeight(cell)) + S(2);
    const int32_t frameW = std::abs(PanelSkinWidth(kSkinFrame));
    // The reverse of the width chosen in ComputeDesignerSubLayout: a grid 108 wide, with a gap of
    // 2, a frame of 10 and a pitch of 32, yields 96 / 32 = 3 columns. A pitch of 0 yields no
    // columns instead of a division by zero.
    m_geometry.commandColumns = pitchX > 0 ? (grid.Width() - S(2) - frameW) / pitchX : 0;
    m_geometry.commandRows = pitchY > 0 ? (grid.Height() - S(2) - border) / pitchY : 0;
    // A second row count for when the commands need several pages: the arrows then occupy the
    // lower edge, so their height and a wider gap are taken off.
    m_geometry.commandRowsPaged = pitchY > 0 ? (grid.Height() - S(4) - arrowH - border) / pitchY : 0;
    const int32_t inset = border / 2 + S(2);
    m_geometry.commandArea = {grid.left + inset, grid.top + inset, grid.right - inset, grid.bottom - inset};
}

void CUnitDesignerDialog::CreateDesignListButtons(const SUiRect& area)
{
    // The close skin's width serves as the side for every button here, whichever skin it wears, so
    // the row is made of equal squares.
    const int32_t side = std::abs(PanelSkinWidth(kSkinClose));
    const int32_t top = area.top;
    int32_t right = area.right;
    CGameInterface* controller = InterfaceController();
    const bool profile = controller != nullptr && controller->GetPlayerProfile() != nullptr;
    const bool tooltips = PanelConsoleVariables().showOtherToolTips != 0;
    struct SListButton {
        int32_t id, skin;
        const char* tooltip;
    };
    const SListButton buttons[4] = {{DesignerItem::Store, kSkinStore, "translateContructorButtonSave"},
                                    {DesignerItem::Delete, kSkinClose, "translateContructorButtonDelete"},
                                    {DesignerItem::MoveRight, kSkinMoveRight, "translateContructorButtonMoveRight"},
                                    {DesignerItem::MoveLeft, kSkinMoveLeft, "translateContructorButtonMoveLeft"}};
    // Laid out from the right edge leftwards, so the first entry stands furthest right.
    for (const SListButton& b : buttons) {
        // Storing needs a player profile. The skip happens before the position moves on, so the
        // remaining buttons close up and leave no gap.
        if (b.id == DesignerItem::Store && !profile)
            continue;
        TRefPtr<CButton> button = Make<CButton>();
        button->Create(CRefWString(), kPlainStyle, {right - side, top, right, top + side}, this, b.id,
                       PanelSkinAt(b.skin));
        if (tooltips)
            AddFixedTooltip(button.Get(), Plain(b.tooltip));
        right -= side;
    }
}

void CUnitDesignerDialog::CreateNewDesignButton(const SUiRect& square)
{
    const float s = Toolkit().GetVerticalScale();
    const int32_t size = m_geometry.cellSize;
    const int32_t left = square.left + DesignerScaled(7, s);
    // Lifts the button off the lower edge by half the heights of the frame, tab and tab body
    // skins, added together.
    const int32_t bottom = square.bottom - std::abs(PanelSkinHeight(kSkinFrame)) / 2 -
                           std::abs(PanelSkinHeight(kSkinTabs)) / 2 - std::abs(PanelSkinHeight(kSkinTabBody)) / 2;
    TRefPtr<CAnimButton> button = Make<CAnimButton>();
    if (!button->Create(kPlainStyle, {left, bottom - size, left + size, bottom}, this, DesignerItem::NewDesign, nullptr))
        return;
    CPreviewMeshes meshes;
    SPreviewSetting setting;
    const bool found = LoadRacePreviewMeshes(kNewDesignMesh, meshes, 1, &setting);
    // The loaded setting is passed on only when the load succeeded; otherwise PreviewView gets
    // null and has to supply the view itself.
    const SPreviewSetting view = PreviewView(found ? &setting : nullptr);
    button->SetMeshes(meshes.Slots(), SideColour(), view.z, view.x, view.y, view.alpha, view.beta);
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    if (console.animUseConsole != 0)
        button->SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
    else
        button->SetRotation(0.125f, 0.0f, 0.0f);
    const CRefWString caption = Plain("translateConstructorNew");
    // The same option as in the element strip: the caption becomes a tooltip or a text over the
    // top of the button, with room for two lines. If the button could not be created, neither is
    // made.
    if (m_options.descriptionsAsTooltips != 0) {
        AddFixedTooltip(button.Get(), caption);
    } else {
        const int32_t line = LineHeightOf(kSkinNewCaption);
        const SUiRect r = button->GetRect();
        Make<CStaticText>()->Create(caption, kPlainStyle, {r.left, r.top, r.right, r.top + 2 * line}, this,
                                    DesignerItem::NewCaption, PanelSkinAt(kSkinNewCaption));
    }
}

void CUnitDesignerDialog::CreateDesignPages(const SUiRect& area)
{
    const int32_t half = std::abs(PanelSkinHeight(kSkinFrame)) / 2;
    m_designTabs = Make<CTabControl>();
    if (!m_designTabs->Create(kPlainStyle, {area.left + half, area.top + half, area.right - half, area.bottom - half},
                              this, DesignerItem::DesignTabs, PanelSkinAt(kSkinTabs))) {
        // Without the tab control no page is created and m_pages stays empty, so code using either
        // must allow for that.
        m_designTabs = TRefPtr<CTabControl>();
        return;
    }
    std::vector<SPageMasks> pages{kTanksPage, kAircraftPage};
    CWorldPlayer* worldPlayer = WorldPlayer();
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    const SParameterRecord* race = player != nullptr ? GetRaceRecord(player->race) : nullptr;
    // The extra page needs a race record with bit 0 of its flag word set, and worlds that admit
    // it. It goes in before the civil page, whose index is therefore 2 or 3; do not rely on a
    // fixed number for it.
    if (race != nullptr && (race->GetValue(kRaceFlagsValue) & 1) != 0 && OpenWorldsAdmitSecondKind())
        pages.push_back(kSecondKindPage);
    pages.push_back(kCivilPage);
    const bool tooltips = PanelConsoleVariables().showTabToolTips != 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        TRefPtr<CDesignTabPanel> page =
            TRefPtr<CDesignTabPanel>::Adopt(new CDesignTabPanel(this, pages[i].kind, pages[i].role, pages[i].data));
        const CRefWString title = page->GetTitle();
        // The page's place in the vector is also its tab number. Pages are appended to m_pages in
        // the same order, so an index into m_pages and a tab index name the same page.
        page->CreateInTab(m_designTabs.Get(), static_cast<int32_t>(i), title, title, nullptr, nullptr);
        page->Refill();
        m_pages.push_back(page);
        if (tooltips)
            AddFixedTooltip(m_designTabs->GetTab(static_cast<int32_t>(i)), title);
    }
    // The first page is selected only after all pages have been added and filled.
    m_designTabs->SelectPage(0);
}
