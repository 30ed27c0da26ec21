#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The file is kept as its list of lines, each with its own line end, so that a
// rewrite reproduces every line it does not change byte for byte. The files
// are tiny and read whole at each call; nothing is cached between calls.

namespace {

struct Line {
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n", or empty on a final line without one
};

using Lines = std::vector<Line>;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
           });
}

Lines SplitLines(std::string_view content)
{
    Lines lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t newline = content.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({std::string(content.substr(start)), {}});
            break;
        }
        size_t textEnd = (newline > start && content[newline - 1] == '\r') ? newline - 1 : newline;
        lines.push_back({std::string(content.substr(start, textEnd - start)),
            std::string(content.substr(textEnd, newline + 1 - textEnd))});
        start = newline + 1;
    }
    return lines;
}

std::string JoinLines(const Lines& lines)
{
    std::string content;
    for (const Line& line : lines)
        content += line.text + line.end;
    return content;
}

// New lines follow the file's own style, judged by its first line end.
std::string LineEndOf(std::string_view content)
{
    size_t newline = content.find('\n');
    return (newline != std::string_view::npos && newline > 0 && content[newline - 1] == '\r') ? "\r\n" : "\n";
}

std::optional<std::string_view> SectionNameOf(const Line& line)
{
    std::string_view text = TrimBlanks(line.text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    return TrimBlanks(text.substr(0, text.find(']')));
}

bool IsComment(const Line& line)
{
    std::string_view text = TrimBlanks(line.text);
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// Spaces and tabs around a key name do not belong to it; the value is every
// byte after the first '='.
std::optional<std::string_view> KeyNameOf(const Line& line)
{
    if (SectionNameOf(line) || IsComment(line))
        return std::nullopt;
    size_t equals = line.text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    std::string_view key = TrimBlanks(std::string_view(line.text).substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return key;
}

std::string_view ValueOf(const Line& line)
{
    return std::string_view(line.text).substr(line.text.find('=') + 1);
}

bool IsContent(const Line& line)
{
    return !TrimBlanks(line.text).empty() && !IsComment(line);
}

// Walks the file and reports, for each line, whether it lies inside a section
// of the given name (a name may head more than one section; all count).
template <typename Visit>
void ForEachLineIn(const Lines& lines, std::string_view section, Visit visit)
{
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionNameOf(lines[i]))
            inside = EqualsNoCase(*name, section);
        else
            visit(i, inside);
    }
}

std::optional<std::string> FindValue(const Lines& lines, std::string_view section, std::string_view key)
{
    std::optional<std::string> value;
    ForEachLineIn(lines, section, [&](size_t i, bool inside) {
        if (inside && !value) {
            auto name = KeyNameOf(lines[i]);
            if (name && EqualsNoCase(*name, key))
                value = std::string(ValueOf(lines[i]));
        }
    });
    return value;
}

void TerminateLastLine(Lines& lines, const std::string& lineEnd)
{
    if (!lines.empty() && lines.back().end.empty())
        lines.back().end = lineEnd;
}

void SetValue(Lines& lines, std::string_view section, std::string_view key, std::string_view value,
    const std::string& lineEnd)
{
    // The first matching key anywhere in the section is the one readers see,
    // so that is the one to change.
    bool replaced = false;
    ForEachLineIn(lines, section, [&](size_t i, bool inside) {
        auto name = inside && !replaced ? KeyNameOf(lines[i]) : std::nullopt;
        if (name && EqualsNoCase(*name, key)) {
            Line& line = lines[i];
            // Keep the line's own spelling of the key and its spacing.
            line.text = line.text.substr(0, line.text.find('=') + 1) + std::string(value);
            replaced = true;
        }
    });
    if (replaced)
        return;

    Line newLine{std::string(key) + "=" + std::string(value), lineEnd};
    std::optional<size_t> header;
    for (size_t i = 0; i < lines.size() && !header; ++i) {
        auto name = SectionNameOf(lines[i]);
        if (name && EqualsNoCase(*name, section))
            header = i;
    }
    if (header) {
        // After the last key of the first copy of the section, so that blank
        // lines and comments before the next section stay where they are.
        size_t insertAfter = *header;
        for (size_t i = *header + 1; i < lines.size() && !SectionNameOf(lines[i]); ++i) {
            if (IsContent(lines[i]))
                insertAfter = i;
        }
        if (lines[insertAfter].end.empty())
            lines[insertAfter].end = lineEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, newLine);
        return;
    }

    TerminateLastLine(lines, lineEnd);
    if (!lines.empty() && !TrimBlanks(lines.back().text).empty())
        lines.push_back({{}, lineEnd});
    lines.push_back({"[" + std::string(section) + "]", lineEnd});
    lines.push_back(newLine);
}

