/*
 * Holds a font's properties and turns them on demand into a toolkit font with its metrics. Engine
 * maps the face name to an installed family, converts the height to a pixel size and keeps the
 * result until a property that affects it changes. Setters drop that cached engine first and then
 * call OnChange; a colour change only notifies. Logical font records enter through SetLogFont and
 * leave through LogFont. The application object must exist before an engine is first built. The
 * cell ratios and loaded bitmap faces are shared by all fonts and guarded by mutexes.
 */
#include "platform/graphics/font.h"
#include "platform/graphics/font_engine.h"
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

TLogFont TLogFont::FromRecord(const uint8_t* rec, size_t size)
{
    if (!rec || size < RecordSize)
        throw EInvalidGraphic("Logical font record too short");
    // Little-endian, and the cast restores the sign: bytes F5 FF give 0xFFF5, which is -11.
    auto i16 = [&](size_t at) { return static_cast<int16_t>(rec[at] | (rec[at + 1] << 8)); };
    TLogFont f;
    f.lfHeight = i16(0);
    f.lfWidth = i16(2);
    f.lfEscapement = i16(4);
    f.lfOrientation = i16(6);
    f.lfWeight = i16(8);
    f.lfItalic = rec[10];
    f.lfUnderline = rec[11];
    f.lfStrikeOut = rec[12];
    f.lfCharSet = rec[13];
    f.lfOutPrecision = rec[14];
    f.lfClipPrecision = rec[15];
    f.lfQuality = rec[16];
    f.lfPitchAndFamily = rec[17];
    std::memcpy(f.lfFaceName, rec + 18, sizeof f.lfFaceName);
    return f;
}

std::string TLogFont::FaceName() const
{
    // A name that fills the whole field has no terminator, so the search is bounded by the field's
    // size.
    const void* end = std::memchr(lfFaceName, 0, sizeof lfFaceName);
    const size_t n =
        end ? static_cast<size_t>(static_cast<const char*>(end) - lfFaceName) : sizeof lfFaceName;
    return std::string(lfFaceName, n);
}

HFONT CreateFontIndirect(const TLogFont& log)
{
    // The caller owns the result and releases it with DeleteObject, once.
    return new TFontResource{log};
}

bool DeleteObject(HFONT font)
{
    if (!font)
        return false;
    delete font;
    return true;
}

namespace {

std::string lower(std::string s)
{
    // The cast matters: std::tolower is undefined for the negative values a plain char can hold in
    // non-ASCII bytes.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Substitution {
    const char* Face;
    const char* Installed;
};
// The program's faces and the common ones of its era, onto fonts-liberation and fonts-dejavu.
constexpr Substitution Substitutions[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"ms shell dlg", "Liberation Sans"},
    {"system", "DejaVu Sans"},
    {"small fonts", "Liberation Sans Narrow"},
    {"arial narrow", "Liberation Sans Narrow"},
    {"times new roman", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"fixedsys", "DejaVu Sans Mono"},
    {"terminal", "DejaVu Sans Mono"},
};

// Cell height (ascent + descent) per pixel of character height, per face and style.
double cellRatio(const QFont& probe)
{
    static std::mutex lock;
    static std::map<std::string, double> cache;
    // Size is not part of the key, because the ratio is measured at one fixed size. Family, bold
    // and italic must therefore be set on probe before the call.
    const std::string key =
        probe.family().toStdString() + (probe.bold() ? "/b" : "") + (probe.italic() ? "/i" : "");
    {
        // The lock is not held while measuring. Two threads may measure the same face; emplace
        // then keeps the first entry.
        std::lock_guard<std::mutex> guard(lock);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
    }
    QFont f = probe;
    // At 1000 pixels without hinting, rounding to whole pixels hardly affects the ratio.
    f.setPixelSize(1000);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF m(f);
    double ratio = (m.ascent() + m.descent()) / 1000.0;
    // Written as a negation so that NaN also takes the fallback.
    if (!(ratio > 0.5 && ratio < 3.0))
        ratio = 1.15;
    std::lock_guard<std::mutex> guard(lock);
    cache.emplace(key, ratio);
    return ratio;
}

