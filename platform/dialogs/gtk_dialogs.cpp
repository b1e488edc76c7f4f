/*
 * Turns dialog templates into modal GTK windows and passes what the user does to a procedure
 * object. The constructor builds the widgets, Run lets the procedure prepare them, shows the
 * window and spins a main loop of its own until End, then says goodbye through OnDestroy. GTK
 * signals carry a small binding of dialog and control id and all end in Deliver, which drops them
 * while the code itself is changing controls or once the dialog has ended. Posted commands take
 * the same path from an idle callback. DialogsAvailable initialises GTK, so the public functions
 * ask it before they create a widget.
 */
#include "platform/dialogs/dialogs.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Pixels per dialog unit for the templates' 8-point font (base units 6 x 13 per 4 x 8 units).
constexpr double kUnitX = 6.0 / 4.0;
constexpr double kUnitY = 13.0 / 8.0;

// Adding 0.5 before the cut rounds to the nearest pixel for sizes and positions from 0 up: 7 units
// across are 10.5 and become 11, 14 units down are 22.75 and become 23.
int PixelsX(int units) { return int(units * kUnitX + 0.5); }
int PixelsY(int units) { return int(units * kUnitY + 0.5); }

struct SControl {
    EDialogControl kind = EDialogControl::Other;
    GtkWidget* widget = nullptr; // what is placed and shown (a list's scrolled window)
    GtkWidget* inner = nullptr;  // the tree view of a list, else the widget itself
    // Set for list boxes only, and tested elsewhere to tell them from other controls. Not owned:
    // the tree view keeps the store alive.
    GtkListStore* lines = nullptr;
    // For list boxes its size is the bound that SetCurrentLine checks, so it has to change
    // together with the rows on screen.
    std::vector<std::string> texts; // list lines as given
    // What GetText returns; SetText must update it along with the widget.
    std::string text;
};

