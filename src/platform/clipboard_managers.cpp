#include "platform/clipboard_managers.h"

#include <algorithm>
#include <utility>

namespace clipboard {

namespace {

// The texts a manager may put back: those of the last few copies.
constexpr size_t kRecentTexts = 16;

}

void ManagerRecognition::Remember(const Contents& shown)
{
    if (shown.offersText && !shown.text)
        m_lastText = TextPrint::Unreadable();
    if (shown.text) {
        m_lastText = TextPrint::Of(shown);
        m_recentTexts.push_back(*m_lastText);
        if (m_recentTexts.size() > kRecentTexts)
            m_recentTexts.pop_front();
    }
}

void ManagerRecognition::ForgetTimes()
{
    m_previousAt.reset();
    m_emptiedAt.reset();
}

void ManagerRecognition::LateCopy(const Change& change)
{
    m_previousAt = change.at;
    m_previousOwner = change.owner;
    m_emptiedAt.reset();
}

bool ManagerRecognition::KnownManager(const Change& change) const
{
    return change.ownerIsManager || (change.owner != 0 && m_managers.contains(change.owner));
}

bool ManagerRecognition::MayStandFor(const Change& next, const Change& standIn) const
{
    bool otherProgram = next.owner == 0 || next.owner != standIn.owner;
    bool soon = next.at - standIn.at <= kPutBackTime;
    return otherProgram && (KnownManager(next) || soon);
}

bool ManagerRecognition::OffersKeptText(const Change& change, const Contents& shown) const
{
    return shown.text && KnownManager(change)
        && std::find(m_recentTexts.begin(), m_recentTexts.end(), TextPrint::Of(shown)) != m_recentTexts.end();
}

// A manager's take-over: another program than the owner before offering
// the text last looked at, at once; or a program known as a manager
// offering it again at any time. A manager putting a text back when the
// clipboard empties: the last text within the put-back time, by another
// program than the one that left, or an older one of the recent texts by a
// program known as a manager, since a person copying an earlier text again
// right after quitting a program is a copy. A manager's offer of the last
// text later on is not the change before the next one: a compositor's
// bridge passes the user's copying the same text again on to X11 a moment
// before Wayland tells of it. Where the system has no managers, none of
// this applies.
ManagerRecognition::Verdict ManagerRecognition::Judge(const Change& change, const Contents& shown, bool overtook)
{
    std::optional<std::chrono::milliseconds> previousAt = std::exchange(m_previousAt, change.at);
    std::uint64_t previousOwner = std::exchange(m_previousOwner, change.owner);
    if (change.ownership == kNoOwner) {
        m_emptiedAt = change.at;
        m_leftOwner = previousOwner;
        return Verdict::NewCopy; // the viewers look, and find nothing
    }
    std::optional<std::chrono::milliseconds> emptiedAt = std::exchange(m_emptiedAt, std::nullopt);
    if (!shown.offersText || overtook || !m_knows.managers)
        return Verdict::NewCopy;
    // A manager taking over a text that could not be had cannot have it
    // either: that is no second copy. Once the clipboard has emptied,
    // another text that cannot be had is another copy.
    if (!shown.text && emptiedAt)
        return Verdict::NewCopy;
    TextPrint print = shown.text ? TextPrint::Of(shown) : TextPrint::Unreadable();
    bool known = KnownManager(change);
    // A program copying its own text again is no manager.
    bool otherOwner = change.owner == 0 || change.owner != previousOwner;
    bool atOnce = previousAt && change.at - *previousAt < kAtOnce && otherOwner;
    bool last = m_lastText && print == *m_lastText;
    if (last && known && !atOnce) {
        m_previousAt = previousAt;
        m_previousOwner = previousOwner;
        m_emptiedAt = emptiedAt;
        return Verdict::OfferedAgain;
    }
    bool takenOver = last && atOnce;
    bool recent = std::find(m_recentTexts.begin(), m_recentTexts.end(), print) != m_recentTexts.end();
    bool putBack = emptiedAt && change.at - *emptiedAt <= kPutBackTime && (change.owner == 0 || change.owner != m_leftOwner)
        && (last || (recent && known));
    if (!takenOver && !putBack)
        return Verdict::NewCopy;
    if (change.owner != 0)
        m_managers.insert(change.owner);
    return Verdict::TakenOverOrPutBack;
}

}
