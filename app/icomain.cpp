#include "app/icomain.h"
#include <algorithm>
#include "app/aboutme.h"
#include "platform/ui/formpart.h"
#include "app/mygrid.h"
#include "app/render/glyph.h"
#include "app/utils.h"
#include "controls/handles.h"
#include "controls/simage.h"
#include "help/troppop.h"
#include "nav/dirtree.h"
#include "platform/components/kstransform.h"
#include "platform/components/starspinner.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/files.h"
#include "platform/dos/shortstr.h"
#include "platform/ui/buttons.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"
#include "platform/dos/inifiles.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"
#include "platform/ui/winapi.h"

// The main window --------------------------------------------------------------------------------

template <class T> T* TMainForm::Find(const char* name)
{
    return FormPart<T>(*this, name, "main window");
}

TMainForm::TMainForm(TComponent* owner) : TForm(owner), scan_(*this), fileOps_(*this), commands_(*this)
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
    Handlers.Add("CopyIconClick", this, &TMainForm::CopyIconClick);
    Handlers.Add("DeleteButtonClick", this, &TMainForm::DeleteButtonClick);
    Handlers.Add("NewDirBtnClick", this, &TMainForm::NewDirBtnClick);
    // The caption bar gives the number of a slot; the window knows its buttons by name.
    Handlers.AddFunction<void(int)>(
        "KsButtonClick", [this](int number) { KsButtonClick(static_cast<TCaptionButton>(number)); });
    Handlers.Add("TestButtonClick", this, &TMainForm::TestButtonClick);
    Handlers.Add("Rb1Click", this, &TMainForm::Rb1Click);
    Handlers.Add("BtnTextClick", this, &TMainForm::BtnTextClick);
    Handlers.Add("CadBtnClick", this, &TMainForm::CadBtnClick);
    Handlers.Add("SizerMouseUp", this, &TMainForm::SizerMouseUp);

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
        Sizer = Find<TStretchHandle>("Sizer");
        PopWin = Find<TRopWin>("PopWin");
        Ks = Find<TKSTransForm>("Ks");
        SaveDlg = Find<TSaveDialog>("SaveDlg");
        FormCreate(sender);
    });
    ReadDefinition("icomain");
}

TMainForm::~TMainForm() = default;

bool TMainForm::Scanning() const
{
    return scan_.Running();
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
    AppState.IcoMode = !Ks->Button(cbBitmapMode)->Down();
    CopyBmp->SetEnabled(AppState.IcoMode);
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
    if (!startPath_.FileName.empty() && AppState.Catalogue) {
        const int index = AppState.Catalogue->IndexOf(StripExtension(startPath_.FileName));
        if (index >= 0)
            SelectCell(index);
    }
    AppState.DirEventsOn = true;
    commands_.ShowStep();
}

void TMainForm::FormClose(TObject*, TCloseAction&)
{
    // A scan in progress (this close came from its message processing) stops before the
    // catalogue goes.
    scan_.Stop();
    ClearCatalogue();
    AppState.Catalogue.reset();
    AppState.RenderBitmap.reset();
    SettingsFile.reset();
}

// The catalogue ----------------------------------------------------------------------------------

void TMainForm::ClearCatalogue()
{
    if (AppState.Catalogue && !AppState.Catalogue->Empty())
        AppState.Catalogue->Clear();
}

void TMainForm::ScanDirectory(const std::string& dir)
{
    scan_.Run(dir);
}

void TMainForm::SrcDirClick(TObject*)
{
    // The tree's notifications count from the end of the show step; its first comes while the
    // window is still being read, before the create step has looked the tree up.
    if (!AppState.DirEventsOn || !SrcDir)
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
    if (AppState.FirstScanDone && Grid->CanFocus())
        Grid->SetFocus();
    SelectCell(0);
}

void TMainForm::GridDrawCell(TObject*, int Col, int Row, TRect Rect, unsigned)
{
    const int index = CellIndex(Col, Row);
    if (!AppState.Catalogue || index > AppState.Catalogue->Count() - 1 || index < 0)
        return;
    TCanvas& c = *Grid->Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(Rect);
    const TGraphic& image = *AppState.Catalogue->Image(index);
    if (AppState.IcoMode)
        c.Draw(Rect.Left + 8, Rect.Top + 2, image);
    else
        c.StretchDraw(::Rect(Rect.Left + 8, Rect.Top + 2, Rect.Right - 8, Rect.Top + 34), image);
    const std::string& name = AppState.Catalogue->Name(index);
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
    if (c == 0 || searchable.find(c) == std::string::npos || FileCount <= 0 || !AppState.Catalogue)
        return;
    const int last = std::min<int>(FileCount, AppState.Catalogue->Count()) - 1;
    if (last < 0)
        return;
    auto test = [&](int i) {
        const std::string& name = AppState.Catalogue->Name(i);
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
    if (!AppState.Catalogue || !AppState.RenderBitmap)
        return;
    const int index = CellIndex(Grid->Col(), Grid->Row());
    if (index >= FileCount || index < 0 || index >= AppState.Catalogue->Count())
        return;
    const TGraphic& image = *AppState.Catalogue->Image(index);
    RenderOnSilver(*AppState.RenderBitmap, image);
    if (!AppState.IcoMode)
        BmpPanel->SetCaption(" BMP size = " + std::to_string(image.Width()) + " x " +
                             std::to_string(image.Height()));
    ScaleIntoSurface(Surface(), *AppState.RenderBitmap, Image->Width(), Image->Height());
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
    commands_.ShowButtonSize();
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
    if (!AppState.Catalogue)
        return;
    const int index = CellIndex(Grid->Col(), Grid->Row());
    if (index < 0 || index >= FileCount || index >= AppState.Catalogue->Count())
        return;
    SaveDlg->SetFileName(LowerCaseAscii(AppState.Catalogue->Name(index)) + ".bmp");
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

// The file operations ----------------------------------------------------------------------------

void TMainForm::CopyIconClick(TObject*)
{
    fileOps_.CopySelected();
}

void TMainForm::DeleteButtonClick(TObject*)
{
    fileOps_.DeleteSelected();
}

void TMainForm::NewDirBtnClick(TObject*)
{
    fileOps_.AddDirectory();
}

// The command surface ----------------------------------------------------------------------------

void TMainForm::KsButtonClick(TCaptionButton Button)
{
    commands_.CaptionButton(Button);
}

void TMainForm::ShowAboutAt(int x, int y)
{
    ::ShowAboutAt(x, y);
}

void TMainForm::TestButtonClick(TObject*)
{
    commands_.ShowAbout();
}

void TMainForm::Rb1Click(TObject*)
{
    commands_.PlaceGlyph();
}

void TMainForm::BtnTextClick(TObject*)
{
    commands_.ShowButtonCaption();
}

void TMainForm::CadBtnClick(TObject*)
{
    commands_.ShowSizer();
}

void TMainForm::SizerMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    commands_.ShowButtonSize();
}
