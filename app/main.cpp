// The program's main block.
#include <iostream>
#include "app/aboutme.h"
#include "app/icomain.h"
#include "app/registration.h"
#include "app/startpath.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

int main(int argc, char** argv)
{
    // Help and version come before the application object, which would need a display.
    const TCommandLine commandLine = ParseCommandLine({argv + 1, argv + argc}, std::cout, std::cerr);
    if (commandLine.ExitStatus)
        return *commandLine.ExitStatus;
    SetStartArgument(commandLine.Path);
    RegisterProgramClasses();
    int qtArgc = 1;
    PlatformInitialize(qtArgc, argv);
    TApplication app(qtArgc, argv);
    app.SetIcon(":/icon");
    InstallMessageBoxDialog();
    app.SetTitle("ICO to BMP");
    // The main window's create step (settings, the command line's path) runs as it is made.
    TMainForm* mainForm = nullptr;
    app.CreateForm(mainForm);
    // The about box lives, hidden, until the end of the run.
    app.CreateForm(AboutBox);
    app.Run();
    return 0;
}
