// The about box: what its definition lays out, how it is shown at a place and closed by its
// button while modal, what it paints, and the program's pictures loaded by name.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include "app/aboutme.h"
#include "controls/dtmisc.h"
#include "platform/components/dslabel.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/buttons.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formreader.h"
#include "platform/ui/forms.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/ui_support.h" // App()

namespace {

QWidget* FrameOf(TForm* f)
{
    return reinterpret_cast<QWidget*>(f->Frame());
}

// What the control's last real paint left in its back buffer (for a see-through control, composed
// over what lies beneath it in the window).
struct Painted {
    TBitmap* buffer;
    explicit Painted(TControl* c) : buffer(&c->Widget()->Buffer()) { c->Repaint(); }
    TColor At(int x, int y) const { return PixelToColor(buffer->ScanLine(y)[x] & 0xFFFFFF); }
};

TColor PixelOf(const TBitmap& b, int x, int y)
{
    return PixelToColor(b.ScanLine(y)[x] & 0xFFFFFF);
}

// Runs a step from inside the modal loop once the box is the active modal window; a box still up
// after five seconds is closed so that a broken click fails the test instead of hanging it. The
// timers live as long as this object, so none fires after the test.
struct WhileModal {
    QTimer poll, guard;
    WhileModal(TAboutBox* box, std::function<void()> step)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, box, step] {
            if (QApplication::activeModalWidget() != FrameOf(box))
                return;
            poll.stop();
            step();
        });
        QObject::connect(&guard, &QTimer::timeout, [box] {
            if (box->Modal()) {
                ADD_FAILURE() << "the about box was still open";
                box->SetModalResult(mrCancel);
            }
        });
        guard.setSingleShot(true);
        poll.start(10);
        guard.start(5000);
    }
};

struct AboutBoxTest : ::testing::Test {
    TAboutBox* box = nullptr;
    void SetUp() override
    {
        App();
        box = new TAboutBox(&App());
        AboutBox = box;
    }
    void TearDown() override
    {
        delete box;
        QApplication::processEvents();
    }
};

TEST_F(AboutBoxTest, DefinitionLaysOutTheBox)
{
    EXPECT_EQ(box->Caption(), "About PIXMORPH");
    EXPECT_EQ(box->ClientWidth(), 356);
    EXPECT_EQ(box->ClientHeight(), 159);
    EXPECT_EQ(box->BorderStyle(), bsDialog);
    EXPECT_EQ(box->BorderIcons(), 0u);
    EXPECT_EQ(box->Font()->Name(), "System");
    EXPECT_EQ(box->Font()->Height(), -13);
    EXPECT_FALSE(box->Visible());

    struct Place {
        TControl* control;
        TControl* parent;
        int left, top, width, height;
    };
    const Place places[] = {
        {box->Panel1, box, 10, 8, 336, 132},           {box->FountainFill1, box->Panel1, 1, 1, 334, 130},
        {box->DSLabel1, box->Panel1, 74, 25, 224, 24}, {box->DSLabel2, box->Panel1, 123, 55, 131, 18},
        {box->DSLabel3, box->Panel1, 19, 97, 70, 16},  {box->Panel2, box->Panel1, 23, 19, 37, 37},
        {box->Image1, box->Panel2, 2, 2, 33, 33},      {box->BitBtn1, box->Panel1, 246, 90, 60, 29},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.control->Name());
        EXPECT_EQ(p.control->Parent(), p.parent);
        EXPECT_EQ(p.control->BoundsRect(), Bounds(p.left, p.top, p.width, p.height));
    }

    EXPECT_EQ(box->Panel1->BevelInner(), bvLowered);
    EXPECT_EQ(box->Panel1->BevelOuter(), bvNone);
    EXPECT_EQ(box->Panel2->BevelWidth(), 2);
    EXPECT_EQ(box->FountainFill1->Align(), alClient);
    EXPECT_EQ(box->FountainFill1->FromColor(), clRed);
    EXPECT_EQ(box->FountainFill1->ToColor(), clMaroon);
    EXPECT_EQ(box->FountainFill1->Steps(), 20);
    EXPECT_EQ(box->FountainFill1->Style(), fsHorizontal);
    EXPECT_EQ(box->Image1->Align(), alClient);
    EXPECT_TRUE(box->Image1->Stretch());
    EXPECT_FALSE(box->Image1->Picture()->Graphic() == nullptr);
    EXPECT_EQ(box->BitBtn1->Caption(), "");
    EXPECT_FALSE(box->BitBtn1->Glyph()->Empty());
}

