#pragma once
// The stand-in for the level editor's tool panel until its pages exist: a row of buttons in the
// editor's panel, one for each tool whose brush works (view, altitudes, terrain, resources,
// tunnels, water), the palette's buildings and scenery groups (their first object or scatter
// set), the start and mark point tools and the spectral generator. A button posts its messages
// to the editor's queue, as the panel's pages do; keys and brushes do the rest.

#include "ui/dialog.h"

// Fills the editor's panel with the buttons.
void AddEditorToolButtons(CDialog* panel);
// The procedure of the interface's windows: the buttons' clicks, everything else as the
// interface's own window procedure handles it.
int32_t EditorToolButtonsProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
