// The current image, the glyph size, the conversion and the clipboard copy, driven through the
// window's buttons, the star spinner and the dialogs as a user drives them. Glyph files are
// compared with files worked out here from the formats.
#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <QBuffer>
#include <QImage>
#include <QTimer>
#include <filesystem>
#include <sstream>
#include "app/render/convert.h"
#include "controls/simage.h"
#include "platform/components/starspinner.h"
#include "platform/ui/buttons.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/edits.h"
#include "platform/ui/stdctrls_label.h"
#include "nav/dirtree.h"
#include "tests/app/app_support.h"

namespace {

using Pixels = std::vector<uint32_t>; // 0x00RRGGBB, rows top-down
constexpr uint32_t Silver = 0xC0C0C0, White = 0xFFFFFF;

// A 24-bit bottom-up BMP file of the pixels, byte by byte as the format has it.
std::vector<uint8_t> BmpFile(const Pixels& px, int w, int h)
{
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const uint32_t image = static_cast<uint32_t>(rowBytes * h);
    std::vector<uint8_t> out;
    auto u16 = [&](uint32_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(54 + image);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(w));
    u32(static_cast<uint32_t>(h));
    u16(1);
    u16(24);
    u32(0);
    u32(image);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = px[static_cast<size_t>(y * w + x)];
            out.push_back(p & 0xFF);
            out.push_back((p >> 8) & 0xFF);
            out.push_back((p >> 16) & 0xFF);
        }
        for (int pad = w * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

// The glyph of a 32 x 32 rendering at w x h: nearest neighbour, white turned silver, the
// bottom-left pixel white.
Pixels Glyph(const Pixels& render, int w, int h)
{
    Pixels g(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = render[static_cast<size_t>((y * 32 / h) * 32 + x * 32 / w)];
            g[static_cast<size_t>(y * w + x)] = p == White ? Silver : p;
        }
    g[static_cast<size_t>((h - 1) * w)] = White;
    return g;
}

// Answers the dialogs of one action: each answer waits for a dialog with its caption; a dialog
// that nobody expects is cancelled and recorded, so a test never hangs on it.
class Dialogs {
public:
    using Answer = std::function<void(TForm*)>;
    Dialogs()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    void Expect(const std::string& caption, Answer a) { answers_.push_back({caption, std::move(a)}); }
    // Records the message and presses the box's only button.
    void ExpectBox(const std::string& caption, std::string* text)
    {
        Expect(caption, [text](TForm* f) {
            *text = Child<TLabel>(f, kDlgMessage)->Caption();
            ClickControl(Child<TButton>(f, kDlgOKButton));
        });
    }
    std::vector<std::string> unexpected;
    bool AllAnswered() const { return answers_.empty(); }

private:
    void poll()
    {
        TForm* f = ActiveDialog();
        if (!f || !W(f)->isVisible() || f == last_)
            return;
        last_ = f;
        if (!answers_.empty() && answers_.front().first == f->Caption()) {
            Answer a = std::move(answers_.front().second);
            answers_.erase(answers_.begin());
            a(f);
        } else {
            unexpected.push_back(f->Caption());
            f->SetModalResult(mrCancel);
        }
        last_ = nullptr;
    }
    QTimer timer_;
    std::vector<std::pair<std::string, Answer>> answers_;
    TForm* last_ = nullptr;
};

void SaveAs(Dialogs& d, const std::string& name)
{
    d.Expect("Save As", [name](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgFileNameEdit);
        edit->SetText("");
        Type(edit, name.c_str());
        Press(edit, Qt::Key_Return);
    });
}

struct ConversionFixture : MainFormFixture {
    void StartWith(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                   const std::string& settings = "")
    {
        tmp.mkdir("c/out");
        for (const auto& [name, bytes] : files)
            tmp.write("c/icons/" + name, bytes);
        Settings("[General]\nSrcDirectory=c:\\icons\nDestDirectory=c:\\out\n" + settings);
        Start();
    }
    TControl* Control(const char* name) const { return dynamic_cast<TControl*>(form->FindComponent(name)); }
    void Click(const char* name) { ClickControl(Control(name)); }
    // The star's parts, at points well inside each.
    void Spin(TOvcSpinState part, int times = 1)
    {
        TOvcStarSpinner* s = form->OvcStarSpinner1;
        const int w = s->Width(), h = s->Height();
        const QPoint at = part == ssUpBtn      ? QPoint(w / 2, 3)
                          : part == ssDownBtn  ? QPoint(w / 2, h - 4)
                          : part == ssLeftBtn  ? QPoint(3, h / 2)
                          : part == ssRightBtn ? QPoint(w - 4, h / 2)
                                               : QPoint(w / 2, h / 2);
        ASSERT_EQ(s->PartAt(at.x(), at.y()), part);
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(W(s), Qt::LeftButton, {}, at);
    }
    void SetGlyphSize(int w, int h)
    {
        Spin(ssCenterBtn);
        Spin(ssLeftBtn, 32 - w);
        Spin(ssDownBtn, 32 - h);
    }
    std::vector<uint8_t> Convert(const std::string& name)
    {
        Dialogs d;
        std::string info;
        SaveAs(d, name);
        d.ExpectBox("Information", &info);
        Click("CopyBmp");
        EXPECT_TRUE(d.AllAnswered());
        EXPECT_TRUE(d.unexpected.empty());
        EXPECT_EQ(info, "Saved to c:\\out\\" + name + ".bmp");
        return testutil::readFile(tmp / ("c/out/" + name + ".bmp"));
    }
};

// Icons with masks, inverted pixels, alpha and a PNG entry, and their 32 x 32 renderings on
// silver.
struct IconCase {
    const char* name;
    std::vector<uint8_t> file;
    Pixels render;
};

std::vector<IconCase> IconCases()
{
    using iconfactory::IconEntry;
    std::vector<IconCase> cases;
    auto pixelAt = [](int i) { return std::pair{i % 32, i / 32}; };

    // 1-bit: mask set and black (silver shows), mask set and white (silver inverted), white
    // (turns silver), black.
    IconEntry mono;
    mono.BitCount = 1;
    mono.Palette = {0xFF000000, 0xFFFFFFFF};
    Pixels r1;
    for (int i = 0; i < 32 * 32; ++i) {
        auto [x, y] = pixelAt(i);
        const bool masked = x < 8, white = (y / 4) % 2 == 1;
        mono.Pixels.push_back(white ? 1 : 0);
        mono.Mask.push_back(masked ? 1 : 0);
        r1.push_back(masked ? (white ? (Silver ^ White) : Silver) : (white ? White : 0x000000));
    }
    cases.push_back({"mono", iconfactory::BuildIco({mono}), r1});

    // 4-bit: red and blue, a masked square and one inverted pixel.
    IconEntry four;
    four.BitCount = 4;
    four.Palette = {0xFF000000, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF};
    Pixels r4;
    for (int i = 0; i < 32 * 32; ++i) {
        auto [x, y] = pixelAt(i);
        const bool masked = x >= 20 && y >= 20;
        const bool inverted = x == 31 && y == 31;
        const uint32_t index = inverted ? 3 : masked ? 0 : (x < 16 ? 1 : 2);
        four.Pixels.push_back(index);
        four.Mask.push_back(masked || inverted ? 1 : 0);
        r4.push_back(inverted ? (Silver ^ White) : masked ? Silver : (x < 16 ? 0xFF0000 : 0x0000FF));
    }
    cases.push_back({"four", iconfactory::BuildIco({four}), r4});

    // 32-bit with alpha: opaque red, clear, and blue at half: rounded to nearest over silver.
    IconEntry alpha;
    alpha.BitCount = 32;
    Pixels ra;
    for (int i = 0; i < 32 * 32; ++i) {
        auto [x, y] = pixelAt(i);
        (void)y;
        const uint32_t p = x < 10 ? 0xFFFF0000 : x < 20 ? 0x00123456 : 0x800000FF;
        alpha.Pixels.push_back(p);
        ra.push_back(x < 10 ? 0xFF0000 : x < 20 ? Silver : 0x6060E0);
    }
    cases.push_back({"alpha", iconfactory::BuildIco({alpha}), ra});

    // A PNG entry: green with a transparent top half.
    QImage png(32, 32, QImage::Format_ARGB32);
    Pixels rp;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            png.setPixel(x, y, y < 16 ? 0x00000000 : 0xFF00C000);
            rp.push_back(y < 16 ? Silver : 0x00C000);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    cases.push_back({"png",
                     iconfactory::BuildIco(
                         {iconfactory::PngEntry(32, 32, std::vector<uint8_t>(bytes.begin(), bytes.end()))}),
                     rp});
    return cases;
}

TEST_F(ConversionFixture, GlyphFilesMatchTheFormatWorkedOutByHand)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const std::vector<IconCase> cases = IconCases();
    for (const IconCase& c : cases)
        files.push_back({std::string(c.name) + ".ico", c.file});
    StartWith(files);
    ASSERT_EQ(form->AppState.Catalogue->Count(), static_cast<int>(cases.size()));
    for (int i = 0; i < form->AppState.Catalogue->Count(); ++i) {
        const auto& c = *std::find_if(cases.begin(), cases.end(), [&](const IconCase& k) {
            return form->AppState.Catalogue->Name(i) == k.name;
        });
        SCOPED_TRACE(c.name);
        form->SelectCell(i);
        EXPECT_EQ(Convert(std::string("a") + c.name), BmpFile(Glyph(c.render, 32, 32), 32, 32));
    }
    // At 16 x 24 the rendering is scaled down by nearest neighbour.
    SetGlyphSize(16, 24);
    EXPECT_EQ(form->GlyphSize->Caption(), "16 x 24");
    const IconCase& four = cases[1];
    form->SelectCell(form->AppState.Catalogue->IndexOf("four"));
    EXPECT_EQ(Convert("small"), BmpFile(Glyph(four.render, 16, 24), 16, 24));
}

