#include "platform/clipboard_pair.h"

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <utility>

namespace clipboard {

namespace {

class PairedBackend final : public Backend {
public:
    PairedBackend(EventLoop& loop, std::unique_ptr<Backend> first, std::unique_ptr<Backend> second)
        : m_loop(loop)
        , m_sides { Side { std::move(first), {}, *this, 0 }, Side { std::move(second), {}, *this, 1 } }
    {
    }

    Ownership Start(Listener& listener) override
    {
        m_listener = &listener;
        Ownership current = kNoOwner;
        for (Side& side : m_sides) {
            Ownership own = side.backend->Start(side);
            if (own != kNoOwner) {
                current = Ours(side.index, own);
                m_lastSide = side.index;
            }
        }
        return current;
    }

    void Fetch(Ownership ownership) override
    {
        // Only the newest ownership is ever fetched, and it is known.
        auto found = m_theirs.find(ownership);
        if (found == m_theirs.end())
            return;
        size_t side = found->second.first;
        if (m_fetching && *m_fetching != side)
            ReleaseHeldSoon(); // the other side's reading is abandoned
        m_fetching = side;
        m_sides[side].backend->Fetch(found->second.second);
    }

    Contents FetchNow() override
    {
        Side& side = m_sides[m_lastSide];
        Contents contents = side.backend->FetchNow();
        contents.ownership = contents.ownership == kNoOwner ? kNoOwner : Ours(side.index, contents.ownership);
        if (m_fetching)
            ReleaseHeldSoon(); // a reading under way is abandoned
        return contents;
    }

private:
    struct Side final : Listener {
        Side(std::unique_ptr<Backend> backend, std::map<Ownership, Ownership> ours, PairedBackend& pair, size_t index)
            : backend(std::move(backend))
            , ours(std::move(ours))
            , pair(pair)
            , index(index)
        {
        }

        void Changed(const Change& change) override { pair.SideChanged(index, change); }
        void Fetched(Contents contents) override
        {
            auto found = ours.find(contents.ownership);
            if (found == ours.end())
                return; // of an ownership never reported: nobody waits for it
            contents.ownership = found->second;
            pair.FillPassedOn(contents);
            if (contents.text)
                pair.m_lastRead = contents;
            std::optional<Contents> read;
            if (pair.m_fetching == index)
                read = contents;
            pair.m_listener->Fetched(std::move(contents));
            if (read)
                pair.ReleaseHeld(std::move(read));
        }

        std::unique_ptr<Backend> backend;
        std::map<Ownership, Ownership> ours; // this side's ownerships, as the pair's
        PairedBackend& pair;
        size_t index;
        std::optional<std::chrono::milliseconds> leastDelay; // from a change to the pair hearing of it
    };

    // The sides' clocks differ: the X server's own, and for Wayland, which
    // gives none, when the backend heard of the change. Each side's times go
    // onto this program's clock by the least delay yet seen between a
    // change there and the pair hearing of it, so that where a side has a
    // clock, how late a change is heard does not move it.
    static std::chrono::milliseconds OnOurClock(Side& side, std::chrono::milliseconds at)
    {
        std::chrono::milliseconds delay = SteadyNow() - at;
        // Measured afresh on a clock that started again or wrapped round
        // (the X server's, after 49 days).
        if (!side.leastDelay || delay < *side.leastDelay || delay - *side.leastDelay > std::chrono::hours(1))
            side.leastDelay = delay;
        return at + *side.leastDelay;
    }

    // The pair's ownership for `theirs` of `side`, made when new.
    Ownership Ours(size_t side, Ownership theirs)
    {
        auto& ours = m_sides[side].ours;
        auto found = ours.find(theirs);
        if (found != ours.end())
            return found->second;
        Ownership made = ++m_last;
        ours[theirs] = made;
        m_theirs[made] = { side, theirs };
        // Only the last few can still be fetched or answered.
        while (ours.size() > 8) {
            m_theirs.erase(ours.begin()->second);
            ours.erase(ours.begin());
        }
        return made;
    }

