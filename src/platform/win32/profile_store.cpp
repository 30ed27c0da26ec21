// Where settings files live on Windows (%APPDATA%\Linkweir, since programs'
// own folders are not the user's to write), and how one is read whole and
// replaced in one step. What goes into the file is platform/profile.cpp's.

#include "platform/profile_store.h"

#include "platform/file.h"
#include "platform/profile.h"
#include "platform/win32/native_file.h"
#include "platform/win32/native_profile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

// Turns a settings file's name into a path, reads the file whole, and replaces it by way of a
// temporary copy. A bare name lands in the program's folder under the roaming application data; a
// name with a folder is used as given. Replacing makes the settings folder for bare names, finds
// the real target, and tries random copy names until one is free. Clearing out stale copies looks
// beside the same target for names of the same pattern, so the making and the recognising of copy
// names must change together.
constexpr char kProgramFolder[] = "Linkweir";

bool HasFolder(std::string_view name) { return name.find_first_of("\\/") != std::string_view::npos; }

std::optional<std::string> SettingsFolder()
{
    std::optional<std::string> appData = win32::RoamingAppDataFolder();
    if (!appData)
        return std::nullopt;
    return *appData + "\\" + kProgramFolder;
}

size_t NameStart(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    // Without a separator the whole string is the name, hence 0. In "C:\a\b.ini" the last
    // separator is at 4, so the name starts at 5.
    return separator == std::string::npos ? 0 : separator + 1;
}

// Temporary copies are named so that a start can tell them from the user's
// own files (a linkweir.ini.backup, say), as on the other systems.
constexpr std::string_view kCopyMark = ".tmp-";
constexpr size_t kCopyLetters = 6;

bool IsCopyOf(std::string_view name, std::string_view base)
{
    // Names differ in case only on Windows' file systems, not in meaning.
    auto sameNoCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    };
    // The length test comes first, so no substr below can start past the end. For "linkweir.ini" a
    // copy has 12 + 5 + 6 = 23 characters. Only the base ignores case; the mark must match
    // exactly.
    if (name.size() != base.size() + kCopyMark.size() + kCopyLetters || !sameNoCase(name.substr(0, base.size()), base)
        || name.substr(base.size(), kCopyMark.size()) != kCopyMark)
        return false;
    std::string_view made = name.substr(base.size() + kCopyMark.size());
    return std::all_of(made.begin(), made.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string CopyNameFor(const std::string& target)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per process and then carried on, so repeated attempts draw fresh names.
    static std::mt19937 random { std::random_device {}() };
    // Both bounds are inclusive and sizeof counts the closing zero: 62 characters make 63 bytes,
    // so the indices run from 0 to 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string name = target + std::string(kCopyMark);
    for (size_t i = 0; i < kCopyLetters; ++i)
        name += kLetters[pick(random)];
    return name;
}

} // namespace

std::string PrivateProfilePath(LPCSTR fileName)
{
    // An empty path means "no such file can be named"; the callers test for it before touching the
    // disk.
    if (!fileName || !*fileName)
        return {};
    if (HasFolder(fileName))
        return fileName;
    std::optional<std::string> folder = SettingsFolder();
    if (!folder)
        return {};
    return *folder + "\\" + fileName;
}

ProfileRead ReadProfileFile(LPCSTR fileName, std::string& content)
{
    // Cleared before anything can fail, so a caller never finds older content after a failed path
    // lookup.
    content.clear();
    std::string path = PrivateProfilePath(fileName);
    if (path.empty())
        return ProfileRead::Failed;
    switch (win32::ReadWholeNativeFile(path, content)) {
    case win32::WholeRead::Read: return ProfileRead::Read;
    case win32::WholeRead::Missing: return ProfileRead::Missing;
    case win32::WholeRead::Failed: break;
    }
    return ProfileRead::Failed;
}

bool ReplaceProfileFile(LPCSTR fileName, std::string_view content)
{
    std::string path = PrivateProfilePath(fileName);
    if (path.empty())
        return false;
    // Only the program's own folder is made here; for a name that brings its folder none is
    // created.
    if (!HasFolder(fileName)) {
        std::optional<std::string> folder = SettingsFolder();
        if (!folder || !win32::MakeFolder(*folder))
            return false;
    }
    std::optional<std::string> target = win32::ReplaceableNativeTarget(path);
    if (!target)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (win32::ReplaceNativeFile(*target, CopyNameFor(*target), content))
            return true;
        // EEXIST means the copy's name is taken, which another name can cure; any other error
        // would only repeat. Nothing may come between the failed call and this test that could
        // change errno.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool win32::MakeSettingsFolderFor(const std::string& path)
{
    std::optional<std::string> folder = SettingsFolder();
    size_t start = NameStart(path);
    // The path must be the settings folder, one separator and a bare name. A file in a subfolder
    // starts its name further right and is turned down, as is any other folder, and nothing is
    // made.
    if (!folder || start != folder->size() + 1 || path.compare(0, folder->size(), *folder) != 0)
        return false;
    return MakeFolder(*folder);
}

void RemoveStalePrivateProfileCopies(LPCSTR fileName)
{
    std::string path = PrivateProfilePath(fileName);
    std::optional<std::string> target = path.empty() ? std::nullopt : win32::ReplaceableNativeTarget(path);
    if (!target)
        return;
    size_t start = NameStart(*target);
    std::string folder = start == 0 ? "." : target->substr(0, start - 1);
    std::string base = target->substr(start);
    OFSTRUCT info;
    for (const std::string& name : win32::FilesIn(folder)) {
        // The name test is what keeps the user's own files from deletion. The result is not looked
        // at, so a copy that cannot be deleted stays without stopping the rest.
        if (IsCopyOf(name, base))
            OpenFile((folder + "\\" + name).c_str(), &info, OF_DELETE);
    }
}
