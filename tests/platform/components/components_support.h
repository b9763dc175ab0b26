#pragma once
// Shared by the component tests: the application object, a shown form and input helpers.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include "platform/graphics/graphics.h"
#include "platform/ui/forms.h"
#include "platform/ui/widget_p.h"

inline TApplication& App()
{
    // One application object per test program, whichever test file makes it first.
    static TApplication* app = Application ? Application : new TApplication();
    return *app;
}

inline QWidget* W(TControl* c)
{
    return c->Widget();
}
inline QWidget* FrameOf(TForm* f)
{
    return reinterpret_cast<QWidget*>(f->Frame());
}

inline void ShowAndWait(TForm* f)
{
    f->Show();
    (void)QTest::qWaitForWindowExposed(FrameOf(f));
    QApplication::processEvents();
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