    // While one side's copy is being read, the other side's changes wait:
    // the compositor passing that copy on makes one, and reading it there
    // at once would take the one transfer that some owners serve
    // (wl-copy --paste-once) from the reading under way.
    void SideChanged(size_t side, const Change& change)
    {
        Change ours = change;
        ours.at = OnOurClock(m_sides[side], change.at);
        if (m_fetching && *m_fetching != side) {
            m_held.push_back({ side, ours });
            return;
        }
        Tell(side, ours);
    }

    // From the event loop, as every change is told.
    void ReleaseHeldSoon()
    {
        m_fetching.reset();
        m_loop.Later(std::chrono::milliseconds(0), [this] {
            if (!m_fetching)
                ReleaseHeld();
        });
    }

    // `read` is the copy whose reading held the changes back, when it was
    // read to the end.
    void ReleaseHeld(std::optional<Contents> read = std::nullopt)
    {
        m_fetching.reset();
        while (!m_held.empty() && !m_fetching) {
            auto [side, change] = m_held.front();
            m_held.pop_front();
            Tell(side, change, read);
        }
    }

    // A change held back while the other side's copy was read is most
    // likely the compositor passing that copy on: told as a manager's offer,
    // and when its own text cannot be had (the owner served its one transfer
    // to the reading), it offers the text that was read. A new copy there
    // has a text of its own and is told as one by the rules above.
    void FillPassedOn(Contents& contents)
    {
        auto passed = m_passedOn.find(contents.ownership);
        if (passed == m_passedOn.end())
            return;
        if (contents.offersText && !contents.text && !contents.secret)
            contents.text = passed->second.text;
        m_passedOn.erase(passed);
    }

    // A change by the compositor's bridge on one side passes on a copy
    // made on the other, which that side tells of itself: it is not told
    // again. The other way the compositor is no program the side can name
    // (Wayland names none): a change there of unknown owner that follows the
    // other side's copy, with nothing between but that copy's owner leaving,
    // is that copy passed on, and offers its text when its own cannot be had
    // (the owner served its one transfer to the reading here).
    void Tell(size_t side, Change ours, const std::optional<Contents>& readMeanwhile = std::nullopt)
    {
        if (ours.ownerIsBridge)
            return;
        Change change = ours;
        // Owners of the two sides are two programs however alike their
        // numbers.
        if (ours.owner != 0)
            ours.owner = ours.owner * 2 + side;
        if (change.ownership != kNoOwner) {
            ours.ownership = Ours(side, change.ownership);
            std::optional<Contents> passedOn = readMeanwhile;
            if (!passedOn && change.owner == 0 && m_lastRead && m_lastRead->ownership == m_lastTold && m_lastToldSide != side)
                passedOn = m_lastRead;
            m_lastSide = side;
            if (passedOn && passedOn->text) {
                ours.ownerIsManager = true;
                m_passedOn[ours.ownership] = *passedOn;
                while (m_passedOn.size() > 8)
                    m_passedOn.erase(m_passedOn.begin());
            }
            m_lastTold = ours.ownership;
            m_lastToldSide = side;
        } else if (side != m_lastSide) {
            return; // the other side holds what was copied last
        }
        m_listener->Changed(ours);
    }

    EventLoop& m_loop;
    std::array<Side, 2> m_sides;
    Listener* m_listener = nullptr;
    std::map<Ownership, std::pair<size_t, Ownership>> m_theirs;
    Ownership m_last = kNoOwner;
    size_t m_lastSide = 0;
    std::optional<size_t> m_fetching; // the side whose copy is being read
    std::deque<std::pair<size_t, Change>> m_held;
    std::map<Ownership, Contents> m_passedOn; // by the ownership held back, or passed on
    std::optional<Contents> m_lastRead;       // the last copy read with its text
    Ownership m_lastTold = kNoOwner;          // the last change told
    size_t m_lastToldSide = 0;
};

}

std::unique_ptr<Backend> MakePairedBackend(EventLoop& loop, std::unique_ptr<Backend> first, std::unique_ptr<Backend> second)
{
    return std::make_unique<PairedBackend>(loop, std::move(first), std::move(second));
}

}
