// Bitmaps, icons and pictures: sizes, copies, files and drawing through a canvas.
#include <gtest/gtest.h>
#include "support/iconfactory.h"
#include "platform/dos/drives.h"
#include "platform/dos/streams.h"
#include "platform/graphics/graphics.h"
#include "support/testutil.h"

namespace {

TEST(Bitmap, ResizeKeepsTheTopLeftAndFillsWhite)
{
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    b.SetSize(3, 2);
    b.ScanLine(0)[0] = 0x010203;
    b.ScanLine(1)[2] = 0x040506;
    b.SetWidth(5);
    EXPECT_EQ(b.ScanLine(0)[0], 0x010203u);
    EXPECT_EQ(b.ScanLine(1)[2], 0x040506u);
    EXPECT_EQ(b.ScanLine(1)[4], 0xFFFFFFu);
    b.SetHeight(1);
    b.SetHeight(3);
    EXPECT_EQ(b.ScanLine(1)[2], 0xFFFFFFu);
    EXPECT_EQ(b.Stride(), 5);
    // The canvas follows the new size.
    b.Canvas()->Brush().SetColor(clBlack);
    b.Canvas()->FillRect(Rect(0, 0, 100, 100));
    EXPECT_EQ(b.ScanLine(2)[4], 0u);
    EXPECT_THROW(b.SetSize(40000, 1), EOutOfResources);
    EXPECT_EQ(b.Width(), 5);
}

TEST(Bitmap, CopiesAreIndependentAndReportChanges)
{
    TBitmap a(2, 2);
    int changes = 0;
    a.OnChange = [&] { ++changes; };
    a.Canvas()->SetPixel(0, 0, clRed);
    EXPECT_EQ(changes, 1);
    TBitmap b = a;
    b.Canvas()->SetPixel(0, 0, clBlue);
    EXPECT_EQ(a.Canvas()->Pixel(0, 0), clRed);
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), clBlue);
    a.Assign(b);
    EXPECT_EQ(a.Canvas()->Pixel(0, 0), clBlue);
    EXPECT_EQ(changes, 2);
    // The bottom-left pixel is the automatic transparent colour.
    a.Canvas()->SetPixel(0, 1, clLime);
    EXPECT_EQ(a.TransparentColor(), clLime);
}

TEST(Bitmap, SavesAndLoadsWindowsBitmaps)
{
    TBitmap a(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            a.ScanLine(y)[x] = static_cast<uint32_t>(0x102030 * (x + 1) + 0x000001 * y);
    const std::vector<uint8_t> bytes = a.SaveToBytes();
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[28], 24); // 24 bits a pixel
    TBitmap b;
    b.LoadFromBytes(bytes);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    for (int y = 0; y < 2; ++y)
        EXPECT_TRUE(std::equal(a.ScanLine(y), a.ScanLine(y) + 3, b.ScanLine(y)));
    EXPECT_FALSE(b.Monochrome());

    // A black-and-white 1-bit file loads monochrome.
    iconfactory::BmpImage mono;
    mono.Width = 2;
    mono.Height = 1;
    mono.BitCount = 1;
    mono.Palette = {0xFF000000, 0xFFFFFFFF};
    mono.Pixels = {1, 0};
    b.LoadFromBytes(iconfactory::BuildBmp(mono));
    EXPECT_TRUE(b.Monochrome());
    EXPECT_EQ(b.ScanLine(0)[0], 0xFFFFFFu);

    // Bad data raises and leaves the bitmap as it was.
    const std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
    EXPECT_THROW(b.LoadFromBytes(junk), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 2);
}

TEST(Bitmap, FilesByDosPathAndStreams)
{
    testutil::TempDir dir;
    testutil::ScopedEnv drives("PIXMORPH_DRIVES", "c=" + dir.path());
    ReloadDriveTable();
    TBitmap a(4, 4);
    a.Canvas()->Brush().SetColor(clMaroon);
    a.Canvas()->FillRect(Rect(1, 1, 3, 3));
    a.SaveToFile("c:\\out.bmp");
    EXPECT_EQ(testutil::readFile(dir / "out.bmp"), a.SaveToBytes());
    TBitmap b;
    b.LoadFromFile("c:\\OUT.BMP");
    EXPECT_EQ(b.Canvas()->Pixel(1, 1), clMaroon);
    b.LoadFromFile(HostPath{dir / "out.bmp"});
    EXPECT_EQ(b.Width(), 4);
    EXPECT_THROW(b.LoadFromFile("c:\\missing.bmp"), EInOutError);

    TMemoryStream ms;
    ms.WriteBuffer("xy", 2); // a stream is read from its position on
    const int64_t start = ms.Position();
    a.SaveToStream(ms);
    ms.SetPosition(start);
    TBitmap c;
    c.LoadFromStream(ms);
    EXPECT_EQ(c.Canvas()->Pixel(2, 2), clMaroon);
    ReloadDriveTable();
}

iconfactory::IconEntry maskedIcon()
{
    // 4-bit icon: index 1 white, index 2 red; mask set on the left half. Where the mask is set
    // and the image is white, the destination is inverted.
    iconfactory::IconEntry e;
    e.BitCount = 4;
    e.Palette = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000};
    e.Pixels.assign(32 * 32, 0);
    e.Mask.assign(32 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            e.Mask[y * 32 + x] = x < 16;
            e.Pixels[y * 32 + x] = x < 8 ? 1 : x < 16 ? 0 : 2;
        }
    return e;
}

