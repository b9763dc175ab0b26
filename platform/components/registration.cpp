#include "platform/components/registration.h"
#include "platform/ui/registration.h"

// Each defined beside the classes it registers.
void RegisterController();
void RegisterDSLabel();
void RegisterOutline();
void RegisterStarSpinner();
void RegisterTransForm();

void RegisterComponentClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterUiClasses();
    RegisterController();
    RegisterDSLabel();
    RegisterOutline();
    RegisterStarSpinner();
    RegisterTransForm();
}
