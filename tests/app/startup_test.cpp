// Start-up from the settings file, the scan of the source directory and the catalogue.
#include <QTimer>
#include "app/catalogue_bitmap.h"
#include "app/loadahead.h"
#include "app/mygrid.h"
#include "app/render/glyph.h"
#include "help/balloon.h"
#include "nav/dirtree.h"
#include "platform/components/kstransform.h"
#include "platform/ui/buttons.h"
#include "tests/app/app_support.h"
#include "app/startpath.h"
#include "platform/ui/stdctrls_label.h"

namespace {

struct SettingsCase {
    const char* text;
    int left, top;
    bool icoMode, hints;
};

class StartupFixture : public MainFormFixture {};

TEST_F(StartupFixture, SettingsDecideWindowPositionModeAndHints)
{
    const SettingsCase cases[] = {
        {nullptr, 50, 50, true, false}, // no settings file at all
        {"[General]\nIcons=0\n", 50, 50, false, false},
        {"[general]\nhints=1\nTop=120\n", 50, 120, true, true},
        {"[General]\nLeft=0x40\nTop=$20\n", 64, 32, true, false},
        {"[General]\nLeft=abc\nIcons=7\n", 50, 50, true, false},
        // Positions are 16-bit: a larger value keeps its low 16 bits.
        {"[General]\nLeft=70000\nTop=0x7fffffff\n", 4464, -1, true, false},
        {"[General]\nLeft=-32769\nTop=-2147483648\n", 32767, 0, true, false},
        // Quotes around a value go; a second section of the name is not read.
        {"[General]\nLeft=\"0x40\"\nTop=\"$20\n[general]\nTop=120\nIcons=0\nHints=1\n", 64, 50, true, false},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        unlink((tmp / "pixmorph.ini").c_str());
        if (c.text)
            Settings(c.text);
        Start();
        EXPECT_EQ(form->Left(), c.left);
        EXPECT_EQ(form->Top(), c.top);
        EXPECT_EQ(form->AppState.IcoMode, c.icoMode);
        EXPECT_EQ(form->Ks->Button(1)->Down(), !c.icoMode);
        EXPECT_EQ(form->Ks->Button(3)->Down(), c.hints);
        EXPECT_EQ(Application->ShowHint(), c.hints);
        EXPECT_EQ(form->CopyBmp->Enabled(), c.icoMode);
        CloseForm();
        EXPECT_EQ(testutil::fileExists(tmp / "pixmorph.ini"), c.text != nullptr);
    }
}

TEST_F(StartupFixture, HintsShowAsBalloonsWithTheMainWindowsSettings)
{
    Settings("[General]\nHints=1\n");
    Start();
    auto* balloons = dynamic_cast<TBalloonHint*>(form->FindComponent("BalloonHint1"));
    ASSERT_NE(balloons, nullptr);
    EXPECT_TRUE(balloons->Active());
    const TBalloonSettings& s = balloons->Settings();
    EXPECT_EQ(s.BorderColor, clBlack);
    EXPECT_EQ(s.Color, 0x0080FFFF);
    EXPECT_EQ(s.Font->Name(), "System");
    EXPECT_EQ(s.Font->Height(), -13);
    EXPECT_EQ(s.MaxWidth, -4);
    EXPECT_EQ(s.Operation, boDefault);
    EXPECT_EQ(s.Position, bpAboveRight);
    EXPECT_EQ(s.ShadowDepth, 8);
    EXPECT_EQ(s.ShadowStyle, ssShaded);
    EXPECT_EQ(s.Shape, bsRectangle);
    EXPECT_EQ(s.Style, hsSystem);
    auto* window = dynamic_cast<TBalloonHintWindow*>(Application->HintWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Settings, &s);
    CloseForm();
}

TEST_F(StartupFixture, DirectoriesAreCutTo79Characters)
{
    const std::string longDir = "c:\\" + std::string(97, 'x');
    Settings("[General]\nSrcDirectory=" + longDir + "\nDestDirectory=" + longDir + "\n");
    form = new TMainForm(&App()); // the create step alone: no show, no scan
    EXPECT_EQ(form->SourceDir, longDir.substr(0, 79));
    EXPECT_EQ(form->DestDir, longDir.substr(0, 79));
}

TEST_F(StartupFixture, QuotedSourceDirectoryIsScanned)
{
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    Settings("[General]\nSrcDirectory=\"c:\\icons\"\nDestDirectory=  \"c:\\out\"  \n");
    // A directory the tree cannot find is reported in a box: none may come up.
    std::vector<std::string> boxes;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TForm* f = ActiveDialog()) {
            boxes.push_back(f->Caption());
            f->SetModalResult(mrCancel);
        }
    });
    watch.start(10);
    Start();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(form->SourceDir, "c:\\icons");
    EXPECT_EQ(form->DestDir, "c:\\out");
    EXPECT_EQ(form->SrcDir->Directory(), "c:\\icons");
    EXPECT_EQ(Status(), "  1 ICO files in c:\\icons");
}

