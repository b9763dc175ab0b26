// The instruction pop-up under the offscreen platform: shown modally over a known background,
// measured, painted and closed as a user closes it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include "help/ropwin.h"
#include "help/troppop.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/forms.h"
#include "platform/ui/ui_support.h" // tests/platform/ui: App(), W()
#include "platform/ui/winapi.h"

namespace {

// Polls the event loop of the modal display until `ready` holds, then runs `act` once. The
// caller keeps the poller for as long as the display runs, so it never outlives what it captured.
[[nodiscard]] std::unique_ptr<QTimer> WhenReady(std::function<bool()> ready, std::function<void()> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, ready, act] {
        if (ready()) {
            t->stop();
            act();
        }
    });
    t->start(10);
    return timer;
}

struct PopupFixture : ::testing::Test {
    TForm* background = nullptr;
    TRopWin* rop = nullptr;

    void SetUp() override
    {
        App().SetMessageBoxHandler(nullptr);
        // A red window at 100, 100 of 300 x 200; beside it lies the desktop.
        background = new TForm(&App());
        background->SetBorderStyle(bsNone);
        background->SetBounds(100, 100, 300, 200);
        background->SetColor(clRed);
        background->Show();
        (void)QTest::qWaitForWindowExposed(reinterpret_cast<QWidget*>(background->Frame()));
        background->Widget()->repaint();
        rop = new TRopWin(background);
        TFont font;
        font.SetName("Arial");
        font.SetHeight(-12);
        font.SetColor(clBlack);
        rop->SetFont(font);
    }
    void TearDown() override
    {
        delete background;
        QApplication::processEvents();
    }
    bool PopupShown() const { return rop->PopForm() && rop->PopForm()->Widget()->isVisible(); }
    // Runs `look` once the pop-up is up, then closes it with a key.
    void ShowAndLook(std::function<void(TRopInst&)> look)
    {
        auto waiting = WhenReady([this] { return PopupShown(); },
                                 [this, look] {
                                     look(*rop->PopForm());
                                     QTest::keyClick(rop->PopForm()->Widget(), Qt::Key_Space);
                                 });
        rop->ShowPopup();
    }
    // The size the text of the lines takes in the pop-up's font.
    TSize TextSize() const
    {
        TCanvas measure;
        measure.SetFont(*rop->Font());
        std::string text;
        for (int i = 0; i < rop->Lines()->Count(); ++i)
            text += (i ? "\r\n" : "") + rop->Lines()->Get(i);
        TRect r = Rect(0, 0, 0, 0);
        measure.DrawText(text, r, DT_CALCRECT);
        return TSize{r.Width(), r.Height()};
    }
};

