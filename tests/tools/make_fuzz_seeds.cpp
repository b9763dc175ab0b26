// make_fuzz_seeds DIR: writes a small seed corpus for each fuzz target into DIR/<target>/.
// Each target has one function below; add yours to kTargets.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/iconfactory.h"

namespace fs = std::filesystem;
using namespace iconfactory;

namespace {

using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Makes w * h palette indices, row by row, in runs of three equal pixels that shift by one colour
// per row. With w = 7 and colours = 5, row 0 is 0 0 0 1 1 1 2 and row 4 is 4 4 4 0 0 0 1. Values
// stay in 0 to colours - 1, so a palette of that many entries covers them; colours must be
// positive.
std::vector<uint32_t> Indices(int w, int h, int colours)
{
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(static_cast<uint32_t>((x / 3 + y) % colours));
    return p;
}

Seeds BmpSeeds()
{
    Seeds seeds;
    struct Kind {
        const char* Name;
        uint32_t Header;
        int Bits;
        uint32_t Compression;
        bool TopDown;
    };
    // The second column is the size in bytes of the DIB header: 12 for the core header, 40 for the
    // info header, 108 for version 4 and 124 for version 5. Together the rows vary header, depth,
    // compression and row order.
    const Kind kinds[] = {
        {"core1", 12, 1, BI_RGB, false},
        {"core8", 12, 8, BI_RGB, false},
        {"info4", 40, 4, BI_RGB, false},
        {"info8", 40, 8, BI_RGB, true},
        {"info16", 40, 16, BI_RGB, false},
        {"info24", 40, 24, BI_RGB, false},
        {"info32", 40, 32, BI_RGB, true},
        {"rle4", 40, 4, BI_RLE4, false},
        {"rle8", 40, 8, BI_RLE8, false},
        {"fields16", 40, 16, BI_BITFIELDS, false},
        {"v4fields32", 108, 32, BI_BITFIELDS, false},
        {"v5_24", 124, 24, BI_RGB, true},
    };
    for (const Kind& k : kinds) {
        BmpImage im;
        im.Width = 7;
        im.Height = 5;
        im.HeaderSize = k.Header;
        im.BitCount = k.Bits;
        im.Compression = k.Compression;
        im.TopDown = k.TopDown;
        if (k.Bits <= 8) {
            // One bit can only index two colours, so the palette is cut to its first two entries
            // there; the other indexed depths use all five. The same n bounds the indices, which
            // keeps each of them inside the palette.
            const int n = k.Bits == 1 ? 2 : 5;
            im.Palette = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00};
            im.Palette.resize(n);
            im.Pixels = Indices(im.Width, im.Height, n);
        } else {
            // The product wraps modulo 2^32: index 0 gives 0x80123456, index 1 gives 0x002468AC
            // and index 2 gives 0x80369D02. The top byte thus alternates between 0x80 and 0, so
            // the pixel values differ there as well as in the colour bytes.
            for (uint32_t i : Indices(im.Width, im.Height, 5))
                im.Pixels.push_back(0x80123456u * (i + 1));
        }
        if (k.Header == 108)
            im.AlphaMask = 0xFF000000u;
        seeds.emplace_back(std::string(k.Name) + ".bmp", BuildBmp(im));
    }
    return seeds;
}

