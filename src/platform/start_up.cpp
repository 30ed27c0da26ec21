/*
 * Starts the application in two calls: name, resources and command line first, then title,
 * instance claim and run.
 */
#include "platform/start_up.h"

#include "platform/app.h"
#include "platform/complaints.h"
#include "platform/instance.h"
#include "platform/resources.h"

std::optional<CommandLineAnswer> BeginStartUp(const ResourceScript& resources, int argc, char** argv, const CommandLineRules& rules)
{
    SetProgramName(argc > 0 ? argv[0] : nullptr);
    UseResources(resources);
    return AnswerCommandLine(argc, argv, rules);
}

LPCSTR SettleApplicationTitle(CWinApp& app)
{
    // The static keeps the loaded characters alive, since m_pszAppName holds only a pointer to
    // them.
    if (!app.m_pszAppName) {
        static CString title;
        title = LoadString(AFX_IDS_APP_TITLE);
        app.m_pszAppName = title.c_str();
    }
    return app.m_pszAppName;
}

int RunApplicationObject(CWinApp& app, int showCommand)
{
    // Set before InitInstance, which can then read it and m_hPrevInstance (1 when the claim
    // fails).
    app.m_nCmdShow = showCommand;
    RunningCopy runningCopy(SettleApplicationTitle(app));
    app.m_hPrevInstance = runningCopy.Claim() ? 0 : 1;
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