TEST_F(ConversionFixture, SpinnerArmsChangeTheGlyphSizeWithinLimits)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}});
    TSimage* image = form->Image;
    Spin(ssLeftBtn, 16);
    Spin(ssDownBtn, 8);
    EXPECT_EQ(form->GlyphSize->Caption(), "16 x 24");
    EXPECT_EQ(form->ButtonSize->Caption(), "100 x 40");
    EXPECT_EQ(image->ClientRect(), Rect(0, 0, 16, 24));
    EXPECT_EQ(image->Picture()->Width(), 32) << "the surface keeps its size";
    EXPECT_EQ(image->Picture()->Height(), 32);
    EXPECT_EQ(form->TestButton->Glyph()->Width(), 16);
    EXPECT_EQ(form->TestButton->Glyph()->Height(), 24);

    Spin(ssUpBtn, 20);
    Spin(ssRightBtn, 20);
    EXPECT_EQ(form->GlyphSize->Caption(), "32 x 32");
    form->GlyphSize->SetCaption("unchanged");
    Spin(ssUpBtn); // at the limit: nothing happens
    Spin(ssRightBtn);
    EXPECT_EQ(form->GlyphSize->Caption(), "unchanged");
    Spin(ssCenterBtn); // always re-renders
    EXPECT_EQ(form->GlyphSize->Caption(), "32 x 32");
    Spin(ssLeftBtn, 40);
    Spin(ssDownBtn, 40);
    EXPECT_EQ(form->GlyphSize->Caption(), "1 x 1");
    // The glyph's one pixel is its transparent white.
    EXPECT_EQ(form->TestButton->Glyph()->Canvas()->Pixel(0, 0), clWhite);
}

