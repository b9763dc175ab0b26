#include "app/icomain.h"
#include <algorithm>
#include <chrono>
#include <deque>
#include "app/catalogue_bitmap.h"
#include "platform/ui/formpart.h"
#include "app/loadahead.h"
#include "app/mygrid.h"
#include "app/render/glyph.h"
#include "app/utils.h"
#include "controls/simage.h"
#include "nav/dirtree.h"
#include "platform/components/kstransform.h"
#include "platform/components/starspinner.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"
#include "platform/dos/findfile.h"
#include "platform/dos/shortstr.h"
#include "platform/ui/buttons.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/dos/inifiles.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"
#include "platform/ui/winapi.h"

std::unique_ptr<TCatalogue> Catalogue;
std::unique_ptr<TBitmap> RenderBitmap;
bool IcoMode = true;
bool FirstScanDone = false;
bool DirEventsOn = false;

void CreateApplicationObjects()
{
    auto catalogue = std::make_unique<TCatalogue>();
    auto renderBitmap = std::make_unique<TBitmap>();
    Catalogue = std::move(catalogue);
    RenderBitmap = std::move(renderBitmap);
}

// The main window --------------------------------------------------------------------------------

namespace {
int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

template <class T> T* TMainForm::Find(const char* name)
{
    return FormPart<T>(*this, name, "main window");
}

TMainForm::TMainForm(TComponent* owner) : TForm(owner)
{
    Handlers.Add("FormShow", this, &TMainForm::FormShow);
    Handlers.Add("FormClose", this, &TMainForm::FormClose);
    Handlers.Add("FormKeyPress", this, &TMainForm::FormKeyPress);
    Handlers.Add("SrcDirClick", this, &TMainForm::SrcDirClick);
    Handlers.Add("GridClick", this, &TMainForm::GridClick);
    Handlers.Add("GridDrawCell", this, &TMainForm::GridDrawCell);
    Handlers.Add("CopyBmpClick", this, &TMainForm::CopyBmpClick);
    Handlers.Add("ClipButtonClick", this, &TMainForm::ClipButtonClick);
    Handlers.Add("OvcStarSpinner1Click", this, &TMainForm::OvcStarSpinner1Click);
    RegisterFileOpHandlers(*this);
    RegisterCommandHandlers(*this);

    // The form's create step (OnCreate) runs at the end of reading, once every control exists;
    // the fields are looked up first through a handler that runs before it. A control missing
    // from the definition raises here, so every handler from the create step on can rely on all
    // of them.
    Handlers.AddFunction<void(TObject*)>("FormCreate", [this](TObject* sender) {
        TopPanel = Find<TPanel>("TopPanel");
        CopyBmp = Find<TBitBtn>("CopyBmp");
        CopyIcon = Find<TBitBtn>("CopyIcon");
        NewDirBtn = Find<TBitBtn>("NewDirBtn");
        ClipButton = Find<TBitBtn>("ClipButton");
        DeleteButton = Find<TBitBtn>("DeleteButton");
        CadBtn = Find<TSpeedButton>("CadBtn");
        BottomPanel = Find<TPanel>("BottomPanel");
        BmpPanel = Find<TPanel>("BmpPanel");
        LeftPanel = Find<TPanel>("LeftPanel");
        SrcDir = Find<TDirTree>("SrcDir");
        GridPanel = Find<TPanel>("GridPanel");
        Grid = Find<TMyGrid>("Grid");
        RightPanel = Find<TPanel>("RightPanel");
        Label3 = Find<TLabel>("Label3");
        Rb1 = Find<TRadioButton>("Rb1");
        Rb2 = Find<TRadioButton>("Rb2");
        Rb3 = Find<TRadioButton>("Rb3");
        Rb4 = Find<TRadioButton>("Rb4");
        BtnText = Find<TCheckBox>("BtnText");
        TestButton = Find<TBitBtn>("TestButton");
        Image = Find<TSimage>("Image");
        Label4 = Find<TLabel>("Label4");
        GlyphSize = Find<TLabel>("GlyphSize");
        Label5 = Find<TLabel>("Label5");
        ButtonSize = Find<TLabel>("ButtonSize");
        OvcStarSpinner1 = Find<TOvcStarSpinner>("OvcStarSpinner1");
        FindCommandControls(*this);
        Ks = Find<TKSTransForm>("Ks");
        SaveDlg = Find<TSaveDialog>("SaveDlg");
        FormCreate(sender);
    });
    ReadDefinition("icomain");
}

// The scan's loader and whether the scan is over, shared by the scan and its window.
struct TMainForm::ScanRun {
    explicit ScanRun(TLoadAhead::Loader load) : Loader(std::move(load)) {}
    TLoadAhead Loader;
    bool Over = false;
    void End()
    {
        Over = true;
        Loader.Stop();
    }
};

TMainForm::~TMainForm()
{
    // A scan whose message processing destroyed the window stops before it touches it again.
    if (scan_)
        scan_->End();
}

bool TMainForm::Scanning() const
{
    return scan_ && !scan_->Over;
}

void TMainForm::FormCreate(TObject*)
{
    // Room for five columns and the vertical scroll bar; the panel's layout has the last word.
    Grid->SetWidth(GetSystemMetrics(SM_CXVSCROLL) + 5 * (Grid->DefaultColWidth() + 1) + 4);
    Application->CancelHint();
    Application->SetHintPause(1500);
    SettingsFile = std::make_unique<TIniFile>(HostPath{SettingsPath()});
    // Directories are held cut to 79 characters, as every path of the program is.
    SourceDir = CutPath(SettingsFile->ReadString("General", "SrcDirectory", ""));
    // A PATH on the command line takes the saved directory's place; one that cannot be shown
    // leaves it, and the show step says why.
    if (StartArgument()) {
        startPath_ = ResolveStartPath(*StartArgument());
        if (startPath_.Error.empty())
            SourceDir = startPath_.Directory;
    }
    DestDir = CutPath(SettingsFile->ReadString("General", "DestDirectory", ""));
    // A window position is a 16-bit integer: a larger value keeps its low 16 bits, as assigning
    // the reader's 32-bit result to it always did.
    SetLeft(static_cast<int16_t>(SettingsFile->ReadInteger("General", "Left", 50)));
    SetTop(static_cast<int16_t>(SettingsFile->ReadInteger("General", "Top", 50)));
}

void TMainForm::FormShow(TObject*)
{
    const bool hints = SettingsFile && SettingsFile->ReadBool("General", "Hints", false);
    const bool icons =
        startPath_.Icons.value_or(!SettingsFile || SettingsFile->ReadBool("General", "Icons", true));
    // The caption bar's hint and mode buttons show the settings; the window then takes its
    // mode and hint switch from them.
    Ks->Button(cbHints)->SetDown(hints);
    Ks->Button(cbBitmapMode)->SetDown(!icons);
    IcoMode = !Ks->Button(cbBitmapMode)->Down();
    CopyBmp->SetEnabled(IcoMode);
    Application->SetShowHint(Ks->Button(cbHints)->Down());
    if (!startPath_.Error.empty())
        ShowError(startPath_.Error);
    // A saved directory that is gone or hidden is reported by the general error handler; the
    // scan still runs, so the window shows what it found there (nothing).
    if (!SourceDir.empty()) {
        try {
            SrcDir->SetDirectory(SourceDir);
        } catch (const std::exception& e) {
            Application->HandleException(e);
        }
    }
    ScanDirectory(SourceDir);
    if (!startPath_.FileName.empty() && Catalogue) {
        const int index = Catalogue->IndexOf(StripExtension(startPath_.FileName));
        if (index >= 0)
            SelectCell(index);
    }
    DirEventsOn = true;
    ShowStepCommands();
}

void TMainForm::FormClose(TObject*, TCloseAction&)
{
    // A scan in progress (this close came from its message processing) stops before the
    // catalogue goes.
    if (scan_)
        scan_->End();
    ClearCatalogue();
    Catalogue.reset();
    RenderBitmap.reset();
    SettingsFile.reset();
}

// The catalogue ----------------------------------------------------------------------------------

void TMainForm::ClearCatalogue()
{
    if (Catalogue && !Catalogue->Empty())
        Catalogue->Clear();
}

void TMainForm::ScanDirectory(const std::string& dir)
{
    if (!Catalogue)
        return;
    // A scan started from the message processing of another (a click in the tree, the mode
    // button) takes over: the running one stops its workers now and leaves everything to it.
    if (scan_)
        scan_->End();
    const bool icons = IcoMode;
    // The icons keep their pixels in the store of the catalogue as it is once cleared below; no
    // worker loads before then, and every worker has ended before it is cleared again.
    const auto run =
        std::make_shared<ScanRun>([icons](const std::string& hostPath) -> std::unique_ptr<TGraphic> {
            if (icons) {
                TIcon icon;
                icon.LoadFromFile(HostPath{hostPath});
                return TCatalogueIcon::Make(Catalogue->Store(), *icon.Image());
            }
            auto image = std::make_unique<TCatalogueBitmap>();
            image->LoadFromFile(HostPath{hostPath});
            return image;
        });
    scan_ = run;
    // However the scan ends, its workers end with it.
    struct EndGuard {
        std::shared_ptr<ScanRun> run;
        ~EndGuard() { run->End(); }
    } endGuard{run};

    Screen->SetCursor(crHourGlass);
    ClearCatalogue();
    FileCount = 0;
    const std::string pattern = icons ? "*.ico" : "*.bmp";
    const std::string prefix = JoinPath(dir);
    // The search runs ahead of the files being inserted by as many as the loader takes. The
    // loader learns what each file is as it opens it, so the search does not ask.
    TSearchRec match;
    int found = FindFirstNames(prefix + pattern, match);
    std::deque<std::pair<std::string, std::string>> given; // name and host path, in search order
    const auto giveAhead = [&] {
        size_t room = run->Loader.Room();
        if (found != 0 || room < run->Loader.Window() / 2)
            return;
        std::vector<std::string> batch;
        for (; found == 0 && room > 0; --room) {
            given.emplace_back(match.Name, match.HostPath);
            batch.push_back(match.HostPath);
            found = FindNext(match);
        }
        run->Loader.Give(std::move(batch));
    };
    giveAhead();
    std::string kindText = " files in ";
    while (!given.empty()) {
        // The status text follows every file, but painting is coalesced to about 60 frames a
        // second: a paint costs far more than loading an icon, so painting after every file
        // would make a large directory crawl.
        const int64_t now = MonotonicMs();
        const bool frameDue = now - lastFrame_ >= FrameMs;
        if (frameDue)
            lastFrame_ = now;
        kindText = icons ? " ICO files in " : " BMP files in ";
        // A file that is not a readable image of the mode's kind makes no entry.
        if (std::unique_ptr<TGraphic> image = run->Loader.Take()) {
            Catalogue->Insert(StripExtension(given.front().first), given.front().second, std::move(image));
            if (frameDue)
                TopPanel->Update();
        }
        given.pop_front();
        BottomPanel->SetCaption(" Loading #" + std::to_string(Catalogue->Count()));
        Application->ProcessMessages(FrameMs);
        // Taken over, or the window closed or gone: nothing of the window may be touched.
        if (run->Over)
            return;
        giveAhead();
    }
    FindClose(match);

    // Only now does the grid count the entries: until the scan is complete, clicks and commands
    // see no entry.
    FileCount = static_cast<int32_t>(Catalogue->Count());
    Grid->Invalidate();
    if (FileCount > 0) {
        GridPostScan();
        GridClick(Grid);
        FirstScanDone = true;
    } else {
        GridPanel->SetCaption("No BMP/ICO files found");
        Grid->Hide();
    }
    Screen->SetCursor(crDefault);
    BottomPanel->SetCaption("  " + std::to_string(FileCount) + kindText + dir);
    if (FileCount == 0)
        SetActiveControl(SrcDir);
}

void TMainForm::SrcDirClick(TObject*)
{
    // The tree reports its first directory while the window is still being read, before the
    // create step has looked the tree up; DirEventsOn alone does not rule that out, since an
    // earlier main window of the process leaves it on.
    if (!DirEventsOn || !SrcDir)
        return;
    const std::string dir = SrcDir->Directory();
    const bool changed = dir != SourceDir;
    // Taken before the scan: a tree click served by the scan's message processing then compares
    // with the directory being scanned, and the scan that wins leaves its own directory here.
    SourceDir = CutPath(dir);
    if (changed)
        ScanDirectory(dir);
}

// The grid ---------------------------------------------------------------------------------------

int TMainForm::CellIndex(int col, int row) const
{
    const int cols = Grid->ColCount();
    // 32 bits throughout, like FileCount, so that cells past entry 32,767 keep their index.
    return static_cast<int32_t>(row) * cols + col;
}

void TMainForm::SelectCell(int index)
{
    const int cols = Grid->ColCount();
    int row = index / cols;
    int col = index % cols;
    if (row > Grid->RowCount() - 1)
        row = Grid->RowCount() - 1;
    if (col > cols - 1)
        col = cols - 1;
    Grid->SetRow(row);
    Grid->SetCol(col);
}

void TMainForm::GridPostScan()
{
    Grid->SetRowCount(FileCount / Grid->ColCount() + 1);
    Grid->Show();
    SetActiveControl(Grid);
    if (FirstScanDone && Grid->CanFocus())
        Grid->SetFocus();
    SelectCell(0);
}

void TMainForm::GridDrawCell(TObject*, int Col, int Row, TRect Rect, unsigned)
{
    const int index = CellIndex(Col, Row);
    if (!Catalogue || index > Catalogue->Count() - 1 || index < 0)
        return;
    TCanvas& c = *Grid->Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(Rect);
    const TGraphic& image = *Catalogue->Image(index);
    if (IcoMode)
        c.Draw(Rect.Left + 8, Rect.Top + 2, image);
    else
        c.StretchDraw(::Rect(Rect.Left + 8, Rect.Top + 2, Rect.Right - 8, Rect.Top + 34), image);
    const std::string& name = Catalogue->Name(index);
    const int x = 24 - c.TextWidth(name) / 2;
    // The grid prepares a selected cell without the focus in the highlight colours, but the
    // cell is white by now: its name keeps the grid's own font colour, which shows on white.
    c.Font().SetColor(Grid->Font()->Color());
    c.SetBackgroundMode(bmOpaque);
    c.TextOut(Rect.Left + x, Rect.Top + 34, name);
}

void TMainForm::FormKeyPress(TObject*, char& Key)
{
    // Letters and a few other characters a name may begin with start a search, in any case.
    char c = Key;
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    static const std::string searchable = "!#$()-@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]";
    if (c == 0 || searchable.find(c) == std::string::npos || FileCount <= 0 || !Catalogue)
        return;
    const int last = std::min<int>(FileCount, Catalogue->Count()) - 1;
    if (last < 0)
        return;
    auto test = [&](int i) {
        const std::string& name = Catalogue->Name(i);
        if (name.empty())
            return false;
        char first = name[0];
        if (first >= 'a' && first <= 'z')
            first = static_cast<char>(first - 'a' + 'A');
        return first == c;
    };
    // The search starts after the current cell, from the top when it is the last.
    int i = CellIndex(Grid->Col(), Grid->Row());
    if (i >= last)
        i = -1;
    bool hit = false;
    do {
        if (i < last)
            ++i;
        hit = test(i);
    } while (!hit && i != last);
    // No match below it: search again from the first cell.
    if (!hit) {
        i = -1;
        do {
            ++i;
            hit = test(i);
        } while (!hit && i != last);
    }
    // The key goes on to the focused control as well.
    if (hit)
        SelectCell(i);
}

// The current image and the conversion -----------------------------------------------------------

TBitmap& TMainForm::Surface()
{
    // Made 32 x 32 whatever the glyph size is when it is first asked for: made smaller (the
    // spinner pressed before anything was rendered) it would keep that size, and every larger
    // glyph after it would carry a white margin, see-through on the button and white in the file.
    if (!Image->Picture()->Graphic())
        Image->Picture()->Bitmap()->SetSize(RenderSize, RenderSize);
    Image->Canvas();
    return *Image->Picture()->Bitmap();
}

void TMainForm::GridClick(TObject*)
{
    if (!Catalogue || !RenderBitmap)
        return;
    const int index = CellIndex(Grid->Col(), Grid->Row());
    if (index >= FileCount || index < 0 || index >= Catalogue->Count())
        return;
    const TGraphic& image = *Catalogue->Image(index);
    RenderOnSilver(*RenderBitmap, image);
    if (!IcoMode)
        BmpPanel->SetCaption(" BMP size = " + std::to_string(image.Width()) + " x " +
                             std::to_string(image.Height()));
    ScaleIntoSurface(Surface(), *RenderBitmap, Image->Width(), Image->Height());
    UpdateGlyph();
}

void TMainForm::UpdateGlyph()
{
    const TBitmap glyph = MakeGlyph(Surface(), Image->Width(), Image->Height());
    TestButton->SetGlyph(glyph);
}

void TMainForm::GlyphSizeChanged()
{
    GridClick(Grid);
    UpdateGlyph();
    GlyphSize->SetCaption(std::to_string(Image->Width()) + " x " + std::to_string(Image->Height()));
    ButtonSize->SetCaption(std::to_string(TestButton->Width()) + " x " +
                           std::to_string(TestButton->Height()));
}

void TMainForm::OvcStarSpinner1Click(TObject*, TOvcSpinState State, double, bool)
{
    const int w = Image->Width(), h = Image->Height();
    switch (State) {
    case ssUpBtn:
        if (h != MaxGlyphSide) {
            Image->SetHeight(h + 1);
            GlyphSizeChanged();
        }
        break;
    case ssDownBtn:
        if (h != MinGlyphSide) {
            Image->SetHeight(h - 1);
            GlyphSizeChanged();
        }
        break;
    case ssLeftBtn:
        if (w != MinGlyphSide) {
            Image->SetWidth(w - 1);
            GlyphSizeChanged();
        }
        break;
    case ssRightBtn:
        if (w != MaxGlyphSide) {
            Image->SetWidth(w + 1);
            GlyphSizeChanged();
        }
        break;
    case ssCenterBtn:
        Image->SetHeight(MaxGlyphSide);
        Image->SetWidth(MaxGlyphSide);
        GlyphSizeChanged();
        break;
    default:
        break;
    }
}

void TMainForm::CopyBmpClick(TObject*)
{
    // Tested against FileCount, as the grid click is: during a scan the catalogue fills with
    // the new directory's entries while the glyph still shows the old one, and FileCount stays 0.
    if (!Catalogue)
        return;
    const int index = CellIndex(Grid->Col(), Grid->Row());
    if (index < 0 || index >= FileCount || index >= Catalogue->Count())
        return;
    SaveDlg->SetFileName(LowerCaseAscii(Catalogue->Name(index)) + ".bmp");
    if (DirExists(DestDir))
        SaveDlg->SetInitialDir(DestDir);
    if (SaveDlg->Execute()) {
        const std::string f = SaveDlg->FileName();
        if (!FileExists(f) || AskYesNo(f + " exists. Overwrite?")) {
            bool saved = false;
            try {
                // Written beside the old file and renamed over it, so a failed write leaves it.
                WriteFileReplacing(CheckedPath(f), GlyphFileBytes(*TestButton->Glyph()));
                saved = true;
            } catch (const std::exception&) {
            }
            if (saved)
                ShowInfo("Saved to " + f);
            else
                ShowError("Unable to save " + f);
        }
    }
    // The destination follows the dialog's file name whatever came of the save, as it always has.
    DestDir = CutPath(ExtractFilePath(SaveDlg->FileName()));
    if (Grid->CanFocus())
        Grid->SetFocus();
}

void TMainForm::ClipButtonClick(TObject*)
{
    const TBitmap b = ClipboardBitmap(Surface(), Image->Width(), Image->Height());
    Clipboard()->Assign(&b);
    ShowInfo("Image copied to the clipboard");
}
