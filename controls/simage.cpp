/*
 * Registers the control for the form reader and, once loading is done, fixes three of its layout
 * switches.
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

namespace {
void RegisterSimage() { TClassRegistry::Register<TSimage, TImage>("TSimage"); }
TClassRegistrar registerSimage(&RegisterSimage, 50);
} // namespace