// The spinner pressed while nothing has been rendered yet: the surface is still made 32 x 32, so a
// later glyph of full size has no white margin.
TEST_F(ConversionFixture, GlyphSizeChangedBeforeAnyRenderingLeavesNoMargin)
{
    tmp.write("c/more/a.ico", SolidIcon(0xFFFF0000));
    StartWith({});
    Spin(ssLeftBtn);
    Spin(ssDownBtn);
    form->SrcDir->SetDirectory("c:\\more");
    form->SrcDirClick(form->SrcDir);
    ASSERT_EQ(form->FileCount, 1);
    Spin(ssCenterBtn);
    EXPECT_EQ(Convert("a"), BmpFile(Glyph(Pixels(32 * 32, 0xFF0000), 32, 32), 32, 32));
}

TEST_F(ConversionFixture, OverwriteQuestionAndCancelledDialog)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}, {"b.ico", SolidIcon(0xFF0000FF)}});
    tmp.write("c/out/old.bmp", "old contents");
    const std::vector<uint8_t> old = testutil::readFile(tmp / "c/out/old.bmp");
    {
        Dialogs d;
        std::string question;
        SaveAs(d, "old");
        d.Expect("Confirm", [&](TForm* f) {
            question = Child<TLabel>(f, kDlgMessage)->Caption();
            ClickControl(Child<TButton>(f, kDlgNoButton));
        });
        Click("CopyBmp");
        EXPECT_TRUE(d.AllAnswered());
        EXPECT_TRUE(d.unexpected.empty()) << "no message after No";
        EXPECT_EQ(question, "c:\\out\\old.bmp exists. Overwrite?");
        EXPECT_EQ(testutil::readFile(tmp / "c/out/old.bmp"), old);
    }
    {
        Dialogs d;
        std::string info;
        SaveAs(d, "old");
        d.Expect("Confirm", [](TForm* f) { ClickControl(Child<TButton>(f, kDlgYesButton)); });
        d.ExpectBox("Information", &info);
        Click("CopyBmp");
        EXPECT_TRUE(d.AllAnswered());
        EXPECT_EQ(testutil::readFile(tmp / "c/out/old.bmp").size(), 54u + 32 * 32 * 3);
    }
    // A cancelled dialog writes nothing and says nothing; the next one still opens in c:\out.
    tmp.mkdir("c/icons/sub");
    {
        Dialogs d;
        d.Expect("Save As", [](TForm* f) { ClickControl(Child<TButton>(f, kDlgCancelButton)); });
        Click("CopyBmp");
        EXPECT_TRUE(d.AllAnswered());
        EXPECT_TRUE(d.unexpected.empty());
        EXPECT_EQ(form->DestDir, "");
    }
    EXPECT_FALSE(testutil::fileExists(tmp / "c/out/a.bmp"));
    EXPECT_FALSE(Convert("again").empty());
    // Saved into another directory, the next conversion opens there.
    for (const char* typed : {"c:\\icons\\sub\\there", "next"}) {
        Dialogs d;
        std::string info;
        SaveAs(d, typed);
        d.ExpectBox("Information", &info);
        Click("CopyBmp");
        EXPECT_TRUE(d.AllAnswered());
        EXPECT_EQ(form->DestDir, "c:\\icons\\sub\\");
    }
    EXPECT_TRUE(testutil::fileExists(tmp / "c/icons/sub/there.bmp"));
    EXPECT_TRUE(testutil::fileExists(tmp / "c/icons/sub/next.bmp"));
}

