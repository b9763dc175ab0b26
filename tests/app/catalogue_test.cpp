// The catalogue's own storage: icons kept in its store from many threads draw as the icons they
// were made from, a catalogue filled after a clear is intact, and names are found through
// insertions, replacements and deletions.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "app/catalogue.h"

namespace {

// An icon image whose every pixel and mask byte tells which icon it is.
TIconImage Numbered(uint32_t n, bool alpha)
{
    TIconImage image;
    const size_t pixels = size_t{TIconImage::Size} * TIconImage::Size;
    for (size_t i = 0; i < pixels; ++i) {
        image.Image.push_back((n * 2654435761u + static_cast<uint32_t>(i) * 40503u) |
                              (alpha ? 0x80000000u : 0));
        image.Mask.push_back(static_cast<uint8_t>((n + i) % 3 == 0));
    }
    image.HasAlpha = alpha;
    return image;
}

// What an image draws on a grey bitmap.
std::vector<uint32_t> Drawn(const TGraphic& g)
{
    TBitmap b(TIconImage::Size, TIconImage::Size);
    b.Canvas()->Brush().SetColor(0x808080);
    b.Canvas()->FillRect(Rect(0, 0, TIconImage::Size, TIconImage::Size));
    b.Canvas()->Draw(0, 0, g);
    return {b.Bits(), b.Bits() + TIconImage::Size * TIconImage::Size};
}

std::vector<uint32_t> DrawnIcon(const TIconImage& image)
{
    TIcon icon;
    icon.SetImage(image);
    return Drawn(icon);
}

// Fills the catalogue with count icons made on several threads at once, as the scan's workers do.
void Fill(TCatalogue& c, uint32_t first, uint32_t count)
{
    std::vector<std::unique_ptr<TGraphic>> made(count);
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t i = t; i < count; i += 4)
                made[i] = TCatalogueIcon::Make(c.Store(), Numbered(first + i, i % 2 == 0));
        });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t i = 0; i < count; ++i)
        c.Insert("icon" + std::to_string(first + i), "/x/icon" + std::to_string(first + i) + ".ico",
                 std::move(made[i]));
}

TEST(Catalogue, IconsInTheStoreStayIntactAcrossClears)
{
    TCatalogue c;
    // Enough that the first store is given back on the releasing thread while the second fills.
    Fill(c, 0, 4000);
    c.Clear();
    EXPECT_TRUE(c.Empty());
    Fill(c, 5000, 3000);
    ASSERT_EQ(c.Count(), 3000);
    for (uint32_t n : {5000u, 5001u, 6234u, 7999u}) {
        const int at = c.IndexOf("ICON" + std::to_string(n));
        ASSERT_GE(at, 0) << n;
        EXPECT_EQ(Drawn(*c.Image(at)), DrawnIcon(Numbered(n, (n - 5000) % 2 == 0))) << n;
        EXPECT_EQ(c.Entry(at).HostPath, "/x/icon" + std::to_string(n) + ".ico");
        // A copy is an icon of its own, the same picture.
        EXPECT_EQ(Drawn(*c.Image(at)->Clone()), Drawn(*c.Image(at)));
    }
}

TEST(Catalogue, NamesAreFoundThroughReplacementsAndDeletions)
{
    TCatalogue c;
    Fill(c, 0, 200);
    // The same name in another case keeps its place and takes the new image.
    c.Insert("ICON7", "/y/ICON7.ico", TCatalogueIcon::Make(c.Store(), Numbered(999, false)));
    EXPECT_EQ(c.Count(), 200);
    EXPECT_EQ(c.Name(c.IndexOf("icon7")), "icon7");
    EXPECT_EQ(Drawn(*c.Image(c.IndexOf("icon7"))), DrawnIcon(Numbered(999, false)));
    // Every other entry deleted, then as many new ones: the index is rebuilt over the holes.
    for (uint32_t n = 0; n < 200; n += 2)
        c.Delete(c.IndexOf("icon" + std::to_string(n)));
    EXPECT_EQ(c.Count(), 100);
    Fill(c, 1000, 300);
    for (uint32_t n = 0; n < 200; ++n)
        EXPECT_EQ(c.IndexOf("icon" + std::to_string(n)) >= 0, n % 2 == 1) << n;
    EXPECT_EQ(Drawn(*c.Image(c.IndexOf("icon1299"))), DrawnIcon(Numbered(1299, false)));
    EXPECT_EQ(c.Count(), 400);
}

} // namespace
