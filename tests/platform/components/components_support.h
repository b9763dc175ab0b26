#pragma once
// Shared by the component tests: the application object, a shown form and input helpers.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include "platform/graphics/graphics.h"
#include "platform/ui/forms.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/ui_support.h" // App(), W(), ShowAndWait()

inline QWidget* FrameOf(TForm* f)
{
    return reinterpret_cast<QWidget*>(f->Frame());
}

// A form for one test, deleted at the end.
struct FormFixture : ::testing::Test {
    void SetUp() override
    {
        App();
        form = new TForm(&App());
        form->SetBounds(100, 100, 320, 240);
    }
    void TearDown() override
    {
        delete form;
        QApplication::processEvents();
    }
    TForm* form = nullptr;
};

// What a control shows: its widget rendered into an image, as 0x00BBGGRR colours.
inline QImage Grab(TControl* c)
{
    QApplication::processEvents();
    // The buffer's pixels carry no alpha, so the colour is read without conversion.
    return W(c)->grab().toImage();
}
inline TColor PixelAt(const QImage& img, int x, int y)
{
    const QRgb p = img.pixel(x, y) & 0xFFFFFF;
    return RGB(qRed(p), qGreen(p), qBlue(p));
}
