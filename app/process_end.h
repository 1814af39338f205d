#pragma once
// Ending the process while a background task may still be running.
#include "framework/framework.h"

// Ends the process at once. No destructor, exit handler or DLL detach code
// runs: a task that is still alive may be using any of the objects they
// would destroy. Tests install a function of their own that returns.
void EndProcessLeavingTasks(UINT exitCode);

using ProcessEnder = void (*)(UINT exitCode);

// Installs `ender` and returns the previous one; null goes back to the system's.
ProcessEnder SetProcessEnder(ProcessEnder ender);