TEST_F(AboutBoxTest, ShadowedLabelsCarryTheirTextsAndFonts)
{
    struct Label {
        TDSLabel* label;
        std::string caption;
        int height, offset;
    };
    const Label labels[] = {
        {box->DSLabel1, "Courtesy of Morvane", -21, 3},
        {box->DSLabel2, "pixmorph.example", -15, 2},
        {box->DSLabel3, "Version 1.1", -13, 3},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.caption);
        EXPECT_EQ(l.label->Caption(), l.caption);
        EXPECT_EQ(l.label->Font()->Name(), "Arial");
        EXPECT_EQ(l.label->Font()->Height(), l.height);
        EXPECT_EQ(l.label->Font()->Style(), static_cast<TFontStyles>(fsBold));
        EXPECT_EQ(l.label->Font()->Color(), clSilver);
        EXPECT_EQ(l.label->ShadowOffset(), l.offset);
        EXPECT_TRUE(l.label->Transparent());
        // The text stands on one line inside the label, nothing of it cut.
        TCanvas measure;
        measure.SetFont(*l.label->Font());
        EXPECT_LE(measure.TextWidth(l.caption), l.label->Width());
        EXPECT_LE(measure.TextHeight(l.caption), l.label->Height());
    }
}

TEST_F(AboutBoxTest, ShownAtTheGivenPlaceAndClosedByAClickOnItsButton)
{
    for (TPoint at : {Point(120, 90), Point(300, 210)}) {
        SCOPED_TRACE(at.X);
        int left = -1, top = -1;
        QPoint framePos;
        bool shown = false;
        WhileModal whileModal(box, [&] {
            left = box->Left();
            top = box->Top();
            // The outer frame's corner, where a window manager (or the offscreen platform's
            // two-pixel stand-in for one) draws a frame around the client area.
            framePos = FrameOf(box)->frameGeometry().topLeft();
            shown = box->Visible();
            QWidget* button = box->BitBtn1->Widget();
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 14));
        });
        ShowAboutAt(at.X, at.Y);
        EXPECT_TRUE(shown);
        EXPECT_EQ(left, at.X);
        EXPECT_EQ(top, at.Y);
        EXPECT_EQ(framePos, QPoint(at.X, at.Y));
        EXPECT_FALSE(box->Visible());
        EXPECT_FALSE(box->Modal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(AboutBoxTest, ItsButtonHasTheFocusOnEveryShowingSoEnterOrSpaceClosesIt)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        // A fresh box: this is its first showing.
        delete box;
        box = new TAboutBox(&App());
        AboutBox = box;
        for (int showing = 1; showing <= 2; ++showing) {
            QWidget* focused = nullptr;
            WhileModal whileModal(box, [&] {
                // The second time the offscreen platform leaves the window inactive; the
                // window's own focus is what the keyboard reaches once it is active.
                focused = showing == 1 ? QApplication::focusWidget() : FrameOf(box)->focusWidget();
                if (showing == 1 && focused)
                    QTest::keyClick(focused, key);
                else
                    box->SetModalResult(mrOk);
            });
            ShowAboutAt(100, 100);
            EXPECT_EQ(focused, box->BitBtn1->Widget()) << "showing " << showing;
            EXPECT_FALSE(box->Visible());
        }
    }
}

