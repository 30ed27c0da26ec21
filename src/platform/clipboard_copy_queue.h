#pragma once

// The changes a backend reports on their way to the viewer chain: each waits
// for its contents and its turn, and is passed on once, oldest first, unless
// the rules say it is no new copy (a manager's offer, an ownership seen
// already) or it stands for another (a copy whose one transfer went to a
// manager, which offers it next, or which its owner refused while it served
// that transfer). A notification under way holds the rest
// back. Private to the platform layer.

#include "platform/clipboard_backend.h"
#include "platform/clipboard_managers.h"
#include "platform/clipboard_secrets.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace clipboard {

class CopyQueue final : public Backend::Listener {
public:
    // What the queue asks of the viewer chain.
    class Viewers {
    public:
        virtual ~Viewers() = default;
        // A window is in the chain to be told of changes.
        virtual bool Any() const = 0;
        // A notification is under way: what comes meanwhile waits for it.
        virtual bool Notifying() const = 0;
        // `shown`'s ownership was looked at last: its formats are what the
        // clipboard offers outside a notification.
        virtual void Looked(const Contents& shown) = 0;
        // Sends the chain one WM_DRAWCLIPBOARD, which shows `shown`.
        virtual void Notify(Contents shown) = 0;
    };

    explicit CopyQueue(Viewers& viewers)
        : m_viewers(viewers)
    {
    }

    // Starts watching the clipboard, once.
    void Start();
    bool Started() const { return m_backend != nullptr; }

    // A viewer joined the chain: it is told of what the clipboard holds now
    // before this returns, which makes a change of it on its way no news.
    void TellNewViewer();
    // The clipboard read now, outside a notification. A change not reported
    // yet is then no longer reported: the viewers hear of it once the
    // notification in which this comes is over.
    Contents ReadNow();

    // Backend::Listener
    void Changed(const Change& change) override;
    void Fetched(Contents contents) override;

private:
    struct Pending {
        Change change;
        std::optional<Contents> contents; // as ShownToViewers made them
        bool untimed = false;  // found by a read, not reported: when it came is not known
        bool overtook = false; // came while another ownership was being read
        bool standIn = false;  // its owner left unread or refused it: waits for a newer change to stand for it
        bool standsFor = false; // came after a stand-in, for whose copy it stands
        bool refused = false;   // a stand-in whose owner refused its text while it stayed
        // The refused copy it stands for, said lost should it be a manager's
        // offer of a text it kept from before.
        std::optional<Contents> refusedContents = std::nullopt;
        bool late = false;     // an overtaken ownership's text, answered after the change that overtook it
        bool secretUnread = false;    // a secret whose text could not be had
        bool takesOverSecret = false; // overtook a secret at once
    };

    // An ownership overtaken while its text was asked for, whose owner may
    // still answer.
    struct Overtaken {
        Change change;
        Ownership by = kNoOwner;              // the ownership that overtook it
        std::optional<TextPrint> byDelivered; // what that one was passed on with
    };

    Contents FetchNow();
    void ScheduleDelivery();
    void Deliver();
    void Remember(const Contents& shown);
    void PassOn(Contents shown);
    bool DropOvertaken(const Change* by);
    void MeetStandIns(const Change& change);
    void LateAnswer(Contents contents);

    Viewers& m_viewers;
    EventLoop* m_loop = nullptr;
    std::unique_ptr<Backend> m_backend;
    ManagerRecognition m_managers;
    SecretTexts m_secrets;

    Ownership m_latest = kNoOwner; // the ownership reported last
    std::deque<Pending> m_queue;   // only the newest may still wait for its contents
    bool m_deliveryScheduled = false;
    std::map<Ownership, Overtaken> m_overtaken;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}
