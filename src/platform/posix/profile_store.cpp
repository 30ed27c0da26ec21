// Where settings files live on this system, and how one is read whole and
// replaced atomically. What goes into the file is platform/profile.cpp's.

#include "platform/profile_store.h"

#include "platform/profile.h"
#include "platform/posix/file_system.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ProfileRead ReadWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    // Without blocking: a pipe or device in the file's place must neither
    // hang the program nor be taken for settings.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ProfileRead::Missing : ProfileRead::Failed;
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return ProfileRead::Failed;
    }
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return ProfileRead::Failed;
        }
        if (got == 0)
            break;
        content.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return ProfileRead::Read;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Empty optional when no home directory can be found; an empty string is
// the root directory.
std::optional<std::string> ConfigDirectory()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return WithoutTrailingSlashes(xdg);
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        return std::nullopt;
    return WithoutTrailingSlashes(home) + "/.config";
}

void MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

// The file a rewrite of `path` replaces: `path` itself, or where a symbolic
// link leads. Empty when that is anything but a regular file, or missing
// behind a link: nothing else is ever replaced.
std::optional<std::string> ReplaceableTarget(const std::string& path)
{
    struct stat status = {};
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? std::optional<std::string>(path) : std::nullopt;
    if (S_ISREG(status.st_mode))
        return path;
    if (!S_ISLNK(status.st_mode))
        return std::nullopt;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string target = resolved;
    std::free(resolved);
    if (stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return target;
}

// Temporary copies are named so that a start can tell them from the user's
// own files (a linkweir.ini.backup, say).
constexpr std::string_view kCopyMark = ".tmp-";
constexpr std::string_view kCopyPattern = "XXXXXX";

// Readers see either the old file or the new one, never a part of either.
bool ReplaceFile(const std::string& path, std::string_view content)
{
    std::optional<std::string> target = ReplaceableTarget(path);
    if (!target)
        return false;
    struct stat existing = {};
    bool exists = stat(target->c_str(), &existing) == 0;

    IgnoreFileSizeSignal();
    std::string tempPath = *target + std::string(kCopyMark) + std::string(kCopyPattern);
    int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = (!exists || fchmod(fd, existing.st_mode & 07777) == 0)
        && WriteAll(fd, content.data(), content.size()) == content.size() && fsync(fd) == 0;
    bool closed = close(fd) == 0;
    if (!written || !closed || rename(tempPath.c_str(), target->c_str()) != 0) {
        unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself survive a crash; the new file is in place either way.
    int dir = open(DirectoryOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool IsCopyOf(std::string_view name, std::string_view base)
{
    if (name.size() != base.size() + kCopyMark.size() + kCopyPattern.size() || name.substr(0, base.size()) != base
        || name.substr(base.size(), kCopyMark.size()) != kCopyMark)
        return false;
    std::string_view made = name.substr(base.size() + kCopyMark.size());
    return std::all_of(made.begin(), made.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

} // namespace

std::string PrivateProfilePath(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return {};
    if (std::strchr(fileName, '/'))
        return fileName;
    auto directory = ConfigDirectory();
    if (!directory)
        return {};
    return *directory + "/" + fileName;
}

ProfileRead ReadProfileFile(LPCSTR fileName, std::string& content)
{
    content.clear();
    std::string path = PrivateProfilePath(fileName);
    return path.empty() ? ProfileRead::Failed : ReadWholeFile(path, content);
}

bool ReplaceProfileFile(LPCSTR fileName, std::string_view content)
{
    std::string path = PrivateProfilePath(fileName);
    if (path.empty())
        return false;
    if (!std::strchr(fileName, '/'))
        MakeDirectories(DirectoryOf(path));
    return ReplaceFile(path, content);
}

bool MakeSettingsFolderFor(const std::string& path)
{
    std::optional<std::string> folder = ConfigDirectory();
    if (!folder || folder->empty() || DirectoryOf(path) != *folder)
        return false;
    MakeDirectories(*folder);
    struct stat status = {};
    return stat(folder->c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void RemoveStalePrivateProfileCopies(LPCSTR fileName)
{
    std::string path = PrivateProfilePath(fileName);
    std::optional<std::string> target = path.empty() ? std::nullopt : ReplaceableTarget(path);
    if (!target)
        return;
    std::string directory = DirectoryOf(*target);
    std::string base = target->substr(target->rfind('/') + 1);
    DIR* listing = opendir(directory.c_str());
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing)) {
        struct stat status = {};
        std::string copy = directory + "/" + entry->d_name;
        if (IsCopyOf(entry->d_name, base) && lstat(copy.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            unlink(copy.c_str());
    }
    closedir(listing);
}
