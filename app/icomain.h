#pragma once
// The main window of the program.
#include <cstdint>
#include <memory>
#include <string>
#include "app/dirscan.h"
#include "app/fileops.h"
#include "app/maincommands.h"
#include "app/mainstate.h"
#include "app/startpath.h"
#include "platform/components/starspinner.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/forms.h"

class TPanel;
class TBitBtn;
class TSpeedButton;
class TLabel;
class TRadioButton;
class TCheckBox;
class TSaveDialog;
class TDirTree;
class TMyGrid;
class TSimage;
class TKSTransForm;
class TIniFile;
class TStretchHandle;
class TRopWin;

// The main window's caption-bar buttons, by the numbers the bar gives its slots (the second
// left slot is not shown).
enum TCaptionButton : int {
    cbBitmapMode = 1, // a toggle: down shows bitmaps, up icons
    cbHints = 3,      // a toggle: down shows hints
    cbAbout = 4,
    cbInstructions = 5,
    cbClose = 6,
};

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* owner);
    ~TMainForm() override;

    // Controls, as the window definition names them.
    TPanel* TopPanel = nullptr;
    TBitBtn* CopyBmp = nullptr;
    TBitBtn* CopyIcon = nullptr;
    TBitBtn* NewDirBtn = nullptr;
    TBitBtn* ClipButton = nullptr;
    TBitBtn* DeleteButton = nullptr;
    TSpeedButton* CadBtn = nullptr;
    TPanel* BottomPanel = nullptr;
    TPanel* BmpPanel = nullptr;
    TPanel* LeftPanel = nullptr;
    TDirTree* SrcDir = nullptr;
    TPanel* GridPanel = nullptr;
    TMyGrid* Grid = nullptr;
    TPanel* RightPanel = nullptr;
    TLabel* Label3 = nullptr;
    TRadioButton* Rb1 = nullptr;
    TRadioButton* Rb2 = nullptr;
    TRadioButton* Rb3 = nullptr;
    TRadioButton* Rb4 = nullptr;
    TCheckBox* BtnText = nullptr;
    TBitBtn* TestButton = nullptr;
    TSimage* Image = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* GlyphSize = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* ButtonSize = nullptr;
    TOvcStarSpinner* OvcStarSpinner1 = nullptr;
    TKSTransForm* Ks = nullptr;
    TSaveDialog* SaveDlg = nullptr;

    std::string SourceDir;
    std::string DestDir;
    // Held in 32 bits: a 16-bit count would wrap past 32,767 images and report a large icon
    // folder as empty.
    int32_t FileCount = 0;
    std::unique_ptr<TIniFile> SettingsFile;
    // The catalogue, the render bitmap and the mode flags.
    TMainState AppState;

    // Start-up and close.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The catalogue (the scan is TDirectoryScan's).
    void ScanDirectory(const std::string& dir);
    void ClearCatalogue();
    void SrcDirClick(TObject* Sender);
    // True while a scan is under way.
    bool Scanning() const;

    // The grid.
    int CellIndex(int col, int row) const;
    void SelectCell(int index);
    // After a scan that found images: the rows for them, the grid shown and focused, the first
    // cell current.
    void GridPostScan();
    void GridDrawCell(TObject* Sender, int Col, int Row, TRect Rect, unsigned State);
    void FormKeyPress(TObject* Sender, char& Key);

    // The current image and the conversion.
    void GridClick(TObject* Sender);
    void UpdateGlyph();
    void GlyphSizeChanged();
    // The upper and lower arms make the glyph taller and shorter, the left and right arms
    // narrower and wider, the centre 32 x 32.
    void OvcStarSpinner1Click(TObject* Sender, TOvcSpinState State, double Delta, bool Wrap);
    void CopyBmpClick(TObject* Sender);
    void ClipButtonClick(TObject* Sender);

    // The file operations, TFileOperations's.
    void CopyIconClick(TObject* Sender);
    void DeleteButtonClick(TObject* Sender);
    void NewDirBtnClick(TObject* Sender);

    // The command surface, TMainCommands's: the caption bar, the button designer and the way to
    // the about box.
    TStretchHandle* Sizer = nullptr;
    TRopWin* PopWin = nullptr;
    void KsButtonClick(TCaptionButton Button);
    void ShowAboutAt(int x, int y);
    void TestButtonClick(TObject* Sender);
    void Rb1Click(TObject* Sender);
    void BtnTextClick(TObject* Sender);
    void CadBtnClick(TObject* Sender);
    void SizerMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    template <class T> T* Find(const char* name);
    // Where the command line asked the window to start, decided in the create step.
    TStartPath startPath_;
    // The bitmap in the image control's picture, made at the control's size when there is none.
    TBitmap& Surface();
    // Declared after the state: a scan's workers end before the catalogue they load into goes.
    TDirectoryScan scan_;
    TFileOperations fileOps_;
    TMainCommands commands_;
};
