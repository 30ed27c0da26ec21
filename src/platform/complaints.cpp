/*
 * Prefixes error lines with a program name held in one static string, set once from the start path
 * and read by each complaint.
 */
#include "platform/complaints.h"

#include <cstdarg>
#include <cstdio>
#include <string>

static std::string& Name()
{
    static std::string name;
    return name;
}

void SetProgramName(const char* argv0)
{
    std::string path = argv0 ? argv0 : "";
    // "/usr/bin/linkweir" has its last slash at 8, so the name starts at 9; a path without a slash
    // is kept whole.
    size_t slash = path.rfind('/');
    Name() = slash == std::string::npos ? path : path.substr(slash + 1);
}

void Complain(const char* format, ...)
{
    if (!Name().empty())
        std::fprintf(stderr, "%s: ", Name().c_str());
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