// "Small Fonts" was made for the sizes where an outline face drawn without antialiasing runs its
// strokes together ("F0155" reads "F0166"). At those sizes it maps to the bitmap faces of the
// X11 "misc-fixed" family (Debian's xfonts-base), drawn for exactly one pixel size each, in which
// every letter and digit stands apart. Other sizes, or a system without them, take the outline
// substitute.
struct PixelFace {
    int CharHeight;
    const char* File;
};
constexpr PixelFace SmallFontsFaces[] = {
    {6, "4x6"}, {7, "5x7"}, {8, "5x8"}, {9, "6x9"}, {10, "6x10"},
};
constexpr const char* PixelFaceDir = "/usr/share/fonts/X11/misc/";

// The toolkit family of the bitmap face for that character height; empty when there is none.
QString smallFontsFace(int charHeight)
{
    const PixelFace* face = nullptr;
    for (const PixelFace& f : SmallFontsFaces)
        if (f.CharHeight == charHeight)
            face = &f;
    if (!face)
        return {};
    static std::mutex lock;
    static std::map<int, QString> loaded;
    // Held across the load, so each face file is registered once.
    std::lock_guard<std::mutex> guard(lock);
    auto it = loaded.find(charHeight);
    if (it == loaded.end()) {
        const int id = QFontDatabase::addApplicationFont(QString(PixelFaceDir) + face->File + ".pcf.gz");
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // A failed load is remembered as an empty name, so a missing file is not tried again for
        // that height.
        it = loaded.emplace(charHeight, families.isEmpty() ? QString() : families.front()).first;
    }
    return it->second;
}

} // namespace

// Matching ignores case. "Arial" gives "Liberation Sans"; a face not in the table comes back as
// written, for the toolkit to match.
std::string SubstituteFace(const std::string& face)
{
    const std::string l = lower(face);
    for (const Substitution& s : Substitutions)
        if (l == s.Face)
            return s.Installed;
    return face;
}

void RequireFontSystem()
{
    if (!QGuiApplication::instance())
        throw EOutOfResources("Text needs the application object");
}

TFont::TFont() = default;
TFont::TFont(const TFont& other)
{
    Assign(other);
}
TFont& TFont::operator=(const TFont& other)
{
    Assign(other);
    return *this;
}
TFont::~TFont() = default;

// Copies the properties but neither OnChange nor the engine, which this font builds again when
// asked. Listeners are told even if the values were equal; self-assignment does nothing.
void TFont::Assign(const TFont& o)
{
    if (this == &o)
        return;
    name_ = o.name_;
    height_ = o.height_;
    style_ = o.style_;
    color_ = o.color_;
    pitch_ = o.pitch_;
    charSet_ = o.charSet_;
    pixelsPerInch_ = o.pixelsPerInch_;
    engine_.reset();
    changed();
}

bool TFont::operator==(const TFont& o) const
{
    return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
           pitch_ == o.pitch_ && charSet_ == o.charSet_ && pixelsPerInch_ == o.pixelsPerInch_;
}

void TFont::changed()
{
    // Reset comes before the callback, so a handler that asks for Engine gets the new font.
    // Callers still holding the old shared pointer keep a valid engine.
    engine_.reset();
    if (OnChange)
        OnChange();
}

