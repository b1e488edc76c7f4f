#pragma once
// The tick order in a saved game: the objects of the saved worlds in the order the tick roster
// walks them, as references into the saved object graph. Loading puts the roster back into that
// order, so that a loaded game ticks on exactly as the game that was saved (the cell lists alone
// give the objects back cell by cell). The block follows everything else in the file: a save
// written without it loads with the order of its cell lists.

class CObjectStream;

void WriteTickOrder(CObjectStream& stream);
// 1 when the order was read or the file ends before it; 0 (the stream refused) for a damaged
// block: a wrong mark, a count beyond the roster, or a reference to an object that ticks nowhere.
int ReadTickOrder(CObjectStream& stream);
