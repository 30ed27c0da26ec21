// The saved bookmark file as real readers of HTML see it: Python's
// html.parser, and a headless Chromium's own parse of the page. Every
// address caught must come back from the HREF exactly as it was, and as the
// link's text, whatever "&", quotes or 8-bit bytes it holds.

#include "entries/entry_text.h"
#include "output/output_support.h"
#include "support/exec.h"
#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace output_test;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Browsers export their bookmarks with such a head; the saves append to it.
const std::string kHead = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
                          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
                          "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n";

struct Link {
    std::string href;
    std::string text;
    friend bool operator==(const Link&, const Link&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Link& link)
    {
        return out << testing::PrintToString(link.href) << " / " << testing::PrintToString(link.text);
    }
};

// Prints every link of the HTML file named as its argument, one a line, as
// the hex of the HREF's bytes and of the text's, the bytes as the file
// holds them (8-bit bytes that are no UTF-8 kept as they are).
const char* const kLinkLister = R"(
import html.parser, sys
class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.open = [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'a':
            self.open = [dict(attrs).get('href', ''), '']
    def handle_data(self, data):
        if self.open is not None:
            self.open[1] += data
    def handle_endtag(self, tag):
        if tag == 'a' and self.open is not None:
            self.links.append(self.open)
            self.open = None
parser = Links()
parser.feed(open(sys.argv[1], 'rb').read().decode('utf-8', 'surrogateescape'))
parser.close()
for href, text in parser.links:
    print(href.encode('utf-8', 'surrogateescape').hex(), text.encode('utf-8', 'surrogateescape').hex())
)";

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Runs `argv` in a process group of its own, its standard output into
// `output` and its standard error into `errors` (when given); false when it
// failed or had to be stopped after `timeout`.
bool Run(const std::vector<std::string>& argv, const std::string& output, std::chrono::seconds timeout,
    const std::string& errors = "/dev/null")
{
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        ExecOrExit(argv);
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // The group holds whatever the program started of its own.
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::vector<Link>> LinksIn(const std::string& htmlFile, const TempDir& scratch)
{
    const std::string lister = scratch / "links.py";
    const std::string listed = scratch / "links.txt";
    std::ofstream(lister) << kLinkLister;
    if (!Run({ "python3", lister, htmlFile }, listed, std::chrono::seconds(30)))
        return std::nullopt;
    std::vector<Link> links;
    std::istringstream lines(ReadBytes(listed).value_or(""));
    for (std::string href, text; lines >> href >> text;)
        links.push_back({ FromHex(href), FromHex(text) });
    return links;
}

// The page as Chromium has parsed it, written out again from its document;
// none when Chromium failed, with what it said on standard error in `said`.
std::optional<std::string> ChromiumsDocument(const std::string& htmlFile, const TempDir& scratch, std::string& said)
{
    std::vector<std::string> argv = { "chromium", "--headless", "--disable-gpu", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + (scratch / "chromium-profile"), "--dump-dom", "file://" + htmlFile };
    // Its sandbox refuses to run as root, and is wanted everywhere else.
    if (geteuid() == 0)
        argv.insert(argv.begin() + 1, "--no-sandbox");
    const std::string dumped = scratch / "dom.html";
    const std::string errors = scratch / "chromium-errors.txt";
    bool read = Run(argv, dumped, std::chrono::seconds(120), errors);
    said = ReadBytes(errors).value_or("");
    // Where the system refuses what the sandbox is built on (user namespaces
    // in a container or chroot), it goes without: the page is the test's own
    // file and nothing is fetched from outside.
    if (!read && geteuid() != 0 && said.find("sandbox") != std::string::npos) {
        argv.insert(argv.begin() + 1, "--no-sandbox");
        read = Run(argv, dumped, std::chrono::seconds(120), errors);
        said += "\nagain without its sandbox:\n" + ReadBytes(errors).value_or("");
    }
    if (!read)
        return std::nullopt;
    return dumped;
}

struct Address {
    std::string text;
    bool utf8 = true; // Chromium reads the page as UTF-8, as its head says
};

// Caught as they are: with "&", with what already looks like entities, with
// quotes (the line `see "https://x.example/"` gives the first of them), with
// 8-bit bytes.
const std::vector<Address> kAddresses = {
    { "\"https://x.example/" },
    { "https://shop.example/list?lang=en&region=us&copy=2" },
    { "https://x.example/?q=&amp;&lt=1&quot;" },
    { "https://x.example/a\"b\"c" },
    { "https://x.example/caf\xc3\xa9?\xe2\x82\xac=1&n=\xe6\x97\xa5" },
    { "https://x.example/latin-1/caf\xe9", false },
    { "mailto:ann&bob@x.example" },
};

class BookmarkHtml : public OnScreenMainWindow {
protected:
    CurrentDirectory cwd;
    SettingsHome settings;
    TempDir dir;
    MessageBoxRecorder boxes;
};

TEST_F(BookmarkHtml, RealReadersGetEveryAddressBackExactly)
{
    const std::string file = dir / "bookmarks.html";
    WriteBytes(file, kHead);
    for (const Address& address : kAddresses)
        ASSERT_GE(Dlg().m_listUrls.AddString(address.text.c_str()), 0);
    // One described: the description goes in as typed, its blank with it.
    const std::string described = "https://d.example/?a=1&b=\"2\"";
    const std::string description = "Q&A \"quoted\" \xc3\xa9";
    CString bookmarkLine = described.c_str();
    ASSERT_GT(AttachDescription(bookmarkLine, description.c_str()), 0);
    ASSERT_GE(Dlg().m_listUrls.AddString(bookmarkLine), 0);
    // In the list's order, as the block is written.
    std::vector<Link> expected;
    std::vector<bool> utf8;
    for (const std::string& entry : ListEntries(Dlg())) {
        bool isDescribed = entry == bookmarkLine.str();
        expected.push_back(isDescribed ? Link { described, description + " " } : Link { entry, entry });
        auto address = std::find_if(kAddresses.begin(), kAddresses.end(), [&](const Address& a) { return a.text == entry; });
        utf8.push_back(isDescribed || address->utf8);
    }
    // Chromium decodes the page, and a byte that is no UTF-8 becomes U+FFFD.
    auto utf8Only = [&utf8](const std::vector<Link>& links) {
        std::vector<Link> kept;
        for (size_t i = 0; i < links.size() && i < utf8.size(); ++i)
            if (utf8[i])
                kept.push_back(links[i]);
        return kept;
    };
    Dlg().m_comboFile.SetWindowText(file.c_str());
    QTest::mouseClick(WidgetOf<QPushButton>(Dlg().GetDlgItemHandle(IDOK)), Qt::LeftButton);
    ASSERT_THAT(boxes.Texts(), IsEmpty());
    ASSERT_THAT(ListEntries(Dlg()), IsEmpty());

    std::optional<std::vector<Link>> parsed = LinksIn(file, dir);
    ASSERT_TRUE(parsed) << "python3 could not read the file";
    EXPECT_THAT(*parsed, ElementsAreArray(expected));

    std::string chromiumSaid;
    std::optional<std::string> document = ChromiumsDocument(file, dir, chromiumSaid);
    ASSERT_TRUE(document) << "chromium did not read the file; it said:\n" << chromiumSaid;
    std::optional<std::vector<Link>> rendered = LinksIn(*document, dir);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(rendered->size(), expected.size());
    EXPECT_THAT(utf8Only(*rendered), ElementsAreArray(utf8Only(expected)));
}

} // namespace
