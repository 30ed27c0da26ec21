#include "platform/clipboard_copy_queue.h"

#include "platform/clipboard_source.h"

#include <algorithm>
#include <utility>

namespace clipboard {

namespace {

// How long a copy whose one transfer went to another program waits for a
// manager to offer it when nothing at all changes meanwhile, on this
// program's clock: long enough for a manager on a busy machine, whose offer
// is then judged on the system's clock.
constexpr std::chrono::milliseconds kStandInWait { 5000 };
// The overtaken ownerships whose owners may still answer.
constexpr size_t kOvertakenKept = 16;

}

void CopyQueue::Start()
{
    if (m_backend)
        return;
    m_loop = &ToolkitEventLoop();
    m_backend = MakeWatchedBackend(*m_loop);
    m_managers.Assume(m_backend->Knows());
    m_latest = m_backend->Start(*this);
}

void CopyQueue::TellNewViewer()
{
    Contents contents = FetchNow();
    std::erase_if(m_queue, [&](const Pending& pending) { return pending.change.ownership == contents.ownership; });
    PassOn(std::move(contents));
    ScheduleDelivery(); // what changed while it looked (a box open, say)
}

Contents CopyQueue::ReadNow()
{
    Ownership known = m_latest;
    Contents read = FetchNow();
    Remember(read);
    if (read.ownership != known) {
        // Its change is not reported any more: the viewers hear of it once
        // the clipboard is closed.
        m_managers.Read();
        m_queue.push_back({ { read.ownership, {} }, read, true });
        ScheduleDelivery();
    }
    return read;
}

void CopyQueue::Changed(const Change& change)
{
    // An owner may take the clipboard again by the time stamp it already
    // holds it by, and a change may come after FetchNow found its ownership.
    if (change.ownership == m_latest)
        return;
    m_latest = change.ownership;
    Pending pending { change, std::nullopt };
    // The clipboard going empty overtakes nothing: what is being read still
    // comes, from an owner that served it and left.
    if (change.ownership != kNoOwner) {
        MeetStandIns(change);
        for (const Pending& waiting : m_queue) {
            if (!waiting.standIn)
                continue;
            pending.standsFor = true;
            if (waiting.refused && !pending.refusedContents)
                pending.refusedContents = waiting.contents;
        }
        pending.overtook = DropOvertaken(&change);
    }
    if (change.ownership == kNoOwner)
        pending.contents = Contents {};
    else if (m_viewers.Any())
        m_backend->Fetch(change.ownership);
    else
        pending.contents = NothingOf(change.ownership); // nobody looks: nothing to fetch
    m_queue.push_back(std::move(pending));
    ScheduleDelivery();
}

void CopyQueue::Fetched(Contents contents)
{
    auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const Pending& pending) { return !pending.contents; });
    if (waiting == m_queue.end() || waiting->change.ownership != contents.ownership)
        return LateAnswer(std::move(contents));
    bool unread = contents.offersText && !contents.text && !contents.secret;
    bool unserved = unread && contents.ownerLeft;
    // An owner still on the clipboard that refuses the text may be serving
    // its one transfer to a manager (a long text sent in pieces), which
    // takes the copy over as soon as it has it. Told apart only where the
    // owners are known, since there another program's offer is no copy of
    // the same owner's; the offer that stands for it refusing too is said.
    bool refused = unread && !contents.ownerLeft && waiting->change.owner != 0 && !waiting->standsFor
        && m_backend->Knows().managers;
    waiting->secretUnread = contents.secret && !contents.text;
    waiting->contents = m_secrets.ShownToViewers(std::move(contents));
    waiting->refused = refused;
    if (unserved || refused) {
        // Its one transfer went to someone else, most likely a manager that
        // offers the text itself in a moment: that offer stands for this
        // copy. Said to be lost when something else comes instead, or
        // nothing at all.
        waiting->standIn = true;
        Ownership ownership = waiting->change.ownership;
        m_loop->Later(kStandInWait, [this, ownership, alive = std::weak_ptr<int>(m_alive)] {
            if (alive.expired())
                return;
            for (Pending& pending : m_queue) {
                if (pending.change.ownership == ownership)
                    pending.standIn = false;
            }
            ScheduleDelivery();
        });
    }
    ScheduleDelivery();
}

Contents CopyQueue::FetchNow()
{
    DropOvertaken(nullptr);
    Contents contents = m_secrets.ShownToViewers(m_backend->FetchNow());
    m_latest = contents.ownership;
    return contents;
}

void CopyQueue::ScheduleDelivery()
{
    if (m_deliveryScheduled)
        return;
    m_deliveryScheduled = true;
    m_loop->Later(std::chrono::milliseconds(0), [this] {
        m_deliveryScheduled = false;
        Deliver();
    });
}

