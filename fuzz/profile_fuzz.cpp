// The settings reader and writer on fuzzed files: read a key, write it,
// write it again, delete it, delete its section, and write a section whole,
// which must give what writing it key by key gives. After each step the key
// reads back as written (or as missing), every other key reads as before,
// every line the step had no business with is still there as a reader sees
// it, a refused step leaves the file alone, and repeating a step changes
// nothing more. A cut-off read is the start of the whole value.

#include "fuzz_check.h"
#include "platform/profile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const kMissing = "\x01missing";

// The settings file's folder, made once and removed when the run ends. It
// is in TMPDIR when that is set (fuzz/run.sh gives each run a memory-backed
// one of its own, which also catches what a crash leaves), else in memory
// where there is such a place, since every write syncs.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* temp = std::getenv("TMPDIR");
        std::string base = temp && *temp ? temp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        m_path = base + "/linkweir-fuzz-XXXXXX";
        if (!mkdtemp(m_path.data()))
            std::abort();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const std::string& FilePath()
{
    static const ScratchFolder folder;
    static const std::string path = folder.Path() + "/settings.ini";
    return path;
}

std::string ReadFile()
{
    std::ifstream in(FilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& content) { std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << content; }

std::string Read(const std::string& section, const std::string& key, int size = 1 << 16)
{
    std::string buffer(static_cast<size_t>(size), '\xff');
    int count = GetPrivateProfileString(section.c_str(), key.c_str(), kMissing, buffer.data(), size, FilePath().c_str());
    FUZZ_CHECK(count >= 0 && count < size && buffer[static_cast<size_t>(count)] == '\0');
    return buffer.substr(0, static_cast<size_t>(count));
}

// A small reader of the file's form, independent of the one under test.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// Lines as a reader sees them: ended by CR LF, LF or a lone CR, none of
// which is part of the line.
std::vector<std::string> LinesOf(std::string_view content)
{
    std::vector<std::string> lines;
    while (!content.empty()) {
        size_t end = content.find_first_of("\r\n");
        lines.emplace_back(content.substr(0, end));
        if (end == std::string_view::npos)
            break;
        content.remove_prefix(end + (content.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    return lines;
}

std::optional<std::string_view> HeaderName(std::string_view line)
{
    line = Trim(line);
    if (!line.starts_with('['))
        return std::nullopt;
    return Trim(line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos : line.find(']') - 1));
}

std::optional<std::string_view> KeyName(std::string_view line)
{
    if (HeaderName(line) || line.find('=') == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, line.find('=')));
}

// Every line that `keep` picks from `before` is in `after`, in order.
template <typename Keep>
bool KeptInOrder(const std::vector<std::string>& before, const std::vector<std::string>& after, Keep keep)
{
    size_t at = 0;
    std::optional<std::string_view> section;
    for (const std::string& line : before) {
        if (auto name = HeaderName(line))
            section = name;
        if (!keep(line, section))
            continue;
        while (at < after.size() && after[at] != line)
            ++at;
        if (at == after.size())
            return false;
        ++at;
    }
    return true;
}

struct Probe {
    std::string section;
    std::string key;
    std::string value;
};

// The values of up to four sections by four keys named in the file, the
// names cut at a NUL as the functions would see them.
std::vector<Probe> ProbesOf(const std::string& content)
{
    std::vector<std::string> sections, keys;
    for (const std::string& line : LinesOf(content)) {
        if (auto name = HeaderName(line); name && sections.size() < 4)
            sections.emplace_back(std::string(*name).c_str());
        else if (auto key = KeyName(line); key && keys.size() < 4)
            keys.emplace_back(std::string(*key).c_str());
    }
    std::vector<Probe> probes;
    for (const std::string& section : sections) {
        for (const std::string& key : keys)
            probes.push_back({ section, key, Read(section, key) });
    }
    return probes;
}

void CheckOthersRead(const std::vector<Probe>& probes, const std::string& section, const std::string& key)
{
    for (const Probe& probe : probes) {
        if (SameName(probe.section, section) && (key.empty() || SameName(probe.key, key)))
            continue;
        FUZZ_CHECK(Read(probe.section, probe.key) == probe.value);
    }
}

// A write, checked for the file left alone when it is refused and for no
// further change when it is repeated; the file before it is returned.
std::pair<bool, std::string> Write(const char* section, const char* key, const char* value)
{
    std::string before = ReadFile();
    bool written = WritePrivateProfileString(section, key, value, FilePath().c_str());
    std::string after = ReadFile();
    if (!written) {
        FUZZ_CHECK(after == before);
        return { false, before };
    }
    FUZZ_CHECK(WritePrivateProfileString(section, key, value, FilePath().c_str()));
    FUZZ_CHECK(ReadFile() == after);
    return { true, before };
}

std::string FirstLineEnd(std::string_view content)
{
    size_t end = content.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return {};
    return content.substr(end, 2) == "\r\n" ? "\r\n" : std::string(1, content[end]);
}

// The section written whole is what deleting it and then setting each pair
// in turn gives; only a file that was nothing but the section keeps its own
// line ends, where the keys set one by one would take the plain LF.
void CheckWholeSection(const std::string& content, const std::string& section, const std::string& keysAndValues)
{
    WriteFile(content);
    if (!WritePrivateProfileSection(section.c_str(), keysAndValues.c_str(), FilePath().c_str())) {
        FUZZ_CHECK(ReadFile() == content);
        return;
    }
    std::string whole = ReadFile();

    WriteFile(content);
    FUZZ_CHECK(WritePrivateProfileString(section.c_str(), nullptr, nullptr, FilePath().c_str()));
    std::string rest = ReadFile();
    for (size_t at = 0; keysAndValues[at];) {
        std::string pair = keysAndValues.c_str() + at;
        at += pair.size() + 1;
        size_t equals = pair.find('=');
        FUZZ_CHECK(equals != std::string::npos);
        FUZZ_CHECK(WritePrivateProfileString(section.c_str(), pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), FilePath().c_str()));
    }
    if (FirstLineEnd(rest).empty() && FirstLineEnd(content) != "\n" && !FirstLineEnd(content).empty())
        return;
    FUZZ_CHECK(ReadFile() == whole);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    // As the functions see them: a C string ends at its first NUL.
    std::string section = provider.ConsumeRandomLengthString(40).c_str();
    std::string key = provider.ConsumeRandomLengthString(40).c_str();
    std::string value = provider.ConsumeRandomLengthString(80).c_str();
    // Pairs for a whole section, each "key=value" ended by a NUL, the run by
    // one more; cut short where the bytes run out.
    std::string keysAndValues = provider.ConsumeRandomLengthString(120) + std::string(2, '\0');
    int cut = provider.ConsumeIntegralInRange(1, 64);
    std::string content = provider.ConsumeRemainingBytesAsString();
    CheckWholeSection(content, section, keysAndValues);
    WriteFile(content);

    std::string whole = Read(section, key);
    FUZZ_CHECK(whole.starts_with(Read(section, key, cut)));

    auto touches = [&](std::string_view line, std::optional<std::string_view>) {
        auto name = KeyName(line);
        return !(name && SameName(*name, key));
    };

    // Set: the key reads as written, other lines and keys stay.
    std::vector<Probe> probes = ProbesOf(ReadFile());
    if (auto [written, before] = Write(section.c_str(), key.c_str(), value.c_str()); written) {
        FUZZ_CHECK(Read(section, key) == value);
        CheckOthersRead(probes, section, key);
        FUZZ_CHECK(KeptInOrder(LinesOf(before), LinesOf(ReadFile()), touches));
    }

    // Delete the key: it reads as missing, nothing else goes or comes.
    probes = ProbesOf(ReadFile());
    if (auto [written, before] = Write(section.c_str(), key.c_str(), nullptr); written) {
        FUZZ_CHECK(Read(section, key) == kMissing);
        CheckOthersRead(probes, section, key);
        std::vector<std::string> lines = LinesOf(ReadFile());
        FUZZ_CHECK(KeptInOrder(LinesOf(before), lines, touches));
        FUZZ_CHECK(KeptInOrder(lines, LinesOf(before), [](auto&&...) { return true; }));
    }

    // Delete the section: its keys read as missing, every line outside it stays.
    probes = ProbesOf(ReadFile());
    if (auto [written, before] = Write(section.c_str(), nullptr, nullptr); written) {
        for (const Probe& probe : probes) {
            if (SameName(probe.section, section))
                FUZZ_CHECK(Read(probe.section, probe.key) == kMissing);
        }
        CheckOthersRead(probes, section, {});
        std::vector<std::string> lines = LinesOf(ReadFile());
        FUZZ_CHECK(KeptInOrder(LinesOf(before), lines, [&](std::string_view, std::optional<std::string_view> in) {
            return !in || !SameName(*in, section);
        }));
        FUZZ_CHECK(KeptInOrder(lines, LinesOf(before), [](auto&&...) { return true; }));
    }
    return 0;
}
