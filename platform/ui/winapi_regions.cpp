/*
 * Gives windows a shape and takes pictures of the screen. SetWindowRgn keeps the caller's region
 * in a map keyed by control and puts the same shape on the Qt widget as a mask, while GetWindowRgn
 * reads the map. GrabScreen asks Qt for the real screen where the platform allows it and otherwise
 * paints the application's own windows, clipped by their masks.
 */
#include "platform/ui/winapi_regions.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include "platform/graphics/graphics.h"
#include "platform/ui/controls.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_p.h"

bool ReadsRealScreen()
{
    QString name = QGuiApplication::platformName();
    return name == "xcb" || name == "windows" || name == "cocoa";
}

namespace {
std::map<const TControl*, std::unique_ptr<TRegion>>& Regions()
{
    static std::map<const TControl*, std::unique_ptr<TRegion>> regions;
    return regions;
}
} // namespace

int SetWindowRgn(HWND wnd, TRegion* region, bool redraw)
{
    QWidget* top = TopLevelOf(wnd);
    if (!wnd) {
        delete region;
        return 0;
    }
    // The mask goes on the top-level widget when there is one, though the region is stored under
    // wnd itself.
    QWidget* target = top ? top : wnd->Widget();
    if (!region) {
        Regions().erase(wnd);
        target->clearMask();
    } else {
        QRegion mask;
        for (const TRect& r : region->Rects())
            mask += QRect(r.Left, r.Top, r.Width(), r.Height());
        // The map takes ownership here and frees the region stored for wnd before, if there was
        // one.
        Regions()[wnd].reset(region);
        target->setMask(mask);
    }
    if (redraw)
        target->update();
    return 1;
}

bool GetWindowRgn(HWND wnd, TRegion* out)
{
    auto it = Regions().find(wnd);
    if (it == Regions().end())
        return false;
    if (out)
        *out = *it->second;
    return true;
}

std::vector<uint32_t> GrabScreen(const TRect& r, const TWinControl* exclude)
{
    int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
    // At least 1 by 1, because a null QImage cannot be painted on. The result still has w * h
    // pixels, so an empty rectangle yields an empty vector.
    QImage picture(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(ColorToPixel(DesktopColor)));
    QWidget* excluded = exclude ? TopLevelOf(const_cast<TWinControl*>(exclude)) : nullptr;
    if (ReadsRealScreen()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QPixmap shot = s->grabWindow(0, r.Left, r.Top, w, h);
            if (!shot.isNull()) {
                QPainter p(&picture);
                p.drawPixmap(0, 0, shot);
            }
        }
    } else {
        // No screen to read: our own windows over the desktop colour, bottom first.
        QPainter p(&picture);
        // grab() below can run paint code that changes the stacking list, hence the copy; a
        // QPointer reads null once its window is destroyed.
        for (const QPointer<QWidget>& entry : std::vector<QPointer<QWidget>>(ZOrder())) {
            QWidget* top = entry.data();
            if (!top || top == excluded || !top->isVisible())
                continue;
            QBackingStore* store = top->backingStore();
            QPaintDevice* dev = store ? store->paintDevice() : nullptr;
            // With r starting at (80, 40), a window at (100, 50) is drawn at (20, 10).
            QPoint at = top->geometry().topLeft() - QPoint(r.Left, r.Top);
            QRegion mask = top->mask();
            if (!mask.isEmpty())
                p.setClipRegion(mask.translated(at));
            if (dev && dev->devType() == QInternal::Image)
                p.drawImage(at, *static_cast<QImage*>(dev));
            else
                p.drawPixmap(at, top->grab());
            p.setClipping(false);
        }
    }
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * w, picture.constScanLine(y),
                    static_cast<size_t>(w) * 4);
    return out;
}
