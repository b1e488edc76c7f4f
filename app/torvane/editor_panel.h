#pragma once
// The level editor's tool panel in the interface's panel: the tab control its pages go into, and
// the procedure that hands the panel's messages to the editor while it runs.

#include "ui/dialog.h"

// Puts the tab control into the editor's panel and has the editor build its pages there.
void AddEditorToolPanel(CDialog* panel);
// The procedure of the interface's windows: the editor panel's messages go to the editor,
// everything else as the interface's own window procedure handles it.
int32_t EditorPanelProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