void TFont::SetName(const std::string& name)
{
    if (name_ != name) {
        name_ = name;
        changed();
    }
}
void TFont::SetHeight(int height)
{
    if (height_ != height) {
        height_ = height;
        changed();
    }
}
// Inverse of SetSize up to rounding. At 96 pixels per inch, 8 points give height -11, and -11
// gives 8 back. A positive (cell) height reads as a negative size.
int TFont::Size() const
{
    return -MulDiv(height_, 72, pixelsPerInch_);
}
void TFont::SetSize(int points)
{
    SetHeight(-MulDiv(points, pixelsPerInch_, 72));
}
void TFont::SetStyle(TFontStyles style)
{
    if (style_ != style) {
        style_ = style;
        changed();
    }
}
void TFont::SetColor(TColor color)
{
    // The colour is not part of the toolkit font: keep the engine.
    if (color_ != color) {
        color_ = color;
        if (OnChange)
            OnChange();
    }
}
void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch_ != pitch) {
        pitch_ = pitch;
        changed();
    }
}
void TFont::SetCharSet(int charSet)
{
    if (charSet_ != charSet) {
        charSet_ = charSet;
        changed();
    }
}
void TFont::SetPixelsPerInch(int ppi)
{
    // Zero and negative values are ignored, as Size divides by this. The height in pixels stays,
    // so the size in points changes.
    if (ppi > 0 && pixelsPerInch_ != ppi) {
        pixelsPerInch_ = ppi;
        changed();
    }
}

// Colour and pixels per inch are not in the record and stay as they are.
void TFont::SetLogFont(const TLogFont& log)
{
    name_ = log.FaceName();
    height_ = log.lfHeight;
    // Weight is reduced to bold or not: 600 becomes regular, and LogFont then writes 400.
    style_ =
        static_cast<TFontStyles>((log.lfWeight >= 700 ? fsBold : 0) | (log.lfItalic ? fsItalic : 0) |
                                 (log.lfUnderline ? fsUnderline : 0) | (log.lfStrikeOut ? fsStrikeOut : 0));
    charSet_ = log.lfCharSet;
    // The low two bits hold the pitch; the family bits above them are dropped.
    const int pitch = log.lfPitchAndFamily & 3;
    pitch_ = pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault;
    changed();
}

TLogFont TFont::LogFont() const
{
    TLogFont log;
    log.lfHeight = static_cast<int16_t>(height_);
    log.lfWeight = (style_ & fsBold) ? 700 : 400;
    log.lfItalic = (style_ & fsItalic) ? 1 : 0;
    log.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
    log.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
    log.lfCharSet = static_cast<uint8_t>(charSet_);
    log.lfPitchAndFamily = pitch_ == fpFixed ? 1 : pitch_ == fpVariable ? 2 : 0;
    // A name too long for the field is cut to leave its last byte unwritten.
    std::strncpy(log.lfFaceName, name_.c_str(), sizeof log.lfFaceName - 1);
    return log;
}

std::shared_ptr<const TFontEngine> TFont::Engine() const
{
    if (engine_)
        return engine_;
    RequireFontSystem();
    QFont f;
    f.setFamily(QString::fromStdString(SubstituteFace(name_)));
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    if (pitch_ == fpFixed)
        f.setFixedPitch(true);
    // Pixel-exact drawing: no antialiasing, full hinting whatever the desktop asks for, no
    // kerning (so a line is as wide as the sum of its characters).
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    int px;
    // A negative height is the character height itself; a positive one is the whole cell and is
    // divided by the face's ratio. With ratio 1.15, 16 becomes 14. The family and style set above
    // decide that ratio.
    if (height_ < 0)
        px = -height_;
    else if (height_ > 0)
        px = static_cast<int>(std::lround(height_ / cellRatio(f)));
    else
        px = 11; // the default height of the system's font
    f.setPixelSize(std::max(1, px));
    // Tests the name as set, since f already carries the outline substitute.
    if (lower(name_) == "small fonts") {
        const QString pixelFace = smallFontsFace(px);
        if (!pixelFace.isEmpty()) {
            QFont bitmapFace = f;
            bitmapFace.setFamily(pixelFace);
            // The toolkit silently substitutes when it has no exact match, so the bitmap face is
            // taken only if the resolved family and size are the ones asked for.
            const QFontInfo info(bitmapFace);
            if (info.family() == pixelFace && info.pixelSize() == px)
                f = bitmapFace;
        }
    }
    engine_ = std::make_shared<const TFontEngine>(f);
    return engine_;
}