TEST_F(StartupFixture, SettingsFileIsNeverWritten)
{
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    tmp.mkdir("c/other");
    const std::string text =
        "; kept as it is\r\n[General]\r\nSrcDirectory=c:\\icons\r\nHints=1\r\nLeft=10\r\n";
    Settings(text);
    Start();
    // Move the window, flip both toggles, change directory: none of it is kept.
    form->SetLeft(300);
    QTest::mouseClick(W(form->SrcDir), Qt::LeftButton); // focus
    form->SrcDir->SetDirectory("c:\\other");
    form->SrcDirClick(form->SrcDir);
    CloseForm();
    EXPECT_EQ(testutil::readFile(tmp / "pixmorph.ini"), std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(StartupFixture, ScanListsIconsInNameOrderAndReportsCount)
{
    tmp.write("c/icons/b.ico", SolidIcon(0xFF0000FF));
    tmp.write("c/icons/A.ico", SolidIcon(0xFFFF0000));
    tmp.write("c/icons/c.ico", SolidIcon(0xFF00FF00));
    tmp.write("c/icons/notes.txt", "not an image");
    Settings("[General]\nSrcDirectory=c:\\icons\n");
    Start();
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(form->FileCount, 3);
    EXPECT_EQ(Status(), "  3 ICO files in c:\\icons");
    EXPECT_TRUE(form->AppState.FirstScanDone);
    EXPECT_TRUE(form->AppState.DirEventsOn);
    // Each entry keeps its real file.
    EXPECT_EQ(form->AppState.Catalogue->Entry(0).HostPath, tmp / "c/icons/A.ico");

    // A second scan of the same directory: the progress counts the entries as they come, and the
    // catalogue is the same again.
    std::vector<std::string> progress;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string s = Status();
        if (progress.empty() || progress.back() != s)
            progress.push_back(s);
    });
    watch.start(0);
    form->ScanDirectory("c:\\icons");
    watch.stop();
    EXPECT_EQ(progress, (std::vector<std::string>{" Loading #1", " Loading #2", " Loading #3"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Status(), "  3 ICO files in c:\\icons");
}

TEST_F(StartupFixture, EmptyAndUnreadableDirectories)
{
    tmp.mkdir("c/empty");
    tmp.write("c/broken/one.ico", "garbage");
    tmp.write("c/broken/two.ico", iconfactory::BuildIco({iconfactory::SolidEntry(32, 32, 4, 0xFF000000)}, 2));
    tmp.mkdir("c/broken/dir.ico");
    struct {
        const char* dir;
        const char* status;
    } cases[] = {
        {"c:\\empty", "  0 files in c:\\empty"},
        {"c:\\broken", "  0 ICO files in c:\\broken"}, // files were tried, none loaded
        {"c:\\missing", "  0 files in c:\\missing"},
    };
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    Settings("[General]\nSrcDirectory=c:\\icons\n");
    Start();
    auto* grid = dynamic_cast<TControl*>(form->Grid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        form->ScanDirectory(c.dir);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(form->FileCount, 0);
        EXPECT_FALSE(grid->Visible());
        EXPECT_EQ(form->GridPanel->Caption(), "No BMP/ICO files found");
        EXPECT_EQ(form->ActiveControl(), static_cast<TWinControl*>(form->SrcDir));
    }
    form->ScanDirectory("c:\\icons");
    EXPECT_TRUE(grid->Visible());
    EXPECT_EQ(form->FileCount, 1);
}

TEST_F(StartupFixture, EmptySourceDirectoryScansTheCurrentDirectory)
{
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    ChDir("c:\\icons");
    Start(); // no settings file
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(Status(), "  1 ICO files in ");
}

TEST_F(StartupFixture, NamesBeforeTheFirstDotMakeOneEntry)
{
    tmp.write("c/icons/Logo.ico", SolidIcon(0xFFFF0000));
    tmp.write("c/icons/LOGO.ICO", SolidIcon(0xFF00FF00));
    tmp.write("c/icons/logo.v2.ico", SolidIcon(0xFF0000FF));
    tmp.write("c/icons/zed.x.y.ico", SolidIcon(0xFF0000FF));
    Settings("[General]\nSrcDirectory=c:\\icons\n");
    Start();
    ASSERT_EQ(form->AppState.Catalogue->Count(), 2);
    EXPECT_EQ(form->AppState.Catalogue->Name(1), "zed");
    EXPECT_TRUE(SameText(form->AppState.Catalogue->Name(0), "logo"));
    // The entry holds the image of whichever file came last, and that file's real path.
    const std::string host = form->AppState.Catalogue->Entry(0).HostPath;
    EXPECT_TRUE(host == tmp / "c/icons/Logo.ico" || host == tmp / "c/icons/LOGO.ICO" ||
                host == tmp / "c/icons/logo.v2.ico")
        << host;
    EXPECT_EQ(form->FileCount, 2);
}

TEST_F(StartupFixture, BitmapModeKeepsSizeHeadAndThumbnailOnly)
{
    tmp.write("c/icons/big.bmp", SolidBmp(48, 48, 0xFF102030));
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    Settings("[General]\nSrcDirectory=c:\\icons\nIcons=0\n");
    Start();
    ASSERT_EQ(Names(), std::vector<std::string>{"big"});
    EXPECT_EQ(Status(), "  1 BMP files in c:\\icons");
    auto* entry = dynamic_cast<TCatalogueBitmap*>(form->AppState.Catalogue->Image(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Width(), 48);
    EXPECT_EQ(entry->Height(), 48);
    EXPECT_EQ(entry->HeadWidth(), 32);
    EXPECT_LE(entry->PixelBytes(), size_t(32 * 32 + 40 * 32) * 4);
    EXPECT_EQ(form->BmpPanel->Caption(), " BMP size = 48 x 48");
}

TEST_F(StartupFixture, TreeClickRescansOnlyAChangedDirectory)
{
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    tmp.write("c/more/x.ico", SolidIcon(0xFFFF0000));
    tmp.write("c/more/y.ico", SolidIcon(0xFFFF0000));
    Settings("[General]\nSrcDirectory=c:\\icons\n");
    Start();
    ASSERT_EQ(form->SourceDir, "c:\\icons");
    form->BottomPanel->SetCaption("untouched");
    form->SrcDirClick(form->SrcDir);
    EXPECT_EQ(Status(), "untouched");

    // A key in the tree moves its selection; its click then rescans.
    form->SrcDir->SetFocus();
    QTest::keyClick(W(form->SrcDir), Qt::Key_Up); // c:\icons -> c:
    QApplication::processEvents();
    EXPECT_EQ(form->SourceDir, "c:\\");
    EXPECT_EQ(Status(), "  0 files in c:\\");
    form->SrcDir->SetDirectory("c:\\more");
    form->SrcDirClick(form->SrcDir);
    EXPECT_EQ(Status(), "  2 ICO files in c:\\more");
}

// A directory of enough icons that the scan processes messages many times.
void ManyIcons(const testutil::TempDir& tmp, const std::string& dir, int n)
{
    const std::vector<uint8_t> icon = SolidIcon(0xFF00FF00);
    for (int i = 0; i < n; ++i)
        tmp.write(dir + "/i" + std::to_string(i) + ".ico", icon);
}

TEST_F(StartupFixture, ScanStartedDuringAScanTakesOver)
{
    ManyIcons(tmp, "c/many", 200);
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    tmp.write("c/icons/b.ico", SolidIcon(0xFFFF0000));
    Start();
    bool started = false;
    int workersDuring = -1, workersAfter = -1;
    QTimer::singleShot(0, [&] {
        started = form->Scanning();
        workersDuring = TLoadAhead::RunningWorkers();
        form->ScanDirectory("c:\\icons");
        // The scan taken over is still on the stack, its workers must be gone all the same.
        workersAfter = TLoadAhead::RunningWorkers();
    });
    form->ScanDirectory("c:\\many");
    EXPECT_TRUE(started);
    EXPECT_GT(workersDuring, 0);
    EXPECT_EQ(workersAfter, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(form->FileCount, 2);
    EXPECT_EQ(Status(), "  2 ICO files in c:\\icons");
    EXPECT_FALSE(form->Scanning());
}

TEST_F(StartupFixture, ModeButtonDuringAScanTakesOverWithTheOtherKind)
{
    ManyIcons(tmp, "c/many", 200);
    tmp.write("c/many/pic.bmp", SolidBmp(8, 8, 0x00FF0000));
    Settings("[General]\nSrcDirectory=c:\\many\n");
    Start();
    ASSERT_EQ(form->FileCount, 200);
    int workersAfter = -1;
    QTimer::singleShot(0, [&] {
        const TRect r = form->Ks->ButtonRect(1);
        QTest::mouseClick(reinterpret_cast<QWidget*>(form->Frame()), Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        workersAfter = TLoadAhead::RunningWorkers();
    });
    form->ScanDirectory("c:\\many");
    EXPECT_FALSE(form->AppState.IcoMode);
    EXPECT_EQ(workersAfter, 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"pic"});
    EXPECT_EQ(Status(), "  1 BMP files in c:\\many");
}

// Names that differ only in letter case, in any script, make one entry; others make two. The
// order sorts accented letters beside their base letters.
TEST_F(StartupFixture, NamesEqualInAnyLetterCaseMakeOneEntry)
{
    struct Pair {
        const char* a;
        const char* b;
        bool one;
    } pairs[] = {
        {"Éclair", "éclair", true},
        {"ÆRØSKØBING", "ærøskøbing", true},
        {"Łódź", "ŁÓDŹ", true},
        {"Ÿvette", "ÿvette", true},
        {"ΣΟΦΊΑ", "σοφία", true},
        {"Москва", "МОСКВА", true},
        {"ǅemal", "ǆemal", true},
        {"Straße", "STRASSE", false},
        {"éclair", "eclair", false},
        {"e\xCC\x81"
         "clair",
         "éclair", false}, // a combining accent is another spelling
        {"\xFF"
         "x",
         "\xFF"
         "X",
         true}, // undecodable bytes kept, the rest folded
    };
    int n = 0;
    for (const Pair& p : pairs) {
        const std::string dir = "c/p" + std::to_string(n++);
        tmp.write(dir + "/" + p.a + ".ico", SolidIcon(0xFFFF0000));
        tmp.write(dir + "/" + p.b + ".ico", SolidIcon(0xFF00FF00));
    }
    Start();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(std::string(pairs[i].a) + " / " + pairs[i].b);
        form->ScanDirectory("c:\\p" + std::to_string(i));
        EXPECT_EQ(form->FileCount, pairs[i].one ? 1 : 2);
    }

    for (const char* name : {"Zebra", "ecru", "Éclair", "apple", "Ödön", "oboe", "eclair", "Ωmega", "ösel"})
        tmp.write(std::string("c/sorted/") + name + ".ico", SolidIcon(0xFFFF0000));
    form->ScanDirectory("c:\\sorted");
    EXPECT_EQ(Names(), (std::vector<std::string>{"apple", "eclair", "Éclair", "ecru", "oboe", "Ödön", "ösel",
                                                 "Zebra", "Ωmega"}));
    EXPECT_EQ(form->AppState.Catalogue->IndexOf("ÉCLAIR"), 2);
    EXPECT_EQ(form->AppState.Catalogue->IndexOf("eclairs"), -1);
}

TEST_F(StartupFixture, TreeClickDuringAScanComparesWithTheDirectoryBeingScanned)
{
    // The user goes to c:\many and, while it loads, back to c:\icons: the grid must end up
    // showing c:\icons, as the tree does, and the source directory must say so.
    ManyIcons(tmp, "c/many", 40);
    tmp.write("c/icons/a.ico", SolidIcon(0xFFFF0000));
    tmp.write("c/icons/b.ico", SolidIcon(0xFFFF0000));
    Settings("[General]\nSrcDirectory=c:\\icons\n");
    Start();
    form->SrcDir->SetFocus();
    bool midScan = false;
    QTimer::singleShot(0, [&] {
        midScan = form->Scanning();
        QTest::keyClick(W(form->SrcDir), Qt::Key_Up); // c:\many -> c:\icons
    });
    QTest::keyClick(W(form->SrcDir), Qt::Key_Down); // c:\icons -> c:\many
    EXPECT_TRUE(midScan);
    ASSERT_EQ(form->SrcDir->Directory(), "c:\\icons");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(form->SourceDir, "c:\\icons");
    EXPECT_EQ(Status(), "  2 ICO files in c:\\icons");
}

TEST_F(StartupFixture, ClosingDuringAScanStopsItBeforeTheCatalogueGoes)
{
    ManyIcons(tmp, "c/many", 200);
    Start();
    bool closedMidScan = false;
    int workersAfter = -1;
    QTimer::singleShot(0, [&] {
        closedMidScan = form->Scanning();
        form->Close();
        workersAfter = TLoadAhead::RunningWorkers();
    });
    form->ScanDirectory("c:\\many");
    EXPECT_TRUE(closedMidScan);
    EXPECT_EQ(workersAfter, 0);
    EXPECT_EQ(form->AppState.Catalogue, nullptr);
    EXPECT_EQ(form->AppState.RenderBitmap, nullptr);
    EXPECT_FALSE(form->Scanning());
}

// A PATH on the command line, as a file manager passes it (a host path) or as the program spells
// paths (a DOS path), takes the saved directory's place; a file's entry becomes the current cell
// and its extension decides the mode. A host path outside every drive is reported and the saved
// directory is shown.
TEST_F(StartupFixture, CommandLinePathOpensInPlaceOfTheSavedDirectory)
{
    tmp.write("c/icons/a.ico", SolidIcon(0x0000FF));
    tmp.write("c/icons/B.ico", SolidIcon(0x00FF00));
    tmp.write("c/icons/c.ico", SolidIcon(0xFF0000));
    tmp.write("c/icons/pic.BMP", SolidBmp(8, 8, 0x00FF00));
    tmp.write("c/saved/z.ico", SolidIcon(0x0000FF));
    tmp.mkdir("elsewhere");
    const std::string deep(80, 'd');
    tmp.mkdir("c/" + deep);
    for (const char* name : {"c/back\\slash", "c/x:y", "c/.hidden"})
        tmp.write(std::string(name) + "/in.ico", SolidIcon(0x0000FF));
    Settings("[General]\nSrcDirectory=c:\\saved\n");
    struct Case {
        std::string drives, path;
        std::string sourceDir;
        int cell;
        bool icoMode;
        std::string error;
    };
    const std::string c = "c=" + (tmp / "c");
    const Case cases[] = {
        {c, tmp / "c/icons", "c:\\icons", 0, true, ""},
        {c, "c:\\ICONS", "c:\\ICONS", 0, true, ""},
        {c, tmp / "c/icons/B.ico", "c:\\icons", 1, true, ""},
        {c, "c:\\icons\\c.ico", "c:\\icons", 2, true, ""},
        {c, tmp / "c/icons/pic.BMP", "c:\\icons", 0, false, ""},
        // The deepest drive holding the path shows it.
        {c + ";d=" + (tmp / "c/icons"), tmp / "c/icons/c.ico", "d:\\", 2, true, ""},
        {c, tmp / "elsewhere", "c:\\saved", 0, true, "No drive holds " + (tmp / "elsewhere") + "."},
        // Cut to 79 characters it would name another directory.
        {c, tmp / ("c/" + deep), "c:\\saved", 0, true,
         "Cannot open " + (tmp / ("c/" + deep)) + ": its DOS path is longer than 79 characters."},
        // A path that begins with "/" is a host path whatever it holds; a name in it that no DOS
        // path can spell keeps it out of the DOS view.
        {c, tmp / "c/back\\slash", "c:\\saved", 0, true,
         "Cannot open " + (tmp / "c/back\\slash") +
             ": the DOS view cannot reach it, since back\\slash cannot be a DOS name."},
        {c, tmp / "c/x:y/in.ico", "c:\\saved", 0, true,
         "Cannot open " + (tmp / "c/x:y/in.ico") +
             ": the DOS view cannot reach it, since x:y cannot be a DOS name."},
        {c, tmp / "c/.hidden", "c:\\saved", 0, true,
         "Cannot open " + (tmp / "c/.hidden") +
             ": the DOS view cannot reach it, since .hidden cannot be a DOS name."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        testutil::ScopedEnv drives("PIXMORPH_DRIVES", k.drives);
        ReloadDriveTable();
        ChDir("C:\\");
        SetStartArgument(k.path);
        std::string error;
        if (!k.error.empty()) {
            WhenDialog("Error", [&error](TForm* f) {
                error = Child<TLabel>(f, kDlgMessage)->Caption();
                ClickControl(Child<TButton>(f, kDlgOKButton));
            });
        }
        Start();
        SetStartArgument(std::nullopt);
        EXPECT_EQ(error, k.error);
        EXPECT_EQ(form->SourceDir, k.sourceDir);
        EXPECT_EQ(form->AppState.IcoMode, k.icoMode);
        ASSERT_GT(form->AppState.Catalogue->Count(), k.cell);
        EXPECT_EQ(form->CellIndex(form->Grid->Col(), form->Grid->Row()), k.cell);
        EXPECT_EQ(Status().substr(Status().rfind(' ') + 1), k.sourceDir);
        CloseForm();
    }
}

// The window is destroyed by its own release while the scan serves messages: the scan must end
// without touching it again (the sanitizer build catches any use of the freed window).
TEST_F(StartupFixture, WindowDestroyedDuringAScanIsNotTouchedAgain)
{
    ManyIcons(tmp, "c/many", 200);
    Start();
    TMainForm* scanning = form;
    form = nullptr; // the release deletes it
    bool released = false;
    QTimer::singleShot(0, [&] {
        scanning->Release();
        released = true;
    });
    scanning->ScanDirectory("c:\\many");
    EXPECT_TRUE(released);
    EXPECT_EQ(TLoadAhead::RunningWorkers(), 0);
}

} // namespace
