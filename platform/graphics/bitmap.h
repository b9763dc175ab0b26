#pragma once
// Graphics objects: the abstract TGraphic, bitmaps, icons and the picture that holds either.
// Files are read and written whole; LoadFromFile takes a DOS path (or the real host path a
// catalogue keeps) and SaveToFile replaces its destination only once the new file is complete.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/canvas.h"
#include "platform/graphics/codecs.h"

class TStream;
class TFileStream;
struct HostPath;

// Reads an image file for a reader of the given kind, never beyond the largest file such a
// reader accepts (see MaxBmpFileBytes); every picture load from a file goes through here.
// Failures raise EInOutError, as ReadFileBytes.
std::vector<uint8_t> ReadImageFile(const std::string& fileName, TImageFileKind kind);
std::vector<uint8_t> ReadImageFile(const HostPath& file, TImageFileKind kind);

// A bitmap file read in place: its headers at once, its rows when asked for (see TBmpRows). Only
// a regular file is read; one the system reports no size for (/proc) is read whole within the
// bitmap bound, as ReadImageFile would.
class TBmpFile {
public:
    explicit TBmpFile(const std::string& fileName);
    explicit TBmpFile(const HostPath& file);
    ~TBmpFile();
    const TBmpRows& Rows() const { return *rows_; }

private:
    void open();
    std::unique_ptr<TFileStream> in_;
    std::vector<uint8_t> bytes_;
    std::unique_ptr<TBmpRows> rows_;
};

class TGraphic {
public:
    virtual ~TGraphic() = default;
    TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    // Draws into r of the canvas (TCanvas::Draw and StretchDraw call this).
    virtual void Draw(TCanvas& canvas, const TRect& r) const = 0;
    virtual void Assign(const TGraphic& source) = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    // File images. Load raises EInvalidGraphic for data of the wrong kind and keeps the old
    // contents then.
    virtual void LoadFromBytes(const uint8_t* data, size_t size) = 0;
    void LoadFromBytes(const std::vector<uint8_t>& bytes) { LoadFromBytes(bytes.data(), bytes.size()); }
    virtual std::vector<uint8_t> SaveToBytes() const = 0;
    // Reads from the stream's position to its end; writes at its position.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& fileName);
    void LoadFromFile(const HostPath& file);
    void SaveToFile(const std::string& fileName) const;

    std::function<void()> OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
    // The kind of file LoadFromFile reads, which bounds how much of it is read.
    virtual TImageFileKind FileKind() const { return TImageFileKind::Any; }
    // A bitmap graphic that takes its pixels a row at a time: LoadFromFile then reads only the
    // rows it asks for from the file rather than the whole file first.
    virtual bool LoadsBmpRows() const { return false; }
    virtual void LoadFromBmpRows(const TBmpRows&) {}
    // A graphic that reads only the parts of a file it looks at: LoadFromFile hands it the file
    // just opened, and reads the file whole only where this returns false.
    virtual bool LoadFromOpenFile(TFileStream&) { return false; }

private:
    void loadFromOpened(TFileStream& in);
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height); // white
    TBitmap(const TBitmap& other);  // copies the image, not the canvas settings
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap() override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Empty() const override { return width_ == 0 || height_ == 0; }
    // Resizing keeps the top-left contents; new pixels are white. Negative sizes count as 0.
    // A bitmap beyond 32768 pixels a side or 64 M pixels raises EOutOfResources, as does an
    // allocation that fails.
    void SetWidth(int w) { SetSize(w, height_); }
    void SetHeight(int h) { SetSize(width_, h); }
    void SetSize(int w, int h);

    TCanvas* Canvas() { return canvas_.get(); }

    // Pixels 0x00RRGGBB, rows top-down, Stride() pixels apart.
    uint32_t* ScanLine(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* ScanLine(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t* Bits() { return pixels_.data(); }
    const uint32_t* Bits() const { return pixels_.data(); }
    int Stride() const { return width_; }

    // A monochrome bitmap holds only black and white. Turning it on maps every pixel to black or
    // white by brightness (white from 50 %); drawing on it does the same to what it draws.
    bool Monochrome() const { return monochrome_; }
    void SetMonochrome(bool mono);
    TPixelFormat PixelFormat() const { return monochrome_ ? pf1bit : pf24bit; }
    void SetPixelFormat(TPixelFormat f) { SetMonochrome(f == pf1bit); }

    // Transparent drawing skips pixels of the transparent colour, which is the bottom-left
    // pixel unless set (clDefault).
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    TColor TransparentColor() const;
    void SetTransparentColor(TColor c) { transparentColor_ = c; }

    void Assign(const TGraphic& source) override;
    void Assign(const TBitmap& source) { *this = source; }
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }
    void Draw(TCanvas& canvas, const TRect& r) const override;

    // Windows BMP in; 24-bit BMP out. A 1-bit file holding only black and white loads
    // monochrome.
    void LoadFromBytes(const uint8_t* data, size_t size) override;
    using TGraphic::LoadFromBytes;
    std::vector<uint8_t> SaveToBytes() const override;
    // Takes a decoder's pixel buffer (the alpha byte is dropped).
    void LoadFromPixels(const TPixelBuffer& buffer);

    // Reports a change made through ScanLine/Bits.
    void Modified() { Changed(); }

protected:
    TImageFileKind FileKind() const override { return TImageFileKind::Bmp; }
    bool LoadsBmpRows() const override { return true; }
    void LoadFromBmpRows(const TBmpRows& rows) override;

private:
    void bindCanvas();
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    bool monochrome_ = false;
    bool transparent_ = false;
    TColor transparentColor_ = clDefault;
    std::unique_ptr<TCanvas> canvas_;
};