TEST_F(AboutBoxTest, PaintsTheGradientTheLabelsAndThePictures)
{
    box->Show();
    (void)QTest::qWaitForWindowExposed(FrameOf(box));
    QApplication::processEvents();

    // Red at the top, maroon at the bottom, band 10 of 20 in between.
    Painted fill(box->FountainFill1);
    EXPECT_EQ(fill.At(5, 2), RGB(255, 0, 0));
    EXPECT_EQ(fill.At(300, 66), RGB(188, 0, 0));
    EXPECT_EQ(fill.At(5, 129), RGB(128, 0, 0));

    // Each label shows silver letters, each letter pixel's shadow where no letter covers it, and
    // the gradient everywhere else.
    for (TDSLabel* label : {box->DSLabel1, box->DSLabel2, box->DSLabel3}) {
        SCOPED_TRACE(label->Caption());
        Painted shot(label);
        const int dx = label->Left() - box->FountainFill1->Left();
        const int dy = label->Top() - box->FountainFill1->Top();
        const int offset = label->ShadowOffset();
        int letters = 0, shadows = 0, beneath = 0, stray = 0, unshadowed = 0;
        for (int y = 0; y < label->Height(); ++y)
            for (int x = 0; x < label->Width(); ++x) {
                const TColor c = shot.At(x, y);
                if (c == clSilver) {
                    ++letters;
                    const int sx = x + offset, sy = y + offset;
                    if (sx < label->Width() && sy < label->Height() && shot.At(sx, sy) != clSilver &&
                        shot.At(sx, sy) != clBlack)
                        ++unshadowed;
                } else if (c == clBlack) {
                    ++shadows;
                } else if (c == fill.At(x + dx, y + dy)) {
                    ++beneath;
                } else {
                    ++stray;
                }
            }
        EXPECT_GT(letters, 20);
        EXPECT_GT(shadows, 20);
        EXPECT_GT(beneath, label->Width() * label->Height() / 3);
        EXPECT_EQ(stray, 0);
        EXPECT_EQ(unshadowed, 0);
    }

    // The picture is stretched over the whole image control (nearest neighbour).
    TBitmap picture;
    ASSERT_TRUE(LoadBitmapResource("about_image", picture));
    Painted image(box->Image1);
    const int w = box->Image1->Width(), h = box->Image1->Height();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.At(x, y) != PixelOf(picture, x * picture.Width() / w, y * picture.Height() / h))
                ++wrong;
    EXPECT_EQ(wrong, 0);

    // The check mark is drawn in green, its background leaves the button face showing.
    Painted button(box->BitBtn1);
    int green = 0, olive = 0;
    for (int y = 0; y < box->BitBtn1->Height(); ++y)
        for (int x = 0; x < box->BitBtn1->Width(); ++x) {
            green += button.At(x, y) == clGreen;
            olive += button.At(x, y) == clOlive;
        }
    EXPECT_GT(green, 30);
    EXPECT_EQ(olive, 0);
}

// Every picture of the program loads by its name; a glyph's bottom-left pixel, its transparent
// colour, is the olive of its background.
TEST(ProgramPictures, LoadByName)
{
    struct Picture {
        const char* name;
        int width, height;
        TColor corner;
    };
    const Picture pictures[] = {
        {"ks_ico", 24, 20, clOlive},       {"ks_bmp", 24, 20, clOlive},      {"ks_bulb", 24, 20, clOlive},
        {"ks_logo", 24, 20, clOlive},      {"ks_help", 24, 20, clOlive},     {"ks_close", 24, 20, clOlive},
        {"tb_convert", 32, 20, clOlive},   {"tb_copyfile", 40, 20, clOlive}, {"tb_newdir", 20, 20, clOlive},
        {"tb_clip", 20, 20, clOlive},      {"tb_trash", 20, 20, clOlive},    {"tb_sizer", 20, 20, clOlive},
        {"about_image", 32, 32, clSilver}, {"about_ok", 18, 18, clOlive},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        TBitmap b;
        ASSERT_TRUE(LoadBitmapResource(p.name, b));
        EXPECT_EQ(b.Width(), p.width);
        EXPECT_EQ(b.Height(), p.height);
        EXPECT_EQ(PixelOf(b, 0, b.Height() - 1), p.corner);
        // Something is drawn on the background.
        int drawn = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                drawn += PixelOf(b, x, y) != p.corner;
        EXPECT_GT(drawn, b.Width() * b.Height() / 8);
    }
}

} // namespace
