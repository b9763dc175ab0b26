#include "platform/ui/registration.h"

// Each defined beside the classes it registers.
void RegisterCoreClasses();
void RegisterButtons();
void RegisterExtControls();
void RegisterGrid();
void RegisterLabel();
void RegisterScrollBar();
void RegisterTabSet();
void RegisterEdit();
void RegisterGlyphButtons();
void RegisterLists();
void RegisterFileControls();
void RegisterSaveDialog();

void RegisterUiClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A base class comes before the classes derived from it.
    RegisterCoreClasses();
    RegisterButtons();
    RegisterExtControls();
    RegisterGrid();
    RegisterLabel();
    RegisterScrollBar();
    RegisterTabSet();
    RegisterEdit();
    RegisterGlyphButtons(); // TBitBtn: TButton
    RegisterLists();
    RegisterFileControls(); // TFileListBox: TListBox, TDriveComboBox: TComboBox
    RegisterSaveDialog();
}