void RemoveKey(Lines& lines, std::string_view section, std::string_view key)
{
    std::vector<bool> doomed(lines.size(), false);
    ForEachLineIn(lines, section, [&](size_t i, bool inside) {
        auto name = inside ? KeyNameOf(lines[i]) : std::nullopt;
        doomed[i] = name && EqualsNoCase(*name, key);
    });
    Lines kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!doomed[i])
            kept.push_back(std::move(lines[i]));
    }
    lines = std::move(kept);
}

// The header and every line up to the next header go.
void RemoveSection(Lines& lines, std::string_view section)
{
    Lines kept;
    bool inside = false;
    for (Line& line : lines) {
        if (auto name = SectionNameOf(line))
            inside = EqualsNoCase(*name, section);
        if (!inside)
            kept.push_back(std::move(line));
    }
    lines = std::move(kept);
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            close(fd);
            return ReadResult::Failed;
        }
        if (got == 0)
            break;
        content.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return ReadResult::Read;
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t written = write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

// Reset at every write rather than once, so that no other code restoring the
// default can turn a file-size limit back into a fatal signal.
void IgnoreFileSizeSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

// Readers see either the old file or the new one, never a part of either.
bool ReplaceFile(const std::string& path, std::string_view content)
{
    // Write through a symbolic link rather than replace the link itself.
    std::string target = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat existing = {};
    bool exists = stat(target.c_str(), &existing) == 0;

    IgnoreFileSizeSignal();
    std::string tempPath = target + ".XXXXXX";
    int fd = mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = (!exists || fchmod(fd, existing.st_mode & 07777) == 0)
        && WriteAll(fd, content) && fsync(fd) == 0;
    bool closed = close(fd) == 0;
    if (!written || !closed || rename(tempPath.c_str(), target.c_str()) != 0) {
        unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself survive a crash; the new file is in place either way.
    int dir = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names that could not be read back as written are refused.
bool IsWritableSection(std::string_view section)
{
    return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IsWritableKey(std::string_view key)
{
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos
        && key.front() != '[' && key.front() != ';' && key.front() != '#';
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

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
    LPSTR buffer, int size, LPCSTR fileName)
{
    if (!buffer || size <= 0)
        return 0;

    std::optional<std::string> value;
    std::string path = PrivateProfilePath(fileName);
    std::string content;
    if (section && key && !path.empty() && ReadWholeFile(path, content) == ReadResult::Read)
        value = FindValue(SplitLines(content), TrimBlanks(section), TrimBlanks(key));
    std::string_view result = value ? std::string_view(*value) : std::string_view(defaultValue ? defaultValue : "");

    size_t count = std::min(result.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, result.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section)
        return FALSE;
    std::string_view sectionName = TrimBlanks(section);
    std::string_view keyName = key ? TrimBlanks(key) : std::string_view();
    if (!IsWritableSection(sectionName) || (key && !IsWritableKey(keyName)) || (value && HasLineBreak(value)))
        return FALSE;

    std::string path = PrivateProfilePath(fileName);
    if (path.empty())
        return FALSE;
    std::string content;
    // A file that exists but cannot be read must not be replaced by a new one.
    if (ReadWholeFile(path, content) == ReadResult::Failed)
        return FALSE;

    Lines lines = SplitLines(content);
    if (!key)
        RemoveSection(lines, sectionName);
    else if (!value)
        RemoveKey(lines, sectionName, keyName);
    else
        SetValue(lines, sectionName, keyName, value, LineEndOf(content));

    std::string updated = JoinLines(lines);
    // Nothing to do also means that deleting from a missing file creates nothing.
    if (updated == content)
        return TRUE;
    if (!std::strchr(fileName, '/'))
        MakeDirectories(DirectoryOf(path));
    return ReplaceFile(path, updated) ? TRUE : FALSE;
}
