#pragma once
// What the main window and its helpers share: the images of the source directory, the surface
// the selected one is rendered on, and the flags of the run. The main window owns one; nothing
// of it is application-wide.
#include <memory>
#include "app/catalogue.h"
#include "platform/graphics/bitmap.h"

struct TMainState {
    // Made with the window, before its definition is read; released by its close step.
    std::unique_ptr<TCatalogue> Catalogue = std::make_unique<TCatalogue>();
    std::unique_ptr<TBitmap> RenderBitmap = std::make_unique<TBitmap>();
    // True: the catalogue holds icons from "*.ico" files; false: bitmaps from "*.bmp" files.
    bool IcoMode = true;
    // Set by the first scan that finds an image.
    bool FirstScanDone = false;
    // The tree's directory notifications are acted on only from the end of the show step.
    bool DirEventsOn = false;
};