TEST_F(PopupFixture, EmptyLinesShowTheErrorBoxAndNothingElse)
{
    std::string text, title;
    bool popupSeen = false;
    auto waiting =
        WhenReady([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
                  [&] {
                      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                      text = box->text().toStdString();
                      title = box->windowTitle().toStdString();
                      popupSeen = rop->PopForm() != nullptr;
                      ASSERT_EQ(box->buttons().size(), 1);
                      QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
                  });
    rop->ShowPopup();
    EXPECT_EQ(text, "The Lines is empty");
    EXPECT_EQ(title, "Error");
    EXPECT_FALSE(popupSeen);
    EXPECT_EQ(rop->PopForm(), nullptr);
}

TEST_F(PopupFixture, CentredOrPlacedAndSizedFromTheText)
{
    rop->Lines()->Add("Click a thumbnail");
    rop->Lines()->Add("then &Convert");
    const TSize text = TextSize();
    ASSERT_GT(text.cx, 0);
    ASSERT_GT(text.cy, 0);
    // The ampersand marks the next character and takes no room of its own.
    TCanvas measure;
    measure.SetFont(*rop->Font());
    EXPECT_EQ(text.cx, measure.TextWidth("Click a thumbnail"));

    TRect seen;
    ShowAndLook([&](TRopInst& f) { seen = f.BoundsRect(); });
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(seen, Bounds((cx - text.cx) / 2, (cy - text.cy) / 2, text.cx + 40, text.cy + 30));

    // Given positions are used as they stand, also past the screen's edge.
    for (auto [x, y] : {std::pair{250, 160}, {-30, 7}}) {
        rop->SetxPos(static_cast<int16_t>(x));
        rop->SetyPos(static_cast<int16_t>(y));
        ShowAndLook([&](TRopInst& f) { seen = f.BoundsRect(); });
        EXPECT_EQ(seen, Bounds(x, y, text.cx + 40, text.cy + 30));
    }
    // Only one axis given: the other is centred.
    rop->SetxPos(0);
    rop->SetyPos(40);
    ShowAndLook([&](TRopInst& f) { seen = f.BoundsRect(); });
    EXPECT_EQ(seen, Bounds((cx - text.cx) / 2, 40, text.cx + 40, text.cy + 30));
}

TEST_F(PopupFixture, BodyTextCornersAndShadowOverWhatLayBeneath)
{
    rop->Lines()->Add("Drag the handles");
    rop->Lines()->Add("to size the button");
    // The left part of the pop-up lies over the red window (which ends at x = 400), its top-right
    // corner and right strip over the desktop.
    rop->SetxPos(340);
    rop->SetyPos(200);
    const TSize text = TextSize();
    const int wc = text.cx + 40, hc = text.cy + 30;
    ASSERT_GE(340 + wc - 20, 400);
    ASSERT_LE(200 + hc, 300);

    QImage shot;
    ShowAndLook([&](TRopInst& f) { shot = f.Widget()->grab().toImage(); });
    ASSERT_EQ(shot.width(), wc);
    ASSERT_EQ(shot.height(), hc);
    auto at = [&](int x, int y) { return PixelToColor(shot.pixel(x, y) & 0xFFFFFF); };

    // Body: a black frame, white inside, black text in it.
    EXPECT_EQ(at(1, hc / 2), clBlack);
    EXPECT_EQ(at(wc - 17, hc / 2), clBlack);
    EXPECT_EQ(at(4, 4), clWhite);
    EXPECT_EQ(at(wc - 20, hc - 19), clWhite);
    int inked = 0;
    for (int y = 6; y < hc - 21; ++y)
        for (int x = 6; x < wc - 21; ++x)
            inked += at(x, y) == clBlack;
    EXPECT_GT(inked, 20);

    // Unpainted corners keep the screen: red at the bottom left, desktop at the top right.
    const TColor desk = QGuiApplication::platformName() == "offscreen" ? DesktopColor : at(wc - 2, 2);
    for (auto [x, y] : {std::pair{2, hc - 2}, {12, hc - 12}})
        EXPECT_EQ(at(x, y), clRed) << x << "," << y;
    for (auto [x, y] : {std::pair{wc - 2, 2}, {wc - 12, 12}})
        EXPECT_EQ(at(x, y), desk) << x << "," << y;

    // Shadow strips: black where the checkerboard is 0 ((x + y) odd), the screen elsewhere.
    auto strip = [&](int x, int y, TColor beneath) {
        EXPECT_EQ(at(x, y), (x + y) % 2 ? clBlack : beneath) << x << "," << y;
    };
    for (int y = hc - 14; y < hc; ++y) {
        strip(20, y, clRed);
        strip(21, y, clRed);
        strip(wc - 20, y, desk); // right of the red window
        strip(wc - 19, y, desk);
    }
    for (int y = 18; y < hc; y += 5) {
        strip(wc - 10, y, desk);
        strip(wc - 9, y, desk);
    }
}

TEST_F(PopupFixture, ClosesByKeyByClickAndByItsTimer)
{
    rop->Lines()->Add("Press any key");

    // A click anywhere on the pop-up.
    auto clicking =
        WhenReady([this] { return PopupShown(); },
                  [this] { QTest::mouseClick(rop->PopForm()->Widget(), Qt::RightButton, {}, QPoint(3, 3)); });
    rop->ShowPopup();
    EXPECT_EQ(rop->PopForm(), nullptr);

    // A key.
    auto typing = WhenReady([this] { return PopupShown(); },
                            [this] { QTest::keyClick(rop->PopForm()->Widget(), Qt::Key_Escape); });
    rop->ShowPopup();
    EXPECT_EQ(rop->PopForm(), nullptr);

    // A short close delay, with no input at all; the guard only steps in if the timer fails.
    rop->SetTimeClose(30);
    bool guardClosed = false;
    bool timerArmed = false;
    QTimer guard; // dies with the test, so it can never fire into a later one
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (rop->PopForm()) {
            guardClosed = true;
            rop->PopForm()->Close();
        }
    });
    auto watching = WhenReady([this] { return PopupShown(); },
                              [&] {
                                  timerArmed = rop->PopForm()->Timer1->Enabled() &&
                                               rop->PopForm()->Timer1->Interval() == 30;
                                  guard.start(5000);
                              });
    rop->ShowPopup();
    guard.stop();
    EXPECT_TRUE(timerArmed);
    EXPECT_FALSE(guardClosed);
    EXPECT_EQ(rop->PopForm(), nullptr);
}

TEST_F(PopupFixture, ASecondCallShowsTheSameLinesInAFreshForm)
{
    rop->Lines()->Add("first");
    rop->Lines()->Add("second");
    TBrush yellow;
    yellow.SetColor(clYellow);
    rop->SetBrush(yellow);
    yellow.SetColor(clBlue); // the component holds its own copy
    rop->SetxPos(120);
    rop->SetyPos(120);

    std::vector<std::string> shown;
    std::vector<TColor> body;
    for (int call = 0; call < 2; ++call)
        ShowAndLook([&](TRopInst& f) {
            shown.push_back(f.PopLines->Text());
            QImage img = f.Widget()->grab().toImage();
            body.push_back(PixelToColor(img.pixel(4, 4) & 0xFFFFFF));
        });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "first\r\nsecond\r\n");
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(body, (std::vector<TColor>{clYellow, clYellow}));
    EXPECT_EQ(rop->Lines()->Count(), 2);
    EXPECT_EQ(rop->PopForm(), nullptr);
}

TEST(PopupForm, DefinitionAndCreationParameters)
{
    App();
    TRopInst form(&App());
    EXPECT_EQ(form.Caption(), "RopInst");
    EXPECT_EQ(form.BorderStyle(), bsNone);
    EXPECT_EQ(form.BorderIcons(), 0u);
    ASSERT_NE(form.Timer1, nullptr);
    EXPECT_FALSE(form.Timer1->Enabled());
    ASSERT_NE(form.PopLines, nullptr);
    EXPECT_EQ(form.PopLines->Count(), 0);
    ASSERT_NE(form.PopBrush, nullptr);
    EXPECT_EQ(form.PopBrush->Color(), clWhite);
    form.HandleNeeded();
    const TCreateParams& p = form.Params();
    EXPECT_TRUE(p.Style & WS_POPUP);
    EXPECT_FALSE(p.Style & (WS_CHILD | WS_CAPTION));
    EXPECT_TRUE(p.WindowClass.hbrBackground.Hollow);
    EXPECT_TRUE(p.WindowClass.style & CS_SAVEBITS);
    EXPECT_EQ(form.Perform(WM_ERASEBKGND), 1);
}

} // namespace
