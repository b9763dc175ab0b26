// The file acted on is always the catalogue entry's real host file, never a name rebuilt from
// the shown one (a long host name "logo.v2.ico" is shown as "logo", and "logo.ico" would be
// another file). The tree's directory stays the source directory the operations speak of: the
// same-directory test, the path-length limit and the status text go by it.
#include "app/fileops.h"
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

// The name part of a host path.
std::string HostFileName(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

} // namespace

int TFileOperations::selectedEntry() const
{
    const TCatalogue* catalogue = form_.AppState.Catalogue.get();
    if (form_.FileCount <= 0 || !catalogue)
        return -1;
    const int index = form_.CellIndex(form_.Grid->Col(), form_.Grid->Row());
    if (index < 0 || index >= form_.FileCount || index >= catalogue->Count())
        return -1;
    return index;
}

std::string TFileOperations::sourceDosPath(const std::string& hostPath) const
{
    return JoinPath(form_.SrcDir->Directory()) + HostFileName(hostPath);
}

bool TFileOperations::sourceFits(const std::string& hostPath) const
{
    return FitsIn(sourceDosPath(hostPath), kMaxPathLength);
}

void TFileOperations::focusGrid()
{
    if (form_.Grid->CanFocus())
        form_.Grid->SetFocus();
}

void TFileOperations::CopySelected()
{
    const int index = selectedEntry();
    if (index < 0)
        return;
    // Held by value: the dialogs below run message loops of their own.
    const std::string name = form_.AppState.Catalogue->Name(index);
    const std::string source = form_.AppState.Catalogue->Entry(index).HostPath;
    // Given no starting directory, the chooser opens in the current one, which the tree keeps.
    std::string chosen;
    if (SelectDirectory(chosen)) {
        if (LowerCaseAscii(chosen) == LowerCaseAscii(form_.SrcDir->Directory())) {
            ShowError("Cannot copy to same directory!");
            form_.SelectCell(index);
            return;
        }
        const std::string dst = JoinPath(chosen) + name + (form_.AppState.IcoMode ? ".ico" : ".bmp");
        // A source that cannot be opened raises out of CopyFile: the general error box reports
        // it, by the name the program knows the file by, in place of this command's own report.
        const bool fits = sourceFits(source) && FitsIn(dst, kMaxPathLength);
        bool copied = false;
        if (fits) {
            try {
                copied = CopyFile(HostPath{source}, dst);
            } catch (const EInOutError& e) {
                throw EInOutError(e.ErrorCode, "Cannot open file " + sourceDosPath(source));
            }
        }
        // The entry may stand for a file of another name ("logo.v2.ico" shown as "logo"): the
        // report names the file that was copied.
        if (copied)
            ShowInfo("Copied " + HostFileName(source) + " to " + LowerCaseAscii(dst));
        else
            ShowError("Failed to copy file!");
    }
    focusGrid();
}

void TFileOperations::DeleteSelected()
{
    const int index = selectedEntry();
    if (index < 0)
        return;
    const std::string file = form_.AppState.Catalogue->Entry(index).HostPath;
    // The question names the very file that goes, in its own letter case: "logo.ico" may be
    // another file beside the entry's "logo.v2.ico", "foo.ico" another beside "Foo.ico".
    if (!AskYesNo("Delete " + HostFileName(file) + "?")) {
        focusGrid();
        return;
    }
    if (!sourceFits(file) || !DeleteHostFile(file)) {
        ShowError("Unable to delete file!");
        focusGrid();
        return;
    }
    form_.AppState.Catalogue->Delete(index);
    // Only the removal of the last entry leaves the current cell empty; moving it back makes
    // the grid report a click, which renders the entry now under it.
    if (index == form_.AppState.Catalogue->Count()) {
        if (form_.Grid->Col() > 0)
            form_.Grid->SetCol(form_.Grid->Col() - 1);
        else if (form_.Grid->Row() > 0)
            form_.Grid->SetRow(form_.Grid->Row() - 1);
    }
    form_.Grid->Repaint();
    form_.FileCount = static_cast<int32_t>(form_.AppState.Catalogue->Count());
    form_.BottomPanel->SetCaption(std::to_string(form_.FileCount) + " icons in " + form_.SrcDir->Directory());
    focusGrid();
}

void TFileOperations::AddDirectory()
{
    const std::string dir = form_.SrcDir->Directory();
    std::string text = CutPath(JoinPath(dir));
    // The tree's click notification after a new directory makes the catalogue follow.
    if (InputQuery("Add a Directory", "Add to: " + dir, text, static_cast<int>(kMaxPathLength))) {
        if (!form_.SrcDir->AddDirectory(text))
            ShowError("Unable to add " + text);
    }
    if (form_.SrcDir->CanFocus())
        form_.SrcDir->SetFocus();
}
