/*
 * Fixes three layout settings after loading, so stored values cannot override them.
 */
#include "controls/simage.h"
#include "platform/ui/formreader.h"

void TSimage::Loaded()
{
    TImage::Loaded();
    SetStretch(false);
    SetAutoSize(false);
    SetCenter(false);
}

void RegisterSimage()
{
    TClassRegistry::Register<TSimage, TImage>("TSimage");
}
