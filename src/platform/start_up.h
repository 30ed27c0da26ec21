#pragma once

// The start every toolkit's RunApplication (app.h) makes, the same on every
// system, in two halves around bringing its toolkit up. Private to the
// platform layer.

#include "platform/command_line.h"
#include "platform/types.h"

#include <optional>

class CWinApp;
struct ResourceScript;

// Before any window system is reached: the name the program's complaints
// begin with, its resources, and the command line. The answer when the
// program is to end there, for the system to say.
std::optional<CommandLineAnswer> BeginStartUp(const ResourceScript& resources, int argc, char** argv, const CommandLineRules& rules);

// The application's title: the name it was made with, else the string
// resource AFX_IDS_APP_TITLE. Returns it.
LPCSTR SettleApplicationTitle(CWinApp& app);

// With the toolkit up: the title (settled now if not yet), the show command
// the program was started with, the running copy (held until this returns),
// then InitInstance, the message loop and ExitInstance. Returns the exit
// code.
int RunApplicationObject(CWinApp& app, int showCommand);
