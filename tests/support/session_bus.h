#pragma once

// A test program and the programs it starts name the user's session bus,
// or none, as the program itself does at start: with no bus named and an X
// display, the D-Bus libraries (Qt's, GLib's) start one of their own on it
// (dbus-launch and a dbus-daemon) that outlives the run.

#include <cstdlib>
#include <string>

#include <sys/stat.h>

inline void NameSessionBusOrNone()
{
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string bus = runtime && *runtime ? std::string(runtime) + "/bus" : std::string();
    struct stat status {};
    if (!bus.empty() && stat(bus.c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
    else
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
