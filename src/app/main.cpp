/*
 * Starts the application object; what RunApplication returns is the exit status.
 */
#include "app/main_app.h"
#include "window/resource_script.h"

int main(int argc, char* argv[]) { return RunApplication(theApp, ProgramResources(), argc, argv); }
