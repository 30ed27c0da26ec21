#pragma once

// The compositor's clipboard as a data-control client sees it: every change
// of the selection, whichever window has the keyboard focus, and the data of
// the current selection, delivered through a pipe by the program that owns
// it. Knows nothing of the event loop: the caller watches Fd() and calls
// Dispatch() when it is readable.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wayland {

class DataControlClipboard {
public:
    // Connects to the compositor named by WAYLAND_DISPLAY. Null when there is
    // none or it offers no data-control protocol; `why` then says which, in
    // words for the user.
    static std::unique_ptr<DataControlClipboard> Connect(std::string& why);
    virtual ~DataControlClipboard() = default;

    // Called from Dispatch() or Roundtrip() once for every new selection,
    // also when nothing holds the clipboard any more.
    void OnSelectionChanged(std::function<void()> callback) { m_changed = std::move(callback); }

    virtual int Fd() const = 0;
    // Handles whatever the compositor has sent. False once the connection or
    // the clipboard device is gone for good.
    virtual bool Dispatch() = 0;
    // Waits until the compositor has handled everything sent so far, so that
    // a selection change it made before is known. False as for Dispatch().
    virtual bool Roundtrip() = 0;

    // Counts the selections seen; data read under one number belongs to a
    // selection that is no longer current once the number moved on.
    uint64_t SelectionNumber() const { return m_selectionNumber; }
    // Whether some program holds the clipboard now.
    bool Held() const { return m_held; }
    // The types the current selection offers, as announced.
    const std::vector<std::string>& OfferedTypes() const { return m_offeredTypes; }
    // Asks the owner of the current selection to write it as `type` into a
    // pipe; returns the pipe's read end (non-blocking), or -1.
    virtual int Receive(const std::string& type) = 0;

protected:
    DataControlClipboard() = default;
    void SelectionChanged(bool held, std::vector<std::string> types)
    {
        m_held = held;
        m_offeredTypes = std::move(types);
        ++m_selectionNumber;
        if (m_changed)
            m_changed();
    }

private:
    std::function<void()> m_changed;
    uint64_t m_selectionNumber = 0;
    bool m_held = false;
    std::vector<std::string> m_offeredTypes;
};

}
