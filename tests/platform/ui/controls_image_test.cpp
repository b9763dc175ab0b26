// The image control's canvas rule and after-load step, and a bitmap on the desktop clipboard.
#include <QClipboard>
#include "controls_support.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/formreader.h"
#include "platform/ui/registration.h"

namespace {

// Extends the after-load step as the current image control does.
class PlainImage : public TImage {
public:
    using TImage::TImage;
    // The inherited step runs first, so the three settings made after it win over whatever the
    // form text had set.
    void Loaded() override
    {
        TImage::Loaded();
        SetStretch(false);
        SetAutoSize(false);
        SetCenter(false);
    }
};

using ImageTest = ControlsFixture;

TEST_F(ImageTest, CanvasOfAnEmptyPictureGetsABitmapOfTheControlsSizeThatStays)
{
    // Hiding the control makes no difference to what follows: the canvas depends on the picture
    // and the size, not on visibility.
    auto* image = Add<TImage>(38, 98, 32, 32);
    image->SetVisible(false);
    EXPECT_EQ(image->Picture()->Graphic(), nullptr);
    TCanvas* canvas = image->Canvas();
    ASSERT_TRUE(image->Picture()->HasBitmap());
    EXPECT_EQ(image->Picture()->Width(), 32);
    EXPECT_EQ(image->Picture()->Bitmap()->Canvas(), canvas);
    // The whole bitmap is filled, so that any of its pixels can later prove it is still the same
    // one.
    canvas->Brush().SetColor(clSilver);
    canvas->FillRect(Rect(0, 0, 32, 32));

    image->SetWidth(16);
    image->SetHeight(24);
    EXPECT_EQ(image->ClientRect(), Rect(0, 0, 16, 24));
    EXPECT_EQ(image->Picture()->Width(), 32);
    EXPECT_EQ(image->Picture()->Height(), 32);
    EXPECT_EQ(image->Canvas(), canvas); // the same bitmap, not a new one
    // Pixel (31, 31) lies outside the control's new 16 by 24 area, so finding it silver shows that
    // shrinking the control neither cropped nor recreated the bitmap.
    EXPECT_EQ(image->Picture()->Bitmap()->Canvas()->Pixel(31, 31), clSilver);

    TIcon icon;
    image->Picture()->SetGraphic(&icon);
    // A picture that already holds something other than a bitmap has no canvas to give. The call
    // raises an error and does not replace the icon with a new bitmap.
    EXPECT_THROW(image->Canvas(), EInvalidOperation);
}

TEST_F(ImageTest, AutoSizeFollowsThePictureCentreAndStretchPlaceIt)
{
    TBitmap big(48, 40);
    big.Canvas()->Brush().SetColor(clRed);
    big.Canvas()->FillRect(Rect(0, 0, 48, 40));
    auto* fixed = Add<TImage>(0, 0, 32, 32);
    fixed->Picture()->SetGraphic(&big);
    EXPECT_EQ(fixed->Width(), 32); // a larger picture leaves the control as it is

    auto* sized = Add<TImage>(0, 0, 10, 10);
    // Set while the picture is still empty, so the resize from 10 by 10 to 48 by 40 has to come
    // from the picture's own change.
    sized->SetAutoSize(true);
    sized->Picture()->SetGraphic(&big);
    EXPECT_EQ(sized->Width(), 48);
    EXPECT_EQ(sized->Height(), 40);

    TBitmap small(4, 4);
    small.Canvas()->Brush().SetColor(clBlue);
    small.Canvas()->FillRect(Rect(0, 0, 4, 4));
    auto* centred = Add<TImage>(100, 0, 20, 20);
    centred->Picture()->SetGraphic(&small);
    // Centring leaves (20 - 4) / 2 = 8 pixels on each side, so the picture covers 8 to 11 both
    // ways, and 7 and 12 are the first positions outside it.
    centred->SetCenter(true);
    auto* stretched = Add<TImage>(150, 0, 20, 20);
    stretched->Picture()->SetGraphic(&small);
    stretched->SetStretch(true);
    form->SetColor(clWhite);
    Show();
    // Each of these repaints its control when built and then reads the back buffer, so the form
    // must be shown by now.
    Painted c(centred), s(stretched);
    EXPECT_EQ(c.At(8, 8), clBlue);
    EXPECT_EQ(c.At(7, 8), clWhite);
    EXPECT_EQ(c.At(12, 12), clWhite);
    EXPECT_EQ(s.At(0, 0), clBlue);
    EXPECT_EQ(s.At(19, 19), clBlue);
}

TEST_F(ImageTest, AfterLoadStepOfASubclassRunsOnceTheDefinitionIsRead)
{
    RegisterUiClasses();
    // The registry outlives a single test run, so the name is registered only if it is not there
    // yet.
    if (!TClassRegistry::Find("TPlainImage"))
        TClassRegistry::Register<PlainImage, TImage>("TPlainImage");
    // All three switches are True in the text and False after reading, which can only happen if
    // the after-load step runs after the properties are set.
    ReadComponentText(*form,
                      "object F: TForm\n"
                      "  object Image: TPlainImage\n"
                      "    Left = 38\n    Top = 98\n    Width = 32\n    Height = 32\n"
                      "    Stretch = True\n    AutoSize = True\n    Center = True\n    Visible = False\n"
                      "  end\n"
                      "end\n",
                      "test.frm");
    auto* image = dynamic_cast<PlainImage*>(form->FindComponent("Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->Stretch());
    EXPECT_FALSE(image->AutoSize());
    EXPECT_FALSE(image->Center());
    EXPECT_EQ(image->BoundsRect(), Bounds(38, 98, 32, 32));
}

TEST(ClipboardTest, BitmapPutOnTheClipboardReadsBack)
{
    App();
    TBitmap b(16, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            b.ScanLine(y)[x] = ColorToPixel(RGB(x * 10, y * 10, 77));
    Clipboard()->Assign(b);
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap back;
    ASSERT_TRUE(Clipboard()->GetBitmap(back));
    ASSERT_EQ(back.Width(), 16);
    ASSERT_EQ(back.Height(), 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(back.ScanLine(y)[x], b.ScanLine(y)[x]) << x << "," << y;
    // What other programs see: an image of the same pixels.
    QImage desktop = QGuiApplication::clipboard()->image();
    EXPECT_EQ(PixelToColor(desktop.pixel(3, 5) & 0xFFFFFF), RGB(30, 50, 77));

    Clipboard()->Clear();
    // A failed read leaves the target bitmap as it was, hence the width of 16 from the earlier
    // read.
    EXPECT_FALSE(Clipboard()->GetBitmap(back));
    EXPECT_EQ(back.Width(), 16);
}

} // namespace
