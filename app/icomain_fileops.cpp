// The main window's file operations: copying the selected image's file into another directory,
// deleting it, and creating directories through the tree.
//
// The file acted on is always the catalogue entry's real host file, never a name rebuilt from
// the shown one (a long host name "logo.v2.ico" is shown as "logo", and "logo.ico" would be
// another file). The tree's directory stays the source directory the operations speak of: the
// same-directory test, the path-length limit and the status text go by it.
#include <string>
#include "app/icomain.h"
#include "app/mygrid.h"
#include "app/utils.h"
#include "nav/dirtree.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/shortstr.h"
#include "platform/dos/streams.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/extctrls.h"

namespace {

// The catalogue index under the grid's current cell, or -1 when there is no entry to act on.
int SelectedEntry(const TMainForm& form)
{
    const TCatalogue* catalogue = form.AppState.Catalogue.get();
    if (form.FileCount <= 0 || !catalogue)
        return -1;
    const int index = form.CellIndex(form.Grid->Col(), form.Grid->Row());
    if (index < 0 || index >= form.FileCount || index >= catalogue->Count())
        return -1;
    return index;
}

std::string ModeExtension(const TMainForm& form)
{
    return form.AppState.IcoMode ? ".ico" : ".bmp";
}

// The name part of a host path.
std::string HostFileName(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// The selected file as the program names it: the tree's directory and the real file name.
std::string SourceDosPath(const TMainForm& form, const std::string& hostPath)
{
    return JoinPath(form.SrcDir->Directory()) + HostFileName(hostPath);
}

// A name longer than 79 characters would have been cut to another file's, so nothing acts on it.
bool SourceFits(const TMainForm& form, const std::string& hostPath)
{
    return FitsIn(SourceDosPath(form, hostPath), kMaxPathLength);
}

void FocusGrid(TMainForm& form)
{
    if (form.Grid->CanFocus())
        form.Grid->SetFocus();
}

} // namespace

void TMainForm::CopyIconClick(TObject*)
{
    const int index = SelectedEntry(*this);
    if (index < 0)
        return;
    // Held by value: the dialogs below run message loops of their own.
    const std::string name = AppState.Catalogue->Name(index);
    const std::string source = AppState.Catalogue->Entry(index).HostPath;
    // Given no starting directory, the chooser opens in the current one, which the tree keeps.
    std::string chosen;
    if (SelectDirectory(chosen)) {
        if (LowerCaseAscii(chosen) == LowerCaseAscii(SrcDir->Directory())) {
            ShowError("Cannot copy to same directory!");
            SelectCell(index);
            return;
        }
        const std::string dst = JoinPath(chosen) + name + ModeExtension(*this);
        // A source that cannot be opened raises out of CopyFile: the general error box reports
        // it, by the name the program knows the file by, in place of this command's own report.
        const bool fits = SourceFits(*this, source) && FitsIn(dst, kMaxPathLength);
        bool copied = false;
        if (fits) {
            try {
                copied = CopyFile(HostPath{source}, dst);
            } catch (const EInOutError& e) {
                throw EInOutError(e.ErrorCode, "Cannot open file " + SourceDosPath(*this, source));
            }
        }
        // The entry may stand for a file of another name ("logo.v2.ico" shown as "logo"): the
        // report names the file that was copied.
        if (copied)
            ShowInfo("Copied " + HostFileName(source) + " to " + LowerCaseAscii(dst));
        else
            ShowError("Failed to copy file!");
    }
    FocusGrid(*this);
}

void TMainForm::DeleteButtonClick(TObject*)
{
    const int index = SelectedEntry(*this);
    if (index < 0)
        return;
    const std::string file = AppState.Catalogue->Entry(index).HostPath;
    // The question names the very file that goes, in its own letter case: "logo.ico" may be
    // another file beside the entry's "logo.v2.ico", "foo.ico" another beside "Foo.ico".
    if (!AskYesNo("Delete " + HostFileName(file) + "?")) {
        FocusGrid(*this);
        return;
    }
    if (!SourceFits(*this, file) || !DeleteHostFile(file)) {
        ShowError("Unable to delete file!");
        FocusGrid(*this);
        return;
    }
    AppState.Catalogue->Delete(index);
    // Only the removal of the last entry leaves the current cell empty; moving it back makes
    // the grid report a click, which renders the entry now under it.
    if (index == AppState.Catalogue->Count()) {
        if (Grid->Col() > 0)
            Grid->SetCol(Grid->Col() - 1);
        else if (Grid->Row() > 0)
            Grid->SetRow(Grid->Row() - 1);
    }
    Grid->Repaint();
    FileCount = static_cast<int32_t>(AppState.Catalogue->Count());
    BottomPanel->SetCaption(std::to_string(FileCount) + " icons in " + SrcDir->Directory());
    FocusGrid(*this);
}

void TMainForm::NewDirBtnClick(TObject*)
{
    const std::string dir = SrcDir->Directory();
    std::string text = CutPath(JoinPath(dir));
    // The tree's click notification after a new directory makes the catalogue follow.
    if (InputQuery("Add a Directory", "Add to: " + dir, text, static_cast<int>(kMaxPathLength))) {
        if (!SrcDir->AddDirectory(text))
            ShowError("Unable to add " + text);
    }
    if (SrcDir->CanFocus())
        SrcDir->SetFocus();
}

void RegisterFileOpHandlers(TMainForm& form)
{
    form.Handlers.Add("CopyIconClick", &form, &TMainForm::CopyIconClick);
    form.Handlers.Add("DeleteButtonClick", &form, &TMainForm::DeleteButtonClick);
    form.Handlers.Add("NewDirBtnClick", &form, &TMainForm::NewDirBtnClick);
}
