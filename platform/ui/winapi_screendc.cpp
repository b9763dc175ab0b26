/*
 * Lets code draw over the whole screen by way of a shared picture. The first GetDC starts a
 * session with a snapshot and an equal picture, and contexts made during the session draw into
 * that picture. ReleaseDC compares the two: while they differ it shows the picture on overlay
 * widgets inside the visible top-level windows, and once they match it ends the session.
 */
#include "platform/ui/winapi_screendc.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>
#include "platform/graphics/graphics.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/screen.h"
#include "platform/ui/winapi_p.h"
#include "platform/ui/winapi_regions.h"

namespace {
class OverlayWidget : public QWidget {
public:
    OverlayWidget(QWidget* parent) : QWidget(parent)
    {
        // The overlay covers its whole window, so mouse events have to pass through it to the
        // controls beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        setFocusPolicy(Qt::NoFocus);
    }
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
};

struct OverlaySession {
    TRect screen;
    std::vector<uint32_t> snapshot;
    TBitmap picture;
    std::map<QWidget*, QPointer<OverlayWidget>> overlays;
};
std::unique_ptr<OverlaySession> g_overlay;
} // namespace

struct ScreenDC {
    TCanvas canvas;
};

HDC GetDC(HWND wnd)
{
    if (wnd)
        return nullptr;
    if (!g_overlay) {
        g_overlay = std::make_unique<OverlaySession>();
        int w = Screen ? Screen->Width() : 640, h = Screen ? Screen->Height() : 480;
        g_overlay->screen = Rect(0, 0, w, h);
        g_overlay->snapshot = GrabScreen(g_overlay->screen);
        g_overlay->picture.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                g_overlay->picture.ScanLine(y)[x] =
                    g_overlay->snapshot[static_cast<size_t>(y) * w + x] & 0x00FFFFFFu;
    }
    auto* dc = new ScreenDC;
    // The canvas draws into the session's picture, so the drawing outlives the context that made
    // it.
    dc->canvas.BindWhole(&g_overlay->picture);
    return dc;
}

TCanvas* ScreenCanvas(HDC dc)
{
    return dc ? &dc->canvas : nullptr;
}

int ReleaseDC(HWND, HDC dc)
{
    if (!dc)
        return 0;
    delete dc;
    if (!g_overlay)
        return 1;
    OverlaySession& s = *g_overlay;
    int w = s.picture.Width(), h = s.picture.Height();
    bool same = true;
    for (int y = 0; y < h && same; ++y) {
        const uint32_t* row = s.picture.ScanLine(y);
        const uint32_t* snap = s.snapshot.data() + static_cast<size_t>(y) * w;
        // The snapshot carries 0xFF in the top byte and the picture started with 0 there, so just
        // the colour bits are compared.
        for (int x = 0; x < w; ++x)
            if ((row[x] ^ snap[x]) & 0x00FFFFFFu) {
                same = false;
                break;
            }
    }
    // Inverting 0x008080 gives 0xFF7F7F and inverting again restores it, so a removed XOR outline
    // ends up here. The next GetDC then takes a new snapshot.
    if (same) {
        for (auto& [top, overlay] : s.overlays)
            delete overlay.data();
        g_overlay.reset();
        return 1;
    }
    QImage whole = BufferImage(s.picture);
    for (const QPointer<QWidget>& entry : std::vector<QPointer<QWidget>>(ZOrder())) {
        QWidget* top = entry.data();
        if (!top || !top->isVisible())
            continue;
        // The overlay is a Qt child of its window and dies with it; the QPointer then reads null,
        // and a new overlay is made when needed.
        QPointer<OverlayWidget>& ov = s.overlays[top];
        if (!ov)
            ov = new OverlayWidget(top);
        QRect g = top->geometry();
        ov->setGeometry(0, 0, g.width(), g.height());
        ov->image = whole.copy(g);
        ov->show();
        ov->raise();
        ov->update();
    }
    return 1;
}
