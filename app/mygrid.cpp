#include "app/mygrid.h"
#include "platform/ui/formreader.h"

// Characters reach the window's key handling whatever the grid's options say.
LRESULT TMyGrid::GetDialogCode()
{
    return DialogCode;
}

void RegisterMyGrid()
{
    TClassRegistry::Register<TMyGrid, TDrawGrid>("TMyGrid");
}
