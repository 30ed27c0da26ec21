#pragma once

#include "platform/resources.h"

// The main window and About box templates, the menu, the icon and the
// strings the program shows.
const ResourceScript& ProgramResources();
