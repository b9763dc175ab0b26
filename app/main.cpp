// The program's main block. Until the main window exists it opens an empty form with the
// program's title.
#include "platform/ui/forms.h"

int main(int argc, char** argv)
{
    PlatformInitialize(argc, argv);
    TApplication app(argc, argv);
    app.SetTitle("ICO to BMP");
    TForm* mainForm = nullptr;
    app.CreateForm(mainForm);
    mainForm->SetCaption("ICO to BMP");
    mainForm->SetClientWidth(566);
    mainForm->SetClientHeight(302);
    app.Run();
    return 0;
}
