#pragma once

// Whether CWinApp::Run's message loop is running. Private to the Qt backend.

namespace qtbackend {

bool MessageLoopRunning();

}
