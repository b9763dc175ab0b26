/*
 * Registers the component classes and then the program's own, one function per class or group, at
 * most once per run.
 */
#include "app/registration.h"
#include "platform/components/registration.h"

// Each defined beside the classes it registers.
void RegisterMyGrid();
void RegisterBalloonClasses();
void RegisterRopInst();
void RegisterRopWin();
void RegisterFountainFill();
void RegisterSimage();
void RegisterStretchHandle();
void RegisterDirTree();
void RegisterTabDrive();

void RegisterProgramClasses()
{
    static bool done = false;
    if (done)
        return;
    // Set before the calls below, so a nested call returns at once and a registration that throws
    // is not retried.
    done = true;
    RegisterComponentClasses();
    RegisterMyGrid();
    RegisterBalloonClasses();
    RegisterRopInst();
    RegisterRopWin();
    RegisterFountainFill();
    RegisterSimage();
    RegisterStretchHandle();
    RegisterDirTree();
    RegisterTabDrive();
}