// Draws a gradient and returns it encoded as PNG: red grows with x, green with y and alpha with
// their sum. For size 2 the pixel (1, 1) gets red, green and alpha 127, while (0, 0) is fully
// transparent.
std::vector<uint8_t> PngBytes(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, qRgba(x * 255 / size, y * 255 / size, 90, (x + y) * 255 / (2 * size)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// PNG files of the formats Qt writes: RGBA, RGB, grey at 8 and 16 bits, palette, one bit.
Seeds PngSeeds()
{
    Seeds seeds;
    const std::vector<uint8_t> rgba = PngBytes(40);
    seeds.emplace_back("rgba.png", rgba);
    seeds.emplace_back("rgba100.png", PngBytes(100)); // large enough for the full zlib window
    // Small enough that zlib codes it with the fixed code, which has room for symbols deflate
    // leaves undefined.
    seeds.emplace_back("rgba2.png", PngBytes(2));
    // Decodes the 40 x 40 seed once, so that the files below show the same picture and differ only
    // in the pixel format it is converted to before saving.
    QImage image;
    image.loadFromData(rgba.data(), static_cast<int>(rgba.size()), "PNG");
    const std::pair<const char*, QImage::Format> formats[] = {
        {"rgb.png", QImage::Format_RGB32},          {"grey.png", QImage::Format_Grayscale8},
        {"grey16.png", QImage::Format_Grayscale16}, {"rgba16.png", QImage::Format_RGBA64},
        {"palette.png", QImage::Format_Indexed8},   {"mono.png", QImage::Format_Mono}};
    for (const auto& [name, format] : formats) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.convertToFormat(format).save(&buffer, "PNG");
        seeds.emplace_back(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    return seeds;
}

Seeds IcoSeeds()
{
    Seeds seeds;
    for (int bits : {1, 4, 8, 24, 32}) {
        IconEntry e = SolidEntry(32, 32, bits, 0x00FF8040);
        e.Mask.assign(32 * 32, 0);
        // As 32 is not a multiple of 3, the marked column moves by one per row: row 0 starts at
        // column 0, row 1 at column 1 (index 33), row 2 at column 2 (index 66), and row 3 at
        // column 0 again.
        for (int i = 0; i < 32 * 32; i += 3)
            e.Mask[i] = 1;
        // The colour given above has a zero top byte; this gives one pixel of the 32-bit entry an
        // alpha of 0x80.
        if (bits == 32)
            e.Pixels[5] = 0x80FF0000;
        seeds.emplace_back("depth" + std::to_string(bits) + ".ico", BuildIco({e}));
    }
    // The entries differ in both size and depth, and the largest stands in the middle, so neither
    // the first nor the last is the biggest.
    seeds.emplace_back("several.ico", BuildIco({SolidEntry(16, 16, 4, 0xFF), SolidEntry(48, 48, 8, 0xFF00),
                                                SolidEntry(32, 32, 24, 0xFF0000)}));
    seeds.emplace_back("png32.ico", BuildIco({PngEntry(32, 32, PngBytes(32))}));
    seeds.emplace_back("png64.ico", BuildIco({PngEntry(64, 64, PngBytes(64)), SolidEntry(16, 16, 8, 0xFF)}));
    IconEntry bare = SolidEntry(20, 20, 32, 0x40404040);
    bare.WriteMask = false;
    seeds.emplace_back("nomask.ico", BuildIco({bare}));
    return seeds;
}

Seeds IniSeeds()
{
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    Seeds seeds;
    seeds.emplace_back("settings.ini", text("[General]\r\nSrcDirectory=c:\\icons\r\nDestDirectory=c:\\out\r\n"
                                            "Left=$40\r\nTop=0x20\r\nHints=1\r\nIcons=0\r\n"));
    // A byte order mark precedes the comment, the section name is in lower case, and one key
    // appears twice in different case with different values. The escape \xBF must be followed by a
    // character that is no hex digit, as the semicolon is here, or the compiler would read it as
    // part of the escape.
    seeds.emplace_back("bom_lf.ini",
                       text("\xEF\xBB\xBF; comment\n[general]\nleft=-12\nLEFT=7\n[Other]\nk=v=w"));
    // Collects malformed lines: a section without its closing bracket, blanks around a key, the
    // largest signed 32-bit number, a word where a number could stand, an empty key and an empty
    // section name.
    seeds.emplace_back("odd.ini",
                       text("[ General \n  Top = 0X7fffffff \nIcons=abc\n=x\n[]\nno equals sign\n"));
    // A value of 300 characters, and a number of 261 digits that is still only 1, which separates
    // long text from large values.
    seeds.emplace_back("long.ini", text("[General]\nSrcDirectory=" + std::string(300, 'd') +
                                        "\nLeft=" + std::string(260, '0') + "1\n"));
    return seeds;
}

// The settings seeds, and one that starts in icon mode on the target's own icon directory.
Seeds MainWindowSeeds()
{
    Seeds seeds = IniSeeds();
    const std::string icons = "[General]\nSrcDirectory=C:\\ICONS\nDestDirectory=c:\\out\nHints=1\nLeft=-20\n";
    seeds.emplace_back("icons.ini", std::vector<uint8_t>(icons.begin(), icons.end()));
    return seeds;
}

Seeds FormSeeds()
{
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    Seeds seeds;
    // The caption mixes quoted text, character codes and a doubled quote. The first end closes
    // Panel1 and the second MainForm.
    seeds.emplace_back("form.frm",
                       text("object MainForm: TMainForm\n  Caption = 'Two  blanks'#13#10'it''s'\n"
                            "  Left = $32\n  Top = 0x20\n  Width = -5\n  Font.Style = [fsBold, fsItalic]\n"
                            "  OnShow = FormShow\n  { comment }\n  // line comment\n"
                            "  object Panel1: TPanel\n    Align = alTop\n"
                            "    Lines.Strings = (\n      'a'\n      'b' + 'c')\n  end\nend\n"));
    seeds.emplace_back("nested.frm", text("object A: TForm\n  object B: TPanel\n    object C: TPanel\n"
                                          "      Glyph = 'copybmp'\n      Tag = #65\n    end\n  end\nend\n"));
    // The string, the set and the object are all left open when the text ends.
    seeds.emplace_back("broken.frm", text("object A: TForm\n  Caption = 'open\n  Left = [a,\n"));
    return seeds;
}

// Bitmaps beyond the 32 x 32 pixels the catalogue keeps of them, in each row order.
Seeds CatalogueSeeds()
{
    Seeds seeds = BmpSeeds();
    for (const bool topDown : {false, true}) {
        BmpImage im;
        im.Width = 70;
        im.Height = 45;
        im.BitCount = 8;
        im.TopDown = topDown;
        im.Palette = {0x000000, 0xFFFFFF, 0x123456, 0xFF0000, 0x00FF00, 0x0000FF, 0xC0C0C0};
        // The 7 must match the number of palette entries above, as the indices run from 0 to 6.
        im.Pixels = Indices(im.Width, im.Height, 7);
        seeds.emplace_back(topDown ? "large_topdown.bmp" : "large.bmp", BuildBmp(im));
    }
    return seeds;
}

// Documents that reach the renderer's filters, gradients, text, clipping, inlined images and
// references, plain and compressed.
Seeds SvgSeeds()
{
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The svg tag is left open after a blank, so each document continues with its own attributes
    // and closes the tag itself.
    const std::string ns =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ";
    // A 1 x 1 red PNG.
    const std::string png =
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    Seeds seeds;
    seeds.emplace_back("filter.svg",
                       text(ns + "viewBox=\"0 0 32 32\"><filter id=\"f\"><feGaussianBlur stdDeviation=\"2\"/>"
                                 "<feOffset dx=\"2\" dy=\"3\"/></filter><rect x=\"4\" y=\"4\" width=\"20\" "
                                 "height=\"20\" fill=\"#c00\" filter=\"url(#f)\"/></svg>"));
    seeds.emplace_back("gradient.svg",
                       text(ns + "width=\"64\" height=\"32\"><defs><linearGradient id=\"g\">"
                                 "<stop offset=\"0\" stop-color=\"#00f\"/><stop offset=\"1\" "
                                 "stop-color=\"#ff0\" stop-opacity=\".5\"/></linearGradient><clipPath "
                                 "id=\"c\"><circle cx=\"32\" cy=\"16\" r=\"14\"/></clipPath></defs>"
                                 "<rect width=\"64\" height=\"32\" fill=\"url(#g)\" "
                                 "clip-path=\"url(#c)\"/></svg>"));
    // The use element refers to a path that is defined only after it, which makes it a forward
    // reference.
    seeds.emplace_back("text.svg",
                       text(ns + "viewBox=\"0 0 32 32\" preserveAspectRatio=\"xMinYMax slice\"><text x=\"2\" "
                                 "y=\"20\" font-size=\"12\" stroke=\"#800\">Ab</text><use "
                                 "xlink:href=\"#t\"/><path id=\"t\" d=\"M2 30h28\" stroke=\"#080\"/></svg>"));
    // One image is inlined as data and masked; the other names a file that this program does not
    // write.
    seeds.emplace_back("image.svg",
                       text(ns +
                            "viewBox=\"0 0 2 2\"><mask id=\"m\"><rect width=\"1\" height=\"2\" "
                            "fill=\"#fff\"/></mask><image width=\"2\" height=\"2\" mask=\"url(#m)\" "
                            "xlink:href=\"data:image/png;base64," +
                            png +
                            "\"/><image "
                            "href=\"other.png\" width=\"1\" height=\"1\"/></svg>"));
    // The text document compressed, as in an .svgz file: gzip header, stored block, trailer.
    std::vector<uint8_t> gz = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    // Index 2 is text.svg, the third seed added above; a seed inserted before it would change what
    // gets compressed.
    const std::vector<uint8_t> plain = seeds[2].second;
    // The byte 1 marks a final block of the stored type. Its length follows in two bytes, low byte
    // first, and then the complement of that length: 0x012C would give 2C 01 D3 FE. Sixteen bits
    // limit the text to 65535 bytes.
    gz.push_back(1);
    gz.push_back(static_cast<uint8_t>(plain.size()));
    gz.push_back(static_cast<uint8_t>(plain.size() >> 8));
    gz.push_back(static_cast<uint8_t>(~plain.size()));
    gz.push_back(static_cast<uint8_t>(~plain.size() >> 8));
    gz.insert(gz.end(), plain.begin(), plain.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : plain) {
        crc ^= b;
        // This is the CRC-32 that gzip uses, taken bit by bit. 0u - (crc & 1) is all ones when the
        // low bit is set and zero otherwise, so the polynomial is applied only in the first case.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    // The trailer holds the checksum and then the uncompressed length, each as four bytes with the
    // lowest first.
    for (uint32_t v : {crc, static_cast<uint32_t>(plain.size())})
        for (int k = 0; k < 4; ++k)
            gz.push_back(static_cast<uint8_t>(v >> (8 * k)));
    seeds.emplace_back("text.svgz", gz);
    return seeds;
}

struct Target {
    const char* Name;
    Seeds (*Make)();
};

// Name becomes the directory of the target's seeds. Two targets may share a function: fuzz_convert
// gets the same files as fuzz_ico.
const Target kTargets[] = {
    {"fuzz_bmp", BmpSeeds}, {"fuzz_ico", IcoSeeds},         {"fuzz_png", PngSeeds},
    {"fuzz_svg", SvgSeeds}, {"fuzz_convert", IcoSeeds},     {"fuzz_catalogue", CatalogueSeeds},
    {"fuzz_ini", IniSeeds}, {"fuzz_formreader", FormSeeds}, {"fuzz_mainwindow", MainWindowSeeds},
};

} // namespace

// Calls each target's function and writes its seeds. Files of the same name are overwritten and
// others in the directory stay, so seeds that were renamed linger. It returns 2 for wrong usage
// and 1 at the first failed write, leaving what was written before.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    for (const Target& t : kTargets) {
        const fs::path dir = fs::path(argv[1]) / t.Name;
        fs::create_directories(dir);
        for (const auto& [name, bytes] : t.Make()) {
            std::ofstream out(dir / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", (dir / name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