TEST_F(ConversionFixture, FailedWriteKeepsTheOldFileAndSaysSo)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}});
    tmp.write("c/out/keep.bmp", "old contents");
    Dialogs d;
    std::string error;
    SaveAs(d, "keep");
    d.Expect("Confirm", [](TForm* f) { ClickControl(Child<TButton>(f, kDlgYesButton)); });
    d.ExpectBox("Error", &error);
    // Files may grow no larger than a few bytes while the button runs: the write fails even for
    // a privileged user.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Click("CopyBmp");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(d.AllAnswered());
    EXPECT_EQ(error, "Unable to save c:\\out\\keep.bmp");
    EXPECT_EQ(testutil::readFile(tmp / "c/out/keep.bmp"),
              std::vector<uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
}

TEST_F(ConversionFixture, NameDosCannotHoldIsNotSaved)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}});
    for (const char* name : {"p|q.bmp", "s<t.bmp", "u\"v.bmp"}) {
        SCOPED_TRACE(name);
        Dialogs d;
        std::string error;
        SaveAs(d, name);
        d.ExpectBox("Error", &error);
        Click("CopyBmp");
        EXPECT_TRUE(d.AllAnswered());
        EXPECT_EQ(error, std::string("Unable to save c:\\out\\") + name);
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "c/out"));
}