class TIcon : public TGraphic {
public:
    TIcon() = default;
    TIcon(const TIcon& other) : TGraphic() { image_ = other.image_; }
    TIcon& operator=(const TIcon& other);

    // 32 x 32 when it holds an image, 0 x 0 when empty.
    int Width() const override { return image_ ? TIconImage::Size : 0; }
    int Height() const override { return image_ ? TIconImage::Size : 0; }
    bool Empty() const override { return !image_; }
    // An icon draws at its own size at r's top-left corner, mask first, then image.
    void Draw(TCanvas& canvas, const TRect& r) const override;
    void Assign(const TGraphic& source) override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }

    void LoadFromBytes(const uint8_t* data, size_t size) override;
    using TGraphic::LoadFromBytes;
    // A one-image 32 x 32 icon file (32-bit image and mask) of what the icon holds.
    std::vector<uint8_t> SaveToBytes() const override;

    const TIconImage* Image() const { return image_.get(); }
    void SetImage(TIconImage image);

protected:
    TImageFileKind FileKind() const override { return TImageFileKind::Ico; }
    // A file larger than its first IcoHeadBytes is read in parts (DecodeIcoInParts).
    bool LoadFromOpenFile(TFileStream& in) override;

private:
    std::shared_ptr<const TIconImage> image_; // shared between copies; never changed in place
};

// Draws what an icon holds, its image and mask laid out as TIconImage's, as TIcon::Draw does: for
// graphics that keep an icon's pixels elsewhere.
void DrawIconPixels(TCanvas& canvas, const TRect& r, const uint32_t* image, const uint8_t* mask, bool alpha);

// Holds a bitmap, an icon or nothing.
class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Copies the graphic; nullptr empties the picture.
    void SetGraphic(const TGraphic* graphic);
    void Assign(const TPicture& other) { SetGraphic(other.Graphic()); }
    // The held bitmap; when the picture holds something else or nothing, it is replaced by a new
    // empty bitmap first. Icon likewise.
    TBitmap* Bitmap();
    TIcon* Icon();
    bool HasBitmap() const;
    bool HasIcon() const;

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Chooses the kind by content ("BM" a bitmap, an icon header an icon); anything else raises
    // EInvalidGraphic and leaves the picture as it was.
    void LoadFromBytes(const uint8_t* data, size_t size);
    void LoadFromFile(const std::string& fileName);
    void LoadFromFile(const HostPath& file);
    void SaveToFile(const std::string& fileName) const;

    std::function<void()> OnChange;

private:
    void adopt(std::unique_ptr<TGraphic> g);
    void changed()
    {
        if (OnChange)
            OnChange();
    }
    std::unique_ptr<TGraphic> graphic_;
};
