// The main window's command surface driven as a user drives it: the caption bar's buttons clicked
// and the bar dragged on the window frame, the designer's controls clicked, the stretch handles
// dragged, and the modal windows they open answered from inside their loops.
#include <sys/wait.h>
#include <unistd.h>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>
#include "app/aboutme.h"
#include "controls/handles.h"
#include "help/ropwin.h"
#include "help/troppop.h"
#include "platform/components/kstransform.h"
#include "platform/ui/buttons.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"
#include "support/qtinput.h"
#include "tests/app/app_support.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

QWidget* FrameOf(TForm* f)
{
    return reinterpret_cast<QWidget*>(f->Frame());
}

// Runs `step` from inside a modal loop once `up` says the expected window is the active modal
// one; a window still modal after five seconds is given up on, so a broken command fails the
// test instead of hanging it.
// The pollers of one test live in this context, which the fixture ends with the test, so that no
// poller can fire into a later test and reach a window that is gone.
QObject*& PollContext()
{
    static QObject* context = nullptr;
    if (!context)
        context = new QObject;
    return context;
}

void EndPolls()
{
    delete PollContext();
    PollContext() = nullptr;
}

void WhileModal(std::function<TForm*()> up, std::function<void(TForm*)> step)
{
    auto* poll = new QTimer(PollContext());
    QObject::connect(poll, &QTimer::timeout, [poll, up, step] {
        TForm* f = up();
        if (!f || QApplication::activeModalWidget() != FrameOf(f))
            return;
        poll->stop();
        poll->deleteLater();
        step(f);
    });
    poll->start(10);
    QTimer::singleShot(5000, PollContext(), [up] {
        if (TForm* f = up(); f && f->Modal()) {
            ADD_FAILURE() << "a modal window was still open";
            f->SetModalResult(mrCancel);
        }
    });
}

class CommandsFixture : public MainFormFixture {
protected:
    void TearDown() override
    {
        EndPolls();
        MainFormFixture::TearDown();
    }

