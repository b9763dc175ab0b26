/*
 * Boils a picture down to one buffer, the head followed by the thumbnail, and draws and saves from
 * that buffer alone. Full bitmaps and BMP files both pass through TakeRows, which pulls the rows
 * it needs from a callback; another catalogued bitmap is copied as it stands.
 */
#include "app/catalogue_bitmap.h"
#include <algorithm>
#include <cstring>

void TCatalogueBitmap::Take(const TBitmap& full)
{
    TakeRows(full.Width(), full.Height(), [&full](int y) { return full.ScanLine(y); });
}

void TCatalogueBitmap::TakeRows(int width, int height, const std::function<const uint32_t*(int y)>& row)
{
    width_ = width;
    height_ = height;
    headW_ = std::min(width_, HeadSize);
    headH_ = std::min(height_, HeadSize);
    std::vector<uint32_t> px;
    if (!Empty()) {
        // A 100 x 50 image keeps 32 * 32 + 40 * 32 = 2304 pixels; a 20 x 10 one keeps 200 + 1280.
        // An empty image keeps none.
        px.resize(static_cast<size_t>(headW_ * headH_ + ThumbWidth * ThumbHeight));
        for (int y = 0; y < headH_; ++y)
            std::memcpy(px.data() + static_cast<size_t>(y * headW_), row(y),
                        static_cast<size_t>(headW_) * sizeof(uint32_t));
        // The grid stretches by nearest neighbour; sampling the same source pixels here makes
        // the thumbnail drawn at its size the very pixels the stretch would give.
        uint32_t* thumb = px.data() + static_cast<size_t>(headW_ * headH_);
        for (int y = 0; y < ThumbHeight; ++y) {
            // Rounding down keeps the row below height_: for height 50, y = 31 gives 1550 / 32 =
            // 48. An image lower than the thumbnail repeats rows.
            const uint32_t* src = row(static_cast<int>(int64_t(y) * height_ / ThumbHeight));
            for (int x = 0; x < ThumbWidth; ++x)
                thumb[y * ThumbWidth + x] = src[int64_t(x) * width_ / ThumbWidth];
        }
    }
    pixels_ = std::move(px);
    Changed();
}

void TCatalogueBitmap::drawPart(TCanvas& canvas, int x, int y, const uint32_t* px, int w, int h) const
{
    // One scratch bitmap serves every draw: the canvas copies from it at once.
    static TBitmap scratch;
    scratch.SetSize(w, h);
    for (int row = 0; row < h; ++row)
        std::memcpy(scratch.ScanLine(row), px + static_cast<size_t>(row * w),
                    static_cast<size_t>(w) * sizeof(uint32_t));
    canvas.Draw(x, y, scratch);
}

void TCatalogueBitmap::stretchThumb(TCanvas& canvas, const TRect& r) const
{
    // Shared by all catalogued bitmaps, so draws must not overlap. The single copy below relies on
    // Bits() holding the rows top first with no gaps.
    static TBitmap scratch;
    scratch.SetSize(ThumbWidth, ThumbHeight);
    const uint32_t* thumb = pixels_.data() + static_cast<size_t>(headW_ * headH_);
    std::memcpy(scratch.Bits(), thumb, sizeof(uint32_t) * ThumbWidth * ThumbHeight);
    canvas.StretchDraw(r, scratch);
}

void TCatalogueBitmap::Draw(TCanvas& canvas, const TRect& r) const
{
    if (Empty())
        return;
    if (r.Width() == width_ && r.Height() == height_)
        drawPart(canvas, r.Left, r.Top, pixels_.data(), headW_, headH_);
    else if (r.Width() == ThumbWidth && r.Height() == ThumbHeight)
        drawPart(canvas, r.Left, r.Top, pixels_.data() + static_cast<size_t>(headW_ * headH_), ThumbWidth,
                 ThumbHeight);
    else
        stretchThumb(canvas, r);
}

void TCatalogueBitmap::Assign(const TGraphic& source)
{
    // The kept pixels are copied, not sampled again: the full image they came from is no longer
    // held.
    if (auto* other = dynamic_cast<const TCatalogueBitmap*>(&source)) {
        width_ = other->width_;
        height_ = other->height_;
        headW_ = other->headW_;
        headH_ = other->headH_;
        pixels_ = other->pixels_;
        Changed();
    } else if (auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
        Take(*bitmap);
    } else {
        throw EConvertError("Cannot assign to a catalogued bitmap");
    }
}

std::unique_ptr<TGraphic> TCatalogueBitmap::Clone() const
{
    auto copy = std::make_unique<TCatalogueBitmap>();
    copy->Assign(*this);
    return copy;
}

void TCatalogueBitmap::LoadFromBytes(const uint8_t* data, size_t size)
{
    LoadFromBmpRows(TBmpRows(data, size));
}

void TCatalogueBitmap::LoadFromBmpRows(const TBmpRows& rows)
{
    // Only the rows kept are decoded, one at a time, in the bitmap's colour form.
    std::vector<uint32_t> line(static_cast<size_t>(rows.Width()));
    // No row is -1, so the first request always decodes. Repeats in a row then reuse the line: at
    // height 8, the thumbnail asks for each row four times running. A different row overwrites the
    // line, so TakeRows copies what it needs before asking again.
    int at = -1;
    TakeRows(rows.Width(), rows.Height(), [&](int y) {
        if (y != at) {
            rows.ReadRow(y, line.data());
            for (uint32_t& p : line)
                p &= 0xFFFFFF;
            at = y;
        }
        return line.data();
    });
}

std::vector<uint8_t> TCatalogueBitmap::SaveToBytes() const
{
    // The saved file has the head's size: a 100 x 50 image is written as 32 x 32, and loading that
    // back reports 32 x 32.
    TBitmap head(headW_, headH_);
    for (int y = 0; y < headH_; ++y)
        std::memcpy(head.ScanLine(y), pixels_.data() + static_cast<size_t>(y * headW_),
                    static_cast<size_t>(headW_) * sizeof(uint32_t));
    return head.SaveToBytes();
}
