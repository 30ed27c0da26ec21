/*
 * Keeps the one instance registered for the 3-D look and turns the look on or off through the
 * toolkit. Registering comes first, because the other two calls refuse any instance but the stored
 * one, and unregistering clears it. Each library call is first reported to the active interceptor,
 * if there is one.
 */
#include "platform/ctl3d.h"

#include "platform/interceptor.h"
#include "platform/toolkit.h"

#include <optional>

namespace {

constexpr WORD kLibraryVersion = 0x0231;

struct LookState {
    HINSTANCE registered = 0;
};

LookState& State()
{
    static LookState state;
    return state;
}

void Tell(LPCSTR call)
{
    if (Interceptor* interceptor = ActiveInterceptor())
        interceptor->SeeCtl3dCall(call);
}

}

WORD Ctl3dGetVer()
{
    Tell("Ctl3dGetVer");
    Interceptor* interceptor = ActiveInterceptor();
    // An interceptor may supply the version; without one, or when it gives none, the constant is
    // used.
    return (interceptor ? interceptor->Ctl3dVersion() : std::nullopt).value_or(kLibraryVersion);
}

BOOL Ctl3dRegister(HINSTANCE instance)
{
    Tell("Ctl3dRegister");
    if (!instance)
        return FALSE;
    State().registered = instance;
    return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance)
{
    Tell("Ctl3dAutoSubclass");
    // Null needs its own test: nothing registered is stored as 0, so a null instance would
    // otherwise match.
    if (!instance || instance != State().registered)
        return FALSE;
    return toolkit::Put3dLookOn() ? TRUE : FALSE;
}

BOOL Ctl3dUnregister(HINSTANCE instance)
{
    Tell("Ctl3dUnregister");
    LookState& state = State();
    if (!instance || instance != state.registered)
        return FALSE;
    toolkit::Take3dLookOff();
    state.registered = 0;
    return TRUE;
}
