#pragma once

// The one request a later copy of the program may send to the running copy
// (see platform/instance.h): "show <show command> <focus 0|1> <caption>"
// and a newline, where the show command is one or two digits up to
// kMostShowCommand and the caption is any non-empty run of bytes without CR,
// LF or NUL. The running copy acts on it only when the newline is the last
// byte it was sent; anything else ends the conversation unanswered.

#include "platform/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct ShowRequest {
    int showCommand = 0;
    bool focus = false;
    std::string caption;

    bool operator==(const ShowRequest&) const = default;
};

// Longest request line, newline not counted.
inline constexpr size_t kMostRequestBytes = 1024;
// The last of the show commands, "show as by default".
inline constexpr int kMostShowCommand = SW_RESTORE + 1;

// Whether a request can name a window with this caption. The running copy
// names only such windows in its greeting, so that a window a later copy
// finds is one it can ask to be shown.
bool CanAskFor(std::string_view caption);

// The request that `line` (without its newline) asks for; none when it asks
// for nothing.
std::optional<ShowRequest> ParseShowRequest(std::string_view line);

// The line, newline included, that asks for `request`.
std::string FormatShowRequest(const ShowRequest& request);

// The running copy's side of one conversation, fed the bytes as they arrive.
// Once the request is known or refused, later bytes change nothing.
class ShowRequestReader {
public:
    enum class State { Waiting, Refused, Ready };

    State Take(std::string_view bytes);
    // Only when Ready.
    const ShowRequest& Request() const { return *m_request; }

private:
    std::string m_received;
    State m_state = State::Waiting;
    std::optional<ShowRequest> m_request;
};
