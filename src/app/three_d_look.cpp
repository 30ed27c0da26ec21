#include "app/three_d_look.h"

#include "platform/app.h"
#include "platform/ctl3d.h"

// Versions up to 2.00 cannot give every dialog the look by themselves.
static bool LibraryIsRecentEnough() { return Ctl3dGetVer() >= 0x0201; }

void Enable3d()
{
    if (LibraryIsRecentEnough()) {
        Ctl3dRegister(AfxGetInstanceHandle());
        Ctl3dAutoSubclass(AfxGetInstanceHandle());
    }
}

void Disable3d()
{
    if (LibraryIsRecentEnough())
        Ctl3dUnregister(AfxGetInstanceHandle());
}
