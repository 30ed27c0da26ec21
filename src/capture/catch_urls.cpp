#include "capture/address_line.h"
#include "entries/list_record.h"
#include "platform/text_digest.h"
#include "window/main_dlg.h"

#include <cstring>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this a thread costs more than the work it would take off.
constexpr size_t kRecordBesideFrom = 4096; // entries

// Work done on a thread of its own, or here when no thread is to be had;
// finished, at the latest, when the catch ends however it ends.
class BesideTheCatch {
public:
    BesideTheCatch() = default;
    BesideTheCatch(const BesideTheCatch&) = delete;
    BesideTheCatch& operator=(const BesideTheCatch&) = delete;
    ~BesideTheCatch() { Finish(); }

    void Start(std::function<void()> work)
    {
        try {
            m_thread = std::thread(work);
        } catch (const std::system_error&) {
            work();
        }
    }
    void Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

}

void CMainDlg::CatchUrls(LPCSTR text) { CatchUrls(text, TextDigest::Of(text)); }

void CMainDlg::CatchUrls(LPCSTR text, std::uint64_t digest)
{
    // The text belongs to the clipboard: it is only read, never cut up.
    std::string_view copied(text, std::strlen(text));
    // Caught before a crash and put back with the list since.
    if (m_pListRecord->CaughtBeforeTheStart(digest))
        return;
    UpdateData(TRUE);
    m_bSaved = FALSE;

    // The copy's entries go into the list as one run, which sorts them
    // among themselves rather than searching the list for each. Most are
    // pieces of the copied text; those made anew ("mailto:" in front) are
    // kept here until the record has them.
    std::vector<std::string_view> entries;
    std::deque<std::string> made;
    ForEachEntry(copied, [&](std::string_view entry) {
        if (entry.data() < copied.data() || entry.data() >= copied.data() + copied.size())
            entry = made.emplace_back(entry);
        entries.push_back(entry);
        return true;
    });

    // The entries of one copy go into the list's record together, and are
    // there before the program waits for anything: the box of a full list
    // too lets other messages in. A long run of them is written into the
    // change on a thread of its own while the list takes them in.
    CListChange change;
    std::vector<CListBox::Added> kept;
    auto record = [&change](std::span<const CListBox::Added> run) {
        for (const CListBox::Added& entry : run)
            change.Insert(entry.index, entry.text);
    };
    // After what its thread uses, so that it ends first.
    BesideTheCatch recording;
    int added = m_listUrls.AddStrings(entries, [&](std::span<const CListBox::Added> run) {
        recording.Finish();
        if (run.size() >= kRecordBesideFrom) {
            kept.assign(run.begin(), run.end());
            recording.Start([&record, &kept] { record(kept); });
        } else {
            record(run);
        }
        if (m_bBeep) {
            for (size_t beep = 0; beep < run.size(); ++beep)
                MessageBeep(static_cast<UINT>(-1));
        }
    });
    recording.Finish();
    if (!change.IsEmpty()) {
        change.Caught(digest);
        m_pListRecord->Write(change);
    }
    if (static_cast<size_t>(added) < entries.size())
        AppMessage("Too many URLS!");
}
