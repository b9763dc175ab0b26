// The program's main block.
#include "app/aboutme.h"
#include "app/icomain.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

int main(int argc, char** argv)
{
    PlatformInitialize(argc, argv);
    TApplication app(argc, argv);
    InstallMessageBoxDialog();
    // 1-2.
    CreateApplicationObjects();
    // 3.
    app.SetTitle("ICO to BMP");
    // 4. The main window's create step runs as it is made.
    TMainForm* mainForm = nullptr;
    app.CreateForm(mainForm);
    // The about box lives, hidden, until the end of the run.
    app.CreateForm(AboutBox);
    // 5.
    app.Run();
    return 0;
}
