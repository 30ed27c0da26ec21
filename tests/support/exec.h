#pragma once

// Replaces a forked child with the program `argv` names (looked up in PATH
// when it has no slash); ends the child with status 127 when it cannot.

#include <string>
#include <vector>

#include <unistd.h>

[[noreturn]] inline void ExecOrExit(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}