// Passes on every change whose contents have come, oldest first. A message
// box shown by a viewer holds the rest back: what changes meanwhile waits
// its turn here, and this loop takes it up when the viewer returns.
void CopyQueue::Deliver()
{
    if (m_viewers.Notifying())
        return;
    while (!m_queue.empty() && m_queue.front().contents && !m_queue.front().standIn) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        if (m_secrets.TakesOverSecret(next.change, *next.contents, next.secretUnread, next.takesOverSecret))
            *next.contents = m_secrets.Hidden(std::move(*next.contents));
        if (next.refusedContents && m_managers.OffersKeptText(next.change, *next.contents)) {
            // A manager that could not have the refused copy either, offering
            // a text it kept from before (xclipboard does): that copy is
            // lost, and said so; the offer is no copy.
            m_managers.Judge(next.change, *next.contents, false);
            PassOn(std::move(*next.refusedContents));
            Remember(*next.contents);
            continue;
        }
        if (next.untimed) {
            m_managers.ForgetTimes();
        } else if (next.late) {
            m_managers.LateCopy(next.change);
        } else {
            switch (m_managers.Judge(next.change, *next.contents, next.overtook)) {
            case ManagerRecognition::Verdict::NewCopy:
                break;
            case ManagerRecognition::Verdict::OfferedAgain:
                continue;
            case ManagerRecognition::Verdict::TakenOverOrPutBack:
                Remember(*next.contents);
                continue;
            }
        }
        if (next.overtook && next.contents->text) {
            for (auto& [ownership, overtaken] : m_overtaken) {
                if (overtaken.by == next.change.ownership)
                    overtaken.byDelivered = TextPrint::Of(*next.contents);
            }
        }
        PassOn(std::move(*next.contents));
    }
}

void CopyQueue::Remember(const Contents& shown)
{
    m_managers.Remember(shown);
    m_viewers.Looked(shown);
}

void CopyQueue::PassOn(Contents shown)
{
    Remember(shown);
    m_viewers.Notify(std::move(shown)); // the text goes with the notification
}

// A change whose contents have not come yet when a newer one is reported:
// its owner has lost the clipboard, and a transfer asked for now would bring
// the newer owner's text, which that one's change passes on. The clipboard
// emptying may have come between. The newer owner may be a manager that
// took the copy over at once: what it offers is then that copy, whatever was
// looked at before. So is what follows an owner that left before it could
// be read.
bool CopyQueue::DropOvertaken(const Change* by)
{
    return std::erase_if(m_queue, [&](const Pending& pending) {
        if (pending.contents && !pending.standIn)
            return false;
        if (by && !pending.standIn) {
            m_overtaken[pending.change.ownership] = { pending.change, by->ownership, std::nullopt };
            while (m_overtaken.size() > kOvertakenKept)
                m_overtaken.erase(m_overtaken.begin());
        }
        return true;
    }) > 0;
}

// A copy whose one transfer went to another program is stood for by the
// next program to take the clipboard, when that one may be a manager
// offering it. Any other change comes after that copy, which is then said to
// be lost.
void CopyQueue::MeetStandIns(const Change& change)
{
    for (Pending& pending : m_queue) {
        if (pending.standIn && !m_managers.MayStandFor(change, pending.change))
            pending.standIn = false;
    }
}

// The text of an ownership that was overtaken, which its owner had been
// asked for before it lost the clipboard and sent in full: that copy counts,
// unless the ownership that overtook it was passed on with the same text in
// its stead.
void CopyQueue::LateAnswer(Contents contents)
{
    auto found = m_overtaken.find(contents.ownership);
    if (found == m_overtaken.end() || (!contents.text && !contents.secret))
        return;
    Overtaken overtaken = std::move(found->second);
    m_overtaken.erase(found);
    if (contents.secret && !contents.text) {
        // Whatever overtook it at once offers that secret.
        for (Pending& pending : m_queue) {
            if (pending.change.ownership == overtaken.by && pending.change.at - overtaken.change.at < kAtOnce)
                pending.takesOverSecret = true;
        }
        return;
    }
    contents = m_secrets.ShownToViewers(std::move(contents));
    if (!contents.text)
        return;
    if (overtaken.byDelivered) {
        if (*overtaken.byDelivered == TextPrint::Of(contents))
            return;
    } else {
        // Not passed on yet: the one that overtook it is judged as what
        // follows this copy (a manager taking it over, say).
        for (Pending& pending : m_queue) {
            if (pending.change.ownership == overtaken.by)
                pending.overtook = false;
        }
    }
    Pending late { overtaken.change, std::move(contents) };
    late.late = true;
    m_queue.push_front(std::move(late));
    ScheduleDelivery();
}

}
