#pragma once
// Fonts: face, height, style and colour as the class library's font has them. Measuring and
// drawing go through the toolkit (see canvas.h); the face substitution table maps the program's
// faces onto installed ones.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "platform/graphics/colors.h"

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t; // set of TFontStyle bits
enum TFontPitch { fpDefault, fpVariable, fpFixed };

constexpr int ScreenPixelsPerInch = 96;

// The 16-bit logical-font record (50 bytes as stored).
struct TLogFont {
    int16_t lfHeight = 0;
    int16_t lfWidth = 0;
    int16_t lfEscapement = 0;
    int16_t lfOrientation = 0;
    int16_t lfWeight = 400;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};

    static constexpr size_t RecordSize = 50;
    // Reads the stored layout (little-endian); a short record raises EInvalidGraphic. The face
    // name ends at its first zero byte or after 32 bytes.
    static TLogFont FromRecord(const uint8_t* record, size_t size);
    std::string FaceName() const;
};

// A font object made from a logical-font record; the creator deletes it with DeleteObject.
struct TFontResource {
    TLogFont Log;
};
using HFONT = TFontResource*;
HFONT CreateFontIndirect(const TLogFont& log);
bool DeleteObject(HFONT font);

// The installed face drawn for a face name ("Arial" -> "Liberation Sans", ...); other names come
// back unchanged. Case-insensitive; safe from any thread.
std::string SubstituteFace(const std::string& face);

struct TFontEngine; // the toolkit font and metrics, built when first needed

class TFont {
public:
    TFont(); // "MS Sans Serif", 8 points (height -11), black (clWindowText), no style
    TFont(const TFont& other);
    TFont& operator=(const TFont& other);
    ~TFont();
    void Assign(const TFont& other); // copies everything but OnChange

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    // Negative: character height in pixels; positive: cell height (ascent + descent).
    int Height() const { return height_; }
    void SetHeight(int height);
    // Points at PixelsPerInch: Size = -Height * 72 / PixelsPerInch, rounded.
    int Size() const;
    void SetSize(int points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch pitch);
    int CharSet() const { return charSet_; }
    void SetCharSet(int charSet);
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int ppi);

    // Takes face, height, weight, italic, underline, strike-out, character set and pitch from a
    // logical-font record (the height as it stands; weight 700 and above is bold).
    void SetLogFont(const TLogFont& log);
    void SetHandle(HFONT font)
    {
        if (font)
            SetLogFont(font->Log);
    }
    TLogFont LogFont() const;

    std::function<void()> OnChange;

    // The toolkit font this font draws with (shared, immutable once built).
    std::shared_ptr<const TFontEngine> Engine() const;

    bool operator==(const TFont& o) const;

private:
    void changed();

    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
    TFontPitch pitch_ = fpDefault;
    int charSet_ = 1;
    int pixelsPerInch_ = ScreenPixelsPerInch;
    mutable std::shared_ptr<const TFontEngine> engine_;
};
