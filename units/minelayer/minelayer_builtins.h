#pragma once
// The minelayer built-ins (indices 199 to 219): the mine plans and the laying through which a
// minelayer's script mines an area or a list of tiles. Bound with the unit built-ins.

void BindMineLayerBuiltins(bool bind);
