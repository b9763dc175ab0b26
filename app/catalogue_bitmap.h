#pragma once
// The image a catalogue entry holds in bitmap mode.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "platform/graphics/bitmap.h"

// A catalogued bitmap keeps only what the program ever shows of it: its size, its top-left
// 32 x 32 pixels (all a rendering at its own size on the 32 x 32 render bitmap can show) and its
// thumbnail as the grid's cells stretch it, so that a directory of large bitmaps stays small.
// It reports the file's own width and height.
class TCatalogueBitmap : public TGraphic {
public:
    static constexpr int HeadSize = 32;
    static constexpr int ThumbWidth = 40;
    static constexpr int ThumbHeight = 32;

    TCatalogueBitmap() = default;
    explicit TCatalogueBitmap(const TBitmap& full) { Take(full); }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return width_ == 0 || height_ == 0; }
    // At its own size: the kept top-left pixels. Stretched to the thumbnail's size: the
    // thumbnail. Any other size stretches the thumbnail.
    void Draw(TCanvas& canvas, const TRect& r) const override;
    void Assign(const TGraphic& source) override;
    std::unique_ptr<TGraphic> Clone() const override;
    // Loads a BMP file image and keeps what is shown of it. From a file, only the rows kept
    // are read.
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    using TGraphic::LoadFromBytes;
    // The kept top-left pixels as a BMP file image.
    std::vector<uint8_t> SaveToBytes() const override;

    void Take(const TBitmap& full);
    // Keeps what is shown of a width x height image whose rows row(y) gives (0x00RRGGBB, top row
    // first; asked for in any order, each valid until the next call).
    void TakeRows(int width, int height, const std::function<const uint32_t*(int y)>& row);
    int HeadWidth() const { return headW_; }
    int HeadHeight() const { return headH_; }
    // Bytes held for the pixels.
    size_t PixelBytes() const { return pixels_.capacity() * sizeof(uint32_t); }

protected:
    TImageFileKind FileKind() const override { return TImageFileKind::Bmp; }
    bool LoadsBmpRows() const override { return true; }
    void LoadFromBmpRows(const TBmpRows& rows) override;

private:
    void drawPart(TCanvas& canvas, int x, int y, const uint32_t* px, int w, int h) const;
    void stretchThumb(TCanvas& canvas, const TRect& r) const;
    int width_ = 0, height_ = 0;
    int headW_ = 0, headH_ = 0;
    // The head (headW_ x headH_), then the thumbnail (ThumbWidth x ThumbHeight), 0x00RRGGBB.
    std::vector<uint32_t> pixels_;
};
