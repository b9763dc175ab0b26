#pragma once
// Shared by the standard controls' tests: a shown form to place controls on and pixel reads of
// what a control painted.
#include <gtest/gtest.h>
#include <QImage>
#include "platform/graphics/graphics.h"
#include "ui_support.h"

struct ControlsFixture : ::testing::Test {
    TForm* form = nullptr;
    void SetUp() override
    {
        App();
        form = new TForm(&App());
        form->SetBounds(50, 50, 400, 300);
    }
    void TearDown() override
    {
        delete form;
        QApplication::processEvents();
    }
    template <class T> T* Add(int left, int top, int width, int height, TWinControl* parent = nullptr)
    {
        auto* c = new T(form);
        c->SetParent(parent ? parent : form);
        c->SetBounds(left, top, width, height);
        return c;
    }
    void Show() { ShowAndWait(form); }
};

// The control as it paints now, as 0x00BBGGRR colours.
struct Shot {
    QImage image;
    explicit Shot(TControl* c) : image(W(c)->grab().toImage()) {}
    TColor At(int x, int y) const { return PixelToColor(image.pixel(x, y) & 0xFFFFFF); }
};

// What the control's last real paint left in its back buffer, composed over what lies beneath it
// for a see-through control. (A grab paints into a pixmap of its own, and what lies beneath
// reaches a see-through control only from the window.)
struct Painted {
    TBitmap* buffer;
    explicit Painted(TControl* c) : buffer(&c->Widget()->Buffer()) { c->Repaint(); }
    TColor At(int x, int y) const { return PixelToColor(buffer->ScanLine(y)[x] & 0xFFFFFF); }
};

inline TColor Sys(TColor c)
{
    return ColorToRGB(c);
}
