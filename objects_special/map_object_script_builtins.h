#pragma once
// The mission script type's built-ins that place and take away map objects by template name:
// CreateArtefact and CreateArtefact2 (with an owning player), RemoveArtefact (any artefact on a
// tile, or only one of a named template) and CreatePassive. They work on the mission's own
// world; the objects they make are held by the world's cell lists, and the script gets their
// handles without a reference of its own.

void BindMissionArtefactBuiltins(bool bind);