TEST_F(ConversionFixture, ClipboardGetsTheGlyphSizedRendering)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}});
    SetGlyphSize(16, 24);
    Dialogs d;
    std::string info;
    d.ExpectBox("Information", &info);
    Click("ClipButton");
    EXPECT_EQ(info, "Image copied to the clipboard");
    TBitmap pasted;
    ASSERT_TRUE(Clipboard()->GetBitmap(pasted));
    EXPECT_EQ(pasted.Width(), 16);
    EXPECT_EQ(pasted.Height(), 24);
    // The whole 32 x 32 surface squeezed in: red, and the white pixel of the glyph's corner.
    EXPECT_EQ(pasted.Canvas()->Pixel(1, 1), clRed);
}

TEST_F(ConversionFixture, ConvertDoesNothingOnAnEmptyCell)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}, {"b.ico", SolidIcon(0xFFFF0000)}});
    form->SelectCell(3);
    Dialogs d;
    Click("CopyBmp");
    QApplication::processEvents(); // a box put off to the message loop would be up now
    EXPECT_TRUE(d.unexpected.empty()) << "no dialog";
    // The clipboard button still copies the last rendering.
    std::string info;
    d.ExpectBox("Information", &info);
    Click("ClipButton");
    EXPECT_EQ(info, "Image copied to the clipboard");
}

TEST_F(ConversionFixture, MainWindowAndBatchConverterWriteTheSameFiles)
{
    const std::vector<IconCase> cases = IconCases();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const IconCase& c : cases)
        files.push_back({std::string(c.name) + ".ico", c.file});
    StartWith(files);
    for (auto [w, h] : {std::pair{1, 1}, {16, 24}, {32, 32}}) {
        SetGlyphSize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        tmp.mkdir("batch" + size);
        std::ostringstream out, err;
        std::vector<std::string> args = {"--size", size, "--output", tmp / ("batch" + size)};
        for (const IconCase& c : cases)
            args.push_back(tmp / ("c/icons/" + std::string(c.name) + ".ico"));
        ASSERT_EQ(RunConvert(args, {out, err}), ExitConverted) << err.str();
        for (const IconCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + size);
            form->SelectCell(form->AppState.Catalogue->IndexOf(c.name));
            const std::string name = std::string(c.name) + std::to_string(w) + "x" + std::to_string(h);
            EXPECT_EQ(Convert(name), testutil::readFile(tmp / ("batch" + size + "/" + c.name + ".bmp")));
        }
    }
}

TEST(Simage, SizeFollowsTheProgramNotThePicture)
{
    App();
    TSimage image(nullptr);
    image.SetStretch(true);
    image.SetAutoSize(true);
    image.SetCenter(true);
    image.Loaded();
    EXPECT_FALSE(image.Stretch());
    EXPECT_FALSE(image.AutoSize());
    EXPECT_FALSE(image.Center());
    image.SetBounds(0, 0, 32, 32);
    TBitmap big(64, 48);
    image.Picture()->SetGraphic(&big);
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 32);
}

} // namespace

// Pressed while a scan of another directory runs, convert does nothing: the catalogue then holds
// the new directory's first entries while the glyph is still the old directory's.
TEST_F(ConversionFixture, ConvertDoesNothingWhileAScanRuns)
{
    StartWith({{"a.ico", SolidIcon(0xFFFF0000)}});
    const std::vector<uint8_t> icon = SolidIcon(0xFF0000FF);
    for (int i = 0; i < 30; ++i)
        tmp.write("c/many/m" + std::to_string(i) + ".ico", icon);
    Dialogs d;
    bool midScan = false;
    int loaded = 0;
    QTimer::singleShot(0, [&] {
        midScan = form->Scanning();
        loaded = form->AppState.Catalogue->Count();
        Click("CopyBmp");
    });
    form->ScanDirectory("c:\\many");
    QApplication::processEvents();
    ASSERT_TRUE(midScan);
    EXPECT_GT(loaded, 0) << "the catalogue was filling";
    EXPECT_TRUE(d.unexpected.empty()) << "no dialog";
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "c/out")) << "nothing saved";
    EXPECT_EQ(form->DestDir, "c:\\out");
}