// Signal handlers and the idle callback hold this object's address, so it must stay where it is
// for as long as its window exists.
class CGtkDialog final : public IDialog {
public:
    // Creates everything without showing it, so that OnInit can still fill and change the controls
    // before the user sees them.
    CGtkDialog(const SDialogTemplate& layout, IDialogProcedure& procedure, GtkWindow* owner) : m_procedure(procedure)
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_window), layout.caption.c_str());
        gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);
        gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_position(GTK_WINDOW(m_window), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
        if (owner != nullptr)
            gtk_window_set_transient_for(GTK_WINDOW(m_window), owner);
        m_fixed = gtk_fixed_new();
        gtk_widget_set_size_request(m_fixed, PixelsX(layout.width), PixelsY(layout.height));
        gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
        g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
        m_caption = layout.caption;
        // The rule covers the whole screen, so it also reaches dialogs that are already open.
        UseTemplateFont(layout.fontSize);

        GSList* radioGroup = nullptr;
        for (const SDialogItem& item : layout.items) {
            // Radio buttons join the group of the one before them. A button with the group style,
            // or any other kind of control in between, starts a new group: radio, radio, label,
            // radio gives a pair and a single one.
            if (item.kind != EDialogControl::RadioButton || (item.style & DialogStyle::kGroup))
                radioGroup = nullptr;
            SControl control;
            control.kind = item.kind;
            control.text = item.text;
            Make(item, &control, &radioGroup);
            // Make creates no widget for kind Other. Such items are left out of m_controls, so
            // HasControl is false for them and the setters ignore them.
            if (control.widget == nullptr)
                continue;
            gtk_widget_set_size_request(control.widget, PixelsX(item.width), PixelsY(item.height));
            gtk_fixed_put(GTK_FIXED(m_fixed), control.widget, PixelsX(item.x), PixelsY(item.y));
            if (item.style & DialogStyle::kDisabled)
                gtk_widget_set_sensitive(control.widget, FALSE);
            // Only noted here; Run reads it when it decides which widgets to show.
            m_hidden[item.id] = !(item.style & DialogStyle::kVisible);
            m_controls[item.id] = std::move(control);
        }
    }

    ~CGtkDialog() override
    {
        // An idle callback still waiting would otherwise run later with a pointer to a destroyed
        // dialog. The bindings are members and go after this body, so they outlast the window
        // whose signals use them.
        if (m_idle != 0)
            g_source_remove(m_idle);
        gtk_widget_destroy(m_window);
    }

    int Run()
    {
        // Changes made by OnInit must not come back to the procedure as commands from the user.
        ++m_quiet;
        m_procedure.OnInit(*this);
        --m_quiet;
        // If OnInit already called End, the window is never shown and no loop runs, but OnDestroy
        // is still called and the result returned.
        if (!m_ended) {
            gtk_widget_show(m_fixed);
            for (auto& [id, control] : m_controls) {
                if (m_hidden[id])
                    continue;
                gtk_widget_show(control.widget);
                // A list is a scrolled window with a tree view inside, and gtk_widget_show does
                // not reach into children, so both need showing.
                if (control.inner != control.widget)
                    gtk_widget_show(control.inner);
            }
            gtk_widget_show(m_window);
            gtk_window_present(GTK_WINDOW(m_window));
            // Each dialog has its own loop, so ending a child dialog leaves its parent's loop
            // running.
            m_loop = g_main_loop_new(nullptr, FALSE);
            g_main_loop_run(m_loop);
            g_main_loop_unref(m_loop);
            m_loop = nullptr;
        }
        // The window and its controls still exist here, so the procedure can read them one last
        // time.
        m_procedure.OnDestroy(*this);
        return m_result;
    }

    bool HasControl(int id) const override { return m_controls.count(id) != 0; }

    std::string GetText(int id) const override
    {
        if (id == 0)
            return m_caption;
        const SControl* c = Find(id);
        return c != nullptr ? c->text : std::string();
    }

    void SetText(int id, const std::string& text) override
    {
        // Id 0 means the caption, so a control with id 0 cannot be reached through this method.
        if (id == 0) {
            m_caption = text;
            gtk_window_set_title(GTK_WINDOW(m_window), text.c_str());
            return;
        }
        SControl* c = Find(id);
        if (c == nullptr)
            return;
        c->text = text;
        switch (c->kind) {
        case EDialogControl::GroupBox:
            gtk_frame_set_label(GTK_FRAME(c->widget), text.c_str());
            break;
        case EDialogControl::LeftText:
        case EDialogControl::CentredText:
        case EDialogControl::RightText:
            gtk_label_set_text(GTK_LABEL(c->widget), text.c_str());
            break;
        case EDialogControl::PushButton:
        case EDialogControl::DefaultPushButton:
        case EDialogControl::CheckBox:
        case EDialogControl::RadioButton:
            gtk_button_set_label(GTK_BUTTON(c->widget), text.c_str());
            break;
        // Lists and combo boxes show no text of their own; for them only the remembered copy
        // changes.
        default:
            break;
        }
    }

    void Show(int id, bool shown) override
    {
        SControl* c = Find(id);
        if (c == nullptr)
            return;
        // Before the window is visible the wish is only stored, and Run applies it. This is how
        // OnInit can show or hide controls.
        m_hidden[id] = !shown;
        if (!gtk_widget_get_visible(m_window))
            return; // shown with the dialog
        if (shown) {
            gtk_widget_show(c->widget);
            gtk_widget_show(c->inner);
        } else {
            gtk_widget_hide(c->widget);
        }
    }

    void Check(int id, bool checked) override
    {
        SControl* c = Find(id);
        if (c == nullptr || !GTK_IS_TOGGLE_BUTTON(c->widget))
            return;
        // GTK sends its click and toggle signals from inside the call below, so holding m_quiet
        // around it is enough to keep them from the procedure.
        ++m_quiet;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->widget), checked);
        --m_quiet;
    }

    bool IsChecked(int id) const override
    {
        const SControl* c = Find(id);
        return c != nullptr && GTK_IS_TOGGLE_BUTTON(c->widget) &&
               gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->widget));
    }

    void ClearList(int id) override
    {
        SControl* c = Find(id);
        if (c == nullptr)
            return;
        // Removing the selected line changes the selection, which would otherwise be reported as a
        // choice by the user.
        ++m_quiet;
        c->texts.clear();
        if (c->lines != nullptr)
            gtk_list_store_clear(c->lines);
        else if (c->kind == EDialogControl::ComboBox)
            gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(c->widget));
        --m_quiet;
    }

    void AddLine(int id, const std::string& line) override
    {
        SControl* c = Find(id);
        if (c == nullptr)
            return;
        ++m_quiet;
        c->texts.push_back(line);
        if (c->lines != nullptr) {
            // The text up to the first tab goes into the first column, the rest into the second.
            const size_t tab = line.find('\t');
            const std::string first = line.substr(0, tab);
            // Skips a run of tabs, so several count as one. In "Size", two tabs, "800", the first
            // tab is at 4 and the rest starts at 6, giving "Size" and "800". Without a tab the
            // search starts at the end of the line, finds nothing and leaves the second column
            // empty.
            const size_t rest = line.find_first_not_of('\t', tab == std::string::npos ? line.size() : tab);
            const std::string second = rest == std::string::npos ? std::string() : line.substr(rest);
            GtkTreeIter row;
            gtk_list_store_append(c->lines, &row);
            gtk_list_store_set(c->lines, &row, 0, first.c_str(), 1, second.c_str(), -1);
        } else if (c->kind == EDialogControl::ComboBox) {
            gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c->widget), line.c_str());
        }
        --m_quiet;
    }

    int CurrentLine(int id) const override
    {
        const SControl* c = Find(id);
        if (c == nullptr)
            return -1;
        if (c->kind == EDialogControl::ComboBox)
            return gtk_combo_box_get_active(GTK_COMBO_BOX(c->widget));
        if (c->lines == nullptr)
            return -1;
        GtkTreeModel* model = nullptr;
        GtkTreeIter row;
        if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(c->inner)), &model, &row))
            return -1;
        GtkTreePath* path = gtk_tree_model_get_path(model, &row);
        // The store is flat, so the path has a single index, which is the row number counted from
        // 0.
        const int line = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
        return line;
    }

    void SetCurrentLine(int id, int line) override
    {
        SControl* c = Find(id);
        if (c == nullptr)
            return;
        ++m_quiet;
        if (c->kind == EDialogControl::ComboBox) {
            // Passing -1 leaves the combo box without a current line.
            gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget), line);
        } else if (c->lines != nullptr) {
            GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->inner));
            // For a list box, -1 and any line past the end clear the selection instead of failing.
            if (line < 0 || line >= int(c->texts.size())) {
                gtk_tree_selection_unselect_all(selection);
            } else {
                GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
                gtk_tree_selection_select_path(selection, path);
                // Selecting a row does not bring it into view, so it is scrolled to as well.
                gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(c->inner), path, nullptr, FALSE, 0, 0);
                gtk_tree_path_free(path);
            }
        }
        --m_quiet;
    }

    void SetTabStop(int id, int dialogUnits) override
    {
        SControl* c = Find(id);
        if (c == nullptr || c->lines == nullptr)
            return;
        GtkTreeViewColumn* first = gtk_tree_view_get_column(GTK_TREE_VIEW(c->inner), 0);
        // The text after the tab lives in the second column, so a minimum width for the first one
        // acts as the tab stop. A longer first text can still push it further right.
        gtk_tree_view_column_set_min_width(first, PixelsX(dialogUnits));
    }

    void Enable(bool enabled) override
    {
        // Applies to the container, so controls disabled one by one keep their own setting and are
        // still disabled when the dialog is given back. The loop below handles whatever is
        // pending, so a posted command can be delivered before this method returns.
        gtk_widget_set_sensitive(m_fixed, enabled);
        // Let the window show the change before a long piece of work starts.
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }

    void PostCommand(int id) override
    {
        // The command runs from the main loop, after the current handler has returned. One idle
        // callback serves all commands waiting, in the order they were posted.
        m_posted.push_back(id);
        if (m_idle == 0)
            m_idle = g_idle_add(DeliverPosted, this);
    }

    void End(int result) override
    {
        m_result = result;
        // From here on Deliver drops every command. m_loop is null when End is called from OnInit;
        // otherwise the loop stops only after the running handler returns, so code after End in a
        // procedure still runs.
        m_ended = true;
        if (m_loop != nullptr)
            g_main_loop_quit(m_loop);
    }

    int MessageBox(const std::string& text, const std::string& caption, EMessageButtons buttons) override
    {
        return RunMessageBox(GTK_WINDOW(m_window), text, caption, buttons);
    }

    int RunChild(const SDialogTemplate& layout, IDialogProcedure& procedure) override
    {
        // Runs a nested loop inside the parent's handler; the child's window is destroyed when
        // this method returns.
        CGtkDialog child(layout, procedure, GTK_WINDOW(m_window));
        return child.Run();
    }

    static int RunMessageBox(GtkWindow* owner, const std::string& text, const std::string& caption,
                             EMessageButtons buttons)
    {
        const bool yesNo = buttons == EMessageButtons::YesNo;
        // The text goes in through "%s" because GTK treats this argument as a printf format, and a
        // percent sign in the message would be misread.
        GtkWidget* box =
            gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, yesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                   yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
        const int response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        if (!yesNo)
            return kAnswerOk;
        // Every response but Yes counts as No, including closing the box.
        return response == GTK_RESPONSE_YES ? kAnswerYes : kAnswerNo;
    }