    // Two icons and a 48 x 48 bitmap in c:\icons, the window started on it in icon mode.
    void StartOn(const std::string& extraSettings = "")
    {
        tmp.write("c/icons/Apple.ico", SolidIcon(kRed));
        tmp.write("c/icons/Bird.ico", SolidIcon(0xFF00FF00));
        tmp.write("c/icons/Cat.bmp", SolidBmp(48, 48, 0x000000FF));
        Settings("[General]\nSrcDirectory=c:\\icons\n" + extraSettings);
        Start();
    }
    QPoint BarButton(int n) const
    {
        const TRect r = form->Ks->ButtonRect(n);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    void ClickBar(int n)
    {
        QTest::mouseClick(FrameOf(form), Qt::LeftButton, {}, BarButton(n));
        QApplication::processEvents();
    }
    void Click(TControl* c)
    {
        QTest::mouseClick(W(c), Qt::LeftButton);
        QApplication::processEvents();
    }
    // A mouse event on the window frame at a screen position, as the window system delivers it
    // (the frame moves under the pointer while the bar is dragged).
    void SendToFrame(QEvent::Type type, QPoint screen, Qt::MouseButtons buttons)
    {
        const QPointF local = QPointF(screen - QPoint(form->Left(), form->Top()));
        QMouseEvent e(type, local, local, QPointF(screen),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(FrameOf(form), &e);
    }
    void DragBar(QPoint windowPoint, QPoint by)
    {
        const QPoint start = windowPoint + QPoint(form->Left(), form->Top());
        SendToFrame(QEvent::MouseButtonPress, start, Qt::LeftButton);
        SendToFrame(QEvent::MouseMove, start + by / 2, Qt::LeftButton);
        SendToFrame(QEvent::MouseMove, start + by, Qt::LeftButton);
        SendToFrame(QEvent::MouseButtonRelease, start + by, Qt::NoButton);
        QApplication::processEvents();
    }
    // Where the about box stood while `open` had it up; it is closed with its button.
    QPoint AboutBoxPlace(const std::function<void()>& open)
    {
        QPoint at(-1, -1);
        WhileModal([] { return AboutBox; },
                   [&at](TForm* box) {
                       at = QPoint(box->Left(), box->Top());
                       QTest::mouseClick(W(AboutBox->BitBtn1), Qt::LeftButton);
                   });
        open();
        EXPECT_FALSE(AboutBox && AboutBox->Visible());
        return at;
    }
    QPoint BesideWindow() const { return QPoint(form->Left() + 50, form->Top() + 50); }
};

TEST_F(CommandsFixture, ModeButtonRescansForBitmapsAndBackForIcons)
{
    StartOn();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Apple", "Bird"}));

    ClickBar(1);
    EXPECT_TRUE(form->Ks->Button(1)->Down());
    EXPECT_FALSE(form->AppState.IcoMode);
    EXPECT_FALSE(form->CopyBmp->Enabled());
    EXPECT_EQ(Names(), std::vector<std::string>{"Cat"});
    EXPECT_EQ(Status(), "  1 BMP files in c:\\icons");
    EXPECT_EQ(form->BmpPanel->Caption(), " BMP size = 48 x 48");

    ClickBar(1);
    EXPECT_FALSE(form->Ks->Button(1)->Down());
    EXPECT_TRUE(form->AppState.IcoMode);
    EXPECT_TRUE(form->CopyBmp->Enabled());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Apple", "Bird"}));
    EXPECT_EQ(Status(), "  2 ICO files in c:\\icons");
    EXPECT_EQ(form->BmpPanel->Caption(), " ICO size = 32 x 32");
}

TEST_F(CommandsFixture, HintsButtonSwitchesTheApplicationsHints)
{
    for (bool startOn : {false, true}) {
        SCOPED_TRACE(startOn ? "hints on at start" : "hints off at start");
        StartOn(startOn ? "Hints=1\n" : "");
        ASSERT_EQ(Application->ShowHint(), startOn);
        ClickBar(3);
        EXPECT_EQ(form->Ks->Button(3)->Down(), !startOn);
        EXPECT_EQ(Application->ShowHint(), !startOn);
        ClickBar(3);
        EXPECT_EQ(form->Ks->Button(3)->Down(), startOn);
        EXPECT_EQ(Application->ShowHint(), startOn);
        CloseForm();
    }
}

TEST_F(CommandsFixture, AboutBoxOpensBesideTheWindowAlsoAfterTheBarWasDragged)
{
    StartOn();
    ASSERT_EQ(form->Left(), 50);
    EXPECT_EQ(AboutBoxPlace([&] { ClickBar(4); }), QPoint(100, 100));
    // The test button lies under the stretch handles until the sizer button raises them.
    Click(form->CadBtn);
    EXPECT_EQ(AboutBoxPlace([&] { Click(form->TestButton); }), QPoint(100, 100));

    DragBar(QPoint(300, 15), QPoint(70, 25));
    EXPECT_EQ(form->Left(), 120);
    EXPECT_EQ(form->Top(), 75);
    EXPECT_EQ(FrameOf(form)->geometry().topLeft(), QPoint(120, 75));
    EXPECT_EQ(form->ClientWidth(), 566);
    EXPECT_EQ(form->ClientHeight(), 302);
    EXPECT_EQ(AboutBoxPlace([&] { ClickBar(4); }), BesideWindow());
    EXPECT_EQ(AboutBoxPlace([&] { Click(form->TestButton); }), QPoint(170, 125));
}

TEST_F(CommandsFixture, InstructionsButtonShowsTheFifteenLinesUntilClicked)
{
    StartOn();
    std::vector<std::string> shown;
    QPoint at(-1, -1);
    WhileModal([this]() -> TForm* { return form->PopWin->PopForm(); },
               [&](TForm* f) {
                   auto* pop = static_cast<TRopInst*>(f);
                   for (int i = 0; i < pop->PopLines->Count(); ++i)
                       shown.push_back((*pop->PopLines)[i]);
                   at = QPoint(pop->Left(), pop->Top());
                   QTest::mouseClick(W(pop), Qt::LeftButton, {}, QPoint(30, 20));
               });
    ClickBar(5);
    const std::vector<std::string> expected = {
        " Light bulb button toggles hints on/off",
        " Morvane logo button displays about box",
        " Left toggle button toggles between ICO and BMP files",
        " Clipboard button copies selected image to the clipboard",
        " Designer button toggles button sizing rectangle",
        " Trash can button deletes selected image file",
        " ",
        " Star spin buttons change image size",
        " Use mouse to re-size the test button",
        " ",
        " Apple/Orange button converts ICO to BMP and saves to file",
        " ",
        " Use the hints for functional help",
        " ",
        " Click here to remove this window",
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(at, QPoint(50 + 150, 50 + 100));
    EXPECT_EQ(form->PopWin->PopForm(), nullptr);
    EXPECT_EQ(form->PopWin->Lines()->Count(), 15); // kept for the next showing
}

TEST_F(CommandsFixture, CloseButtonEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The event loop can be ended only once per process, so the run happens in a child of its own.
    EXPECT_EXIT(
        {
            StartOn();
            App().SetMainForm(form);
            QTimer::singleShot(0, [this] { ClickBar(6); });
            QTimer::singleShot(5000, [] { _exit(4); });
            App().Run();
            // The close step released the application's objects; the window is gone from the screen.
            const bool closed = form->AppState.Catalogue == nullptr &&
                                form->AppState.RenderBitmap == nullptr && !FrameOf(form)->isVisible();
            _exit(closed ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// The bounding box of the pixels in the button's face area that `match` picks.
QRect PixelsWhere(const QImage& img, const std::function<bool(QRgb)>& match)
{
    QRect box;
    for (int y = 3; y < img.height() - 3; ++y)
        for (int x = 3; x < img.width() - 3; ++x)
            if (match(img.pixel(x, y) & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(CommandsFixture, RadioButtonsPlaceTheGlyphAndTheBoxSwitchesTheCaption)
{
    StartOn();
    EXPECT_TRUE(form->Rb1->Checked());
    EXPECT_EQ(form->TestButton->Layout(), blGlyphLeft);
    const std::pair<TRadioButton*, TButtonLayout> clicks[] = {{form->Rb3, blGlyphBottom},
                                                              {form->Rb4, blGlyphRight},
                                                              {form->Rb1, blGlyphLeft},
                                                              {form->Rb2, blGlyphTop}};
    for (auto [radio, layout] : clicks) {
        SCOPED_TRACE(radio->Caption());
        Click(radio);
        EXPECT_TRUE(radio->Checked());
        EXPECT_EQ(form->TestButton->Layout(), layout);
    }

    // The glyph is all red (the icon); the face is silver; anything else is the caption's ink.
    const QRgb red = 0xFF0000, face = 0xC0C0C0;
    auto isRed = [&](QRgb p) { return p == red; };
    auto isInk = [&](QRgb p) { return p != red && p != face; };
    Click(form->BtnText);
    EXPECT_EQ(form->TestButton->Caption(), "Test Btn");
    QImage img = W(form->TestButton)->grab().toImage();
    const QRect glyph = PixelsWhere(img, isRed), text = PixelsWhere(img, isInk);
    ASSERT_FALSE(glyph.isEmpty());
    ASSERT_FALSE(text.isEmpty());
    // Above it, not beside it (the 40-pixel button clips the lower part of the letters).
    EXPECT_LT(glyph.bottom(), text.top());
    EXPECT_LT(text.left(), glyph.center().x());
    EXPECT_GT(text.right(), glyph.center().x());

    Click(form->BtnText);
    EXPECT_EQ(form->TestButton->Caption(), "");
    img = W(form->TestButton)->grab().toImage();
    EXPECT_TRUE(PixelsWhere(img, isInk).isEmpty());
    EXPECT_FALSE(PixelsWhere(img, isRed).isEmpty());
}

TEST_F(CommandsFixture, SizerButtonHidesAndShowsTheHandlesAroundTheButton)
{
    StartOn();
    TStretchHandle* sizer = form->Sizer;
    TBitBtn* button = form->TestButton;
    auto around = [button] {
        return Bounds(button->Left() - 2, button->Top() - 2, button->Width() + 5, button->Height() + 5);
    };
    EXPECT_TRUE(form->CadBtn->Down());
    EXPECT_TRUE(sizer->Visible());
    EXPECT_EQ(sizer->AttachedControl(), button);
    EXPECT_EQ(sizer->BoundsRect(), around());

    Click(form->CadBtn);
    EXPECT_FALSE(form->CadBtn->Down());
    EXPECT_FALSE(sizer->Visible());
    EXPECT_EQ(sizer->AttachedControl(), button);

    Click(form->CadBtn);
    EXPECT_TRUE(form->CadBtn->Down());
    EXPECT_TRUE(sizer->Visible());
    EXPECT_EQ(sizer->BoundsRect(), around());
}

TEST_F(CommandsFixture, ResizeWithTheHandlesIsReportedOnRelease)
{
    StartOn();
    TStretchHandle* sizer = form->Sizer;
    ASSERT_EQ(sizer->BoundsRect(), Bounds(13, 90, 105, 45));
    ASSERT_EQ(form->ButtonSize->Caption(), "100 x 40");
    // The bottom-right corner, dragged by (+20, +10).
    const QPoint corner(103, 43);
    MoveMouse(W(sizer), corner);
    QTest::mousePress(W(sizer), Qt::LeftButton, {}, corner);
    QTest::mouseMove(W(sizer), corner + QPoint(20, 10));
    EXPECT_EQ(form->ButtonSize->Caption(), "100 x 40");
    QTest::mouseRelease(W(sizer), Qt::LeftButton, {}, corner + QPoint(20, 10));
    EXPECT_EQ(form->TestButton->Width(), 120);
    EXPECT_EQ(form->TestButton->Height(), 50);
    EXPECT_EQ(form->ButtonSize->Caption(), "120 x 50");
}

} // namespace

// High-DPI screens: at scale 2 every window is its 1x image with each pixel doubled. The worker
// below grabs the main window (with a glyph on the test button), the instruction pop-up and the
// about box into PIXMORPH_GRAB_OUT; the test runs it once at each scale and compares.
TEST_F(CommandsFixture, GrabWindowsForTheScaleComparison)
{
    const char* out = std::getenv("PIXMORPH_GRAB_OUT");
    if (!out)
        GTEST_SKIP() << "run by WindowsAtScaleTwoAreTheirOneTimesImageDoubled";
    const std::string dir = out;
    // Our pixels reach the window with a zero top byte; their colour bits are what shows.
    // A see-through control paints over what the window's first paint left on the screen, so the
    // grab waits for that paint; on a busy machine a modal box is up before it.
    auto save = [&dir](QWidget* w, const char* name) {
        (void)QTest::qWaitForWindowExposed(w);
        QApplication::processEvents();
        QImage shot = w->grab().toImage();
        if (shot.format() == QImage::Format_ARGB32_Premultiplied || shot.format() == QImage::Format_ARGB32)
            shot.reinterpretAsFormat(QImage::Format_RGB32);
        return shot.save(QString::fromStdString(dir + "/" + name));
    };
    StartOn();
    ASSERT_FALSE(form->TestButton->Glyph()->Empty());
    ASSERT_TRUE(save(FrameOf(form), "main.png"));
    bool popup = false, about = false;
    WhileModal([this]() -> TForm* { return form->PopWin->PopForm(); },
               [&](TForm* f) {
                   popup = save(FrameOf(f), "popup.png");
                   QTest::mouseClick(W(f), Qt::LeftButton, {}, QPoint(30, 20));
               });
    ClickBar(5);
    WhileModal([] { return AboutBox; },
               [&](TForm* box) {
                   about = save(FrameOf(box), "about.png");
                   QTest::mouseClick(W(AboutBox->BitBtn1), Qt::LeftButton);
               });
    ClickBar(4);
    EXPECT_TRUE(popup);
    EXPECT_TRUE(about);
}

TEST(HighDpi, WindowsAtScaleTwoAreTheirOneTimesImageDoubled)
{
    testutil::TempDir tmp;
    for (const char* scale : {"1", "2"}) {
        tmp.mkdir(scale);
        const std::string filter = "--gtest_filter=CommandsFixture.GrabWindowsForTheScaleComparison";
        const std::string outDir = tmp / scale;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("QT_SCALE_FACTOR", scale, 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("PIXMORPH_GRAB_OUT", outDir.c_str(), 1);
            execl("/proc/self/exe", "test_app", filter.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the grab at scale " << scale << " failed";
    }
    for (const char* name : {"main.png", "popup.png", "about.png"}) {
        SCOPED_TRACE(name);
        const QImage one = QImage(QString::fromStdString(tmp / ("1/" + std::string(name))))
                               .convertToFormat(QImage::Format_RGB32);
        const QImage two = QImage(QString::fromStdString(tmp / ("2/" + std::string(name))))
                               .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(one.isNull());
        ASSERT_EQ(two.size(), one.size() * 2);
        int wrong = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < two.height(); ++y)
            for (int x = 0; x < two.width(); ++x)
                if (two.pixel(x, y) != one.pixel(x / 2, y / 2) && wrong++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(wrong, 0) << "first at " << first.x() << ", " << first.y();
    }
}
