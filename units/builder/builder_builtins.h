#pragma once
// The builder's script built-ins: binding them to their indices (with the unit built-ins).

void BindBuilderBuiltins(bool bind);