private:
    // Dialog units are measured in the template's font: the dialogs' texts use its size.
    static void UseTemplateFont(int points)
    {
        // Remembers the last size, so opening dialogs with the same font size in a row installs
        // the rule once. Missing or negative sizes leave the current font alone.
        static int applied = 0;
        if (points <= 0 || points == applied)
            return;
        applied = points;
        GtkCssProvider* css = gtk_css_provider_new();
        const std::string rule = "* { font-size: " + std::to_string(points) + "pt; }";
        gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // The screen's style keeps its own reference to the provider, so this one can go.
        g_object_unref(css);
    }

    // Creates the widget for one template item and connects its signals. On return inner equals
    // widget, except for a list box, and both are null for kind Other.
    void Make(const SDialogItem& item, SControl* c, GSList** radioGroup)
    {
        switch (item.kind) {
        case EDialogControl::PushButton:
        case EDialogControl::DefaultPushButton:
            c->widget = gtk_button_new_with_label(item.text.c_str());
            if (item.kind == EDialogControl::DefaultPushButton) {
                // GTK takes a widget as the window's default only if it is marked as able to be
                // one, so this comes first.
                gtk_widget_set_can_default(c->widget, TRUE);
                gtk_window_set_default(GTK_WINDOW(m_window), c->widget);
            }
            Connect(c->widget, "clicked", item.id);
            break;
        case EDialogControl::CheckBox:
            c->widget = gtk_check_button_new_with_label(item.text.c_str());
            Connect(c->widget, "clicked", item.id);
            break;
        case EDialogControl::RadioButton:
            // The group is read back after each button because the list's head changes when a
            // button joins; the next radio button needs the current one.
            c->widget = gtk_radio_button_new_with_label(*radioGroup, item.text.c_str());
            *radioGroup = gtk_radio_button_get_group(GTK_RADIO_BUTTON(c->widget));
            g_signal_connect(c->widget, "toggled", G_CALLBACK(OnToggled), Bind(item.id));
            break;
        case EDialogControl::GroupBox:
            c->widget = gtk_frame_new(item.text.c_str());
            break;
        case EDialogControl::LeftText:
        case EDialogControl::CentredText:
        case EDialogControl::RightText:
            c->widget = gtk_label_new(item.text.c_str());
            gtk_label_set_xalign(GTK_LABEL(c->widget), item.kind == EDialogControl::LeftText    ? 0.0f
                                                       : item.kind == EDialogControl::RightText ? 1.0f
                                                                                                : 0.5f);
            break;
        case EDialogControl::ListBox: {
            c->lines = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
            c->inner = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c->lines));
            g_object_unref(c->lines); // the view holds it
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c->inner), FALSE);
            for (int column = 0; column < 2; ++column)
                gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(c->inner), -1, "",
                                                            gtk_cell_renderer_text_new(), "text", column, nullptr);
            c->widget = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c->widget), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(c->widget), c->inner);
            g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(c->inner)), "changed",
                             G_CALLBACK(OnSelectionChanged), Bind(item.id));
            break;
        }
        case EDialogControl::ComboBox:
            c->widget = gtk_combo_box_text_new();
            g_signal_connect(c->widget, "changed", G_CALLBACK(OnSelectionChanged), Bind(item.id));
            break;
        case EDialogControl::Other:
            break;
        }
        // Lets callers show or use inner without asking what kind of control it is.
        if (c->inner == nullptr)
            c->inner = c->widget;
    }

    // The dialog and a control id, for the signal handlers.
    struct SBinding {
        CGtkDialog* dialog;
        int id;
    };
    SBinding* Bind(int id)
    {
        // Each binding is allocated separately, so its address stays valid for GTK while the
        // vector grows.
        m_bindings.push_back(std::make_unique<SBinding>(SBinding{this, id}));
        return m_bindings.back().get();
    }
    void Connect(GtkWidget* widget, const char* signal, int id)
    {
        g_signal_connect(widget, signal, G_CALLBACK(OnClicked), Bind(id));
    }
    void Deliver(int id, int notification)
    {
        // The one gate between GTK and the procedure: nothing passes during the code's own changes
        // or after End.
        if (m_quiet == 0 && !m_ended)
            m_procedure.OnCommand(*this, id, notification);
    }

    static void OnClicked(GtkWidget*, gpointer data)
    {
        auto* b = static_cast<SBinding*>(data);
        b->dialog->Deliver(b->id, kNotifyClicked);
    }
    static void OnToggled(GtkToggleButton* button, gpointer data)
    {
        auto* b = static_cast<SBinding*>(data);
        // Choosing another radio button sends this signal twice, once for the button going off and
        // once for the one going on. Only the second becomes a command.
        if (gtk_toggle_button_get_active(button))
            b->dialog->Deliver(b->id, kNotifyClicked);
    }
    // Serves both combo boxes and tree selections. The sender differs in type and is not needed,
    // hence the plain pointer.
    static void OnSelectionChanged(gpointer, gpointer data)
    {
        auto* b = static_cast<SBinding*>(data);
        b->dialog->Deliver(b->id, kNotifySelectionChanged);
    }
    // The window's close box is the Cancel command (id 2).
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
    {
        static_cast<CGtkDialog*>(data)->Deliver(2, kNotifyClicked);
        // TRUE stops GTK from destroying the window itself; it closes only if the procedure
        // answers the command with End.
        return TRUE;
    }
    static gboolean DeliverPosted(gpointer data)
    {
        auto* d = static_cast<CGtkDialog*>(data);
        // This callback is used up once it returns, so the id is cleared first. A command posted
        // during delivery then schedules a new callback, and the destructor does not remove one
        // that is already gone.
        d->m_idle = 0;
        std::vector<int> posted;
        // Handlers may post more commands while the loop runs. Those land in the emptied member
        // and wait for the next round, so the vector being walked never changes.
        posted.swap(d->m_posted);
        for (int id : posted)
            d->Deliver(id, kNotifyClicked);
        return G_SOURCE_REMOVE;
    }

    // The pointer stays good while the dialog lives, since entries are not removed from the map
    // after construction.
    SControl* Find(int id)
    {
        auto it = m_controls.find(id);
        return it != m_controls.end() ? &it->second : nullptr;
    }
    const SControl* Find(int id) const
    {
        auto it = m_controls.find(id);
        return it != m_controls.end() ? &it->second : nullptr;
    }

    // Not owned; it must outlive the dialog.
    IDialogProcedure& m_procedure;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    std::string m_caption;
    std::map<int, SControl> m_controls;
    // The wanted state by control id, kept apart from GTK's own visibility because before Run
    // nothing is visible yet.
    std::map<int, bool> m_hidden;
    std::vector<std::unique_ptr<SBinding>> m_bindings;
    std::vector<int> m_posted;
    guint m_idle = 0;
    GMainLoop* m_loop = nullptr;
    // A counter and not a flag, because the quiet sections nest: when OnInit calls Check it goes
    // 1, 2, 1, and signals stay blocked until OnInit is done.
    int m_quiet = 0;
    int m_result = -1;
    bool m_ended = false;
};

} // namespace

bool DialogsAvailable()
{
    // The static makes GTK initialise on the first call only; later calls return the same answer,
    // even if a display has appeared since.
    static const bool available = gtk_init_check(nullptr, nullptr) != FALSE;
    return available;
}

int RunModalDialog(const SDialogTemplate& layout, IDialogProcedure& procedure)
{
    if (!DialogsAvailable())
        return kDialogNotShown;
    // With no owner the window is centred on the screen. It is destroyed on return, after the
    // result has been taken.
    CGtkDialog dialog(layout, procedure, nullptr);
    return dialog.Run();
}

int ShowMessageBox(const std::string& text, const std::string& caption, EMessageButtons buttons)
{
    // Without a display even a yes/no question is answered with kAnswerOk, so callers should
    // compare with the exact answer they need.
    if (!DialogsAvailable())
        return kAnswerOk;
    return CGtkDialog::RunMessageBox(nullptr, text, caption, buttons);
}

} // namespace platform
