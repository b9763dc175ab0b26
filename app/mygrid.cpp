#include "app/mygrid.h"
#include "platform/ui/formreader.h"

// Characters reach the window's key handling whatever the grid's options say.
LRESULT TMyGrid::GetDialogCode() { return DialogCode; }

namespace {
void RegisterMyGrid() { TClassRegistry::Register<TMyGrid, TDrawGrid>("TMyGrid"); }
TClassRegistrar registerMyGrid(&RegisterMyGrid, 50);
} // namespace
