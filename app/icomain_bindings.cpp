// Bindings of the main window that cannot share a translation unit with the rest of it: the star
// spinner's part names and the grid's scroll-bar names share spellings (ssNone), and the form
// reader's EReadError and the streams' are two classes of one name.
#include "app/icomain.h"
#include "platform/components/ovccontroller.h"
#include "platform/components/starspinner.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/formreader.h"

// The window holds an entry-command controller that no code of the program calls; naming its
// constructor here links its module, whose class the window definition needs.
extern TComponent* (*const MakeOvcController)(TComponent*);
TComponent* (*const MakeOvcController)(TComponent*) = [](TComponent* owner) -> TComponent* {
    return new TOvcController(owner);
};

void RegisterSpinnerHandler(TMainForm& form)
{
    TMainForm* self = &form;
    form.Handlers.AddFunction<void(TObject*, TOvcSpinState, double, bool)>(
        "OvcStarSpinner1Click", [self](TObject* sender, TOvcSpinState state, double delta, bool wrap) {
            self->OvcStarSpinner1Click(sender, static_cast<int>(state), delta, wrap);
        });
}

void FindSpinner(TMainForm& form)
{
    form.OvcStarSpinner1 = dynamic_cast<TOvcStarSpinner*>(form.FindComponent("OvcStarSpinner1"));
}

namespace {
// The save dialog is a component of the window definition like any other.
void RegisterSaveDialog()
{
    if (TClassRegistry::Find("TSaveDialog"))
        return;
    auto& info = TClassRegistry::Register<TSaveDialog, TComponent>("TSaveDialog");
    PropString(info, "FileName", &TSaveDialog::SetFileName);
    PropString(info, "InitialDir", &TSaveDialog::SetInitialDir);
    PropString(info, "DefaultExt", &TSaveDialog::SetDefaultExt);
    PropString(info, "Filter", &TSaveDialog::SetFilter);
    PropInt(info, "FilterIndex", &TSaveDialog::SetFilterIndex);
    PropString(info, "Title", &TSaveDialog::SetTitle);
    PropSet(info, "Options", &TSaveDialog::SetOptions,
            {{"ofOverwritePrompt", ofOverwritePrompt}, {"ofHideReadOnly", ofHideReadOnly},
             {"ofNoChangeDir", ofNoChangeDir}, {"ofPathMustExist", ofPathMustExist}, {"ofNoValidate", ofNoValidate}});
}
TClassRegistrar registerSaveDialog(&RegisterSaveDialog, 200);
} // namespace
