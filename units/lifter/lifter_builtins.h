#pragma once
// The lifter built-ins (indices 302 to 319): the operations through which a lifter's script marks
// places, finds a place to put its load down, tests a place and gives the lift orders. Bound with
// the unit built-ins.

void BindLifterBuiltins(bool bind);