TEST(Icon, DrawsWithItsMaskThroughACanvas)
{
    TIcon icon;
    EXPECT_EQ(icon.Width(), 0);
    icon.LoadFromBytes(iconfactory::BuildIco({maskedIcon()}));
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);

    TBitmap b(40, 40);
    b.Canvas()->Brush().SetColor(clSilver);
    b.Canvas()->FillRect(Rect(0, 0, 40, 40));
    b.Canvas()->Draw(4, 2, icon);
    EXPECT_EQ(b.ScanLine(2)[4], 0x3F3F3Fu);   // silver XOR white: inverted
    EXPECT_EQ(b.ScanLine(2)[12], 0xC0C0C0u);  // masked, black image: transparent
    EXPECT_EQ(b.ScanLine(33)[20], 0xFF0000u); // unmasked: the image
    EXPECT_EQ(b.ScanLine(34)[20], 0xC0C0C0u); // below the icon
    EXPECT_EQ(b.ScanLine(2)[36], 0xC0C0C0u);  // right of it

    // On a bound canvas the icon is placed by the origin and cut by the clip.
    TBitmap s(40, 40);
    TCanvas c;
    c.Bind(&s, Point(10, 10), Rect(10, 10, 30, 30));
    c.Draw(-5, 0, icon);
    EXPECT_EQ(s.ScanLine(10)[10], 0u);        // icon column 5: white under the mask inverts
    EXPECT_EQ(s.ScanLine(10)[25], 0xFF0000u); // icon column 20
    EXPECT_EQ(s.ScanLine(10)[31], 0xFFFFFFu); // beyond the clip
    EXPECT_EQ(s.ScanLine(9)[25], 0xFFFFFFu);

    // Saved and read back, the icon draws the same.
    TIcon again;
    again.LoadFromBytes(icon.SaveToBytes());
    TBitmap b2(40, 40);
    b2.Canvas()->Brush().SetColor(clSilver);
    b2.Canvas()->FillRect(Rect(0, 0, 40, 40));
    b2.Canvas()->Draw(4, 2, again);
    for (int y = 0; y < 40; ++y)
        ASSERT_TRUE(std::equal(b.ScanLine(y), b.ScanLine(y) + 40, b2.ScanLine(y))) << y;
}

// A file larger than its first bytes is read in parts, by DOS path and by host path, to the
// same image; one that is not an icon fails as it does whole.
TEST(Icon, LargeFilesLoadAsTheirBytesDo)
{
    testutil::TempDir dir;
    testutil::ScopedEnv drives("PIXMORPH_DRIVES", "c=" + dir.path());
    ReloadDriveTable();
    iconfactory::IconEntry large = iconfactory::SolidEntry(160, 160, 32, 0x80336699u);
    const std::vector<uint8_t> bytes = iconfactory::BuildIco({maskedIcon(), large});
    ASSERT_GT(bytes.size(), IcoHeadBytes);
    dir.write("big.ico", bytes);
    const TIconImage want = DecodeIco(bytes.data(), bytes.size());
    for (const bool dos : {true, false}) {
        TIcon icon;
        if (dos)
            icon.LoadFromFile("c:\\big.ico");
        else
            icon.LoadFromFile(HostPath{dir / "big.ico"});
        ASSERT_NE(icon.Image(), nullptr);
        EXPECT_EQ(icon.Image()->Image, want.Image);
        EXPECT_EQ(icon.Image()->Mask, want.Mask);
    }
    std::vector<uint8_t> text(bytes.size(), 'x');
    dir.write("text.ico", text);
    try {
        TIcon().LoadFromFile(HostPath{dir / "text.ico"});
        ADD_FAILURE() << "text loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Not an icon file");
    }
}

TEST(Picture, ChoosesTheKindByContent)
{
    TPicture p;
    int changes = 0;
    p.OnChange = [&] { ++changes; };
    p.LoadFromBytes(iconfactory::BuildIco({maskedIcon()}).data(),
                    iconfactory::BuildIco({maskedIcon()}).size());
    EXPECT_TRUE(p.HasIcon());
    EXPECT_EQ(p.Width(), 32);
    const std::vector<uint8_t> bmp = TBitmap(5, 3).SaveToBytes();
    p.LoadFromBytes(bmp.data(), bmp.size());
    EXPECT_TRUE(p.HasBitmap());
    EXPECT_EQ(p.Width(), 5);
    const std::vector<uint8_t> cursor = iconfactory::BuildIco({maskedIcon()}, 2);
    EXPECT_THROW(p.LoadFromBytes(cursor.data(), cursor.size()), EInvalidGraphic);
    const char text[] = "hello";
    EXPECT_THROW(p.LoadFromBytes(reinterpret_cast<const uint8_t*>(text), 5), EInvalidGraphic);
    EXPECT_TRUE(p.HasBitmap()); // kept
    const int before = changes;
    p.Bitmap()->Canvas()->SetPixel(0, 0, clRed); // drawing on the held bitmap reports a change
    EXPECT_EQ(changes, before + 1);
    // Asking for an icon replaces the bitmap with an empty icon.
    EXPECT_TRUE(p.Icon()->Empty());
    EXPECT_FALSE(p.HasBitmap());
}

} // namespace
