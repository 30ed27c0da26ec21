/*
 * Writes, parses and collects the one-line show request. FormatShowRequest makes the line,
 * ShowRequestReader gathers arriving bytes until a newline and passes what stands before it to
 * ParseShowRequest, and CanAskFor tells beforehand whether a caption fits the form.
 */
#include "platform/show_request.h"

static constexpr std::string_view kVerb = "show ";
// What stands before the caption in the longest request line.
static constexpr std::string_view kLongestHead = "show 10 1 ";

bool CanAskFor(std::string_view caption)
{
    // The limit leaves 1024 - 10 = 1014 bytes for the caption. The explicit length 3 makes NUL
    // part of the searched set.
    return !caption.empty() && caption.size() <= kMostRequestBytes - kLongestHead.size()
        && caption.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<ShowRequest> ParseShowRequest(std::string_view line)
{
    if (!line.starts_with(kVerb))
        return std::nullopt;
    size_t at = kVerb.size();
    int command = 0;
    int digits = 0;
    // Reading stops after two digits: in "show 100 1 A" the third digit stands where a space is
    // due, and the line is refused.
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 2) {
        command = command * 10 + (line[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0 || command > kMostShowCommand || at + 3 > line.size() || line[at] != ' ')
        return std::nullopt;
    char focus = line[at + 1];
    if ((focus != '0' && focus != '1') || line[at + 2] != ' ')
        return std::nullopt;
    std::string_view caption = line.substr(at + 3);
    if (caption.empty() || caption.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return ShowRequest { command, focus == '1', std::string(caption) };
}

std::string FormatShowRequest(const ShowRequest& request)
{
    return std::string(kVerb) + std::to_string(request.showCommand) + (request.focus ? " 1 " : " 0 ") + request.caption + "\n";
}

ShowRequestReader::State ShowRequestReader::Take(std::string_view bytes)
{
    if (m_state != State::Waiting)
        return m_state;
    // Never more than one byte past the longest request is kept.
    m_received.append(bytes.substr(0, kMostRequestBytes + 1 - m_received.size()));
    size_t end = m_received.find('\n');
    if (end == std::string::npos) {
        // A full request is at most 1024 bytes and its newline, so 1025 bytes without one cannot
        // become valid.
        if (m_received.size() > kMostRequestBytes)
            m_state = State::Refused;
        return m_state;
    }
    // Bytes after the newline leave m_request empty, which the next step turns into Refused.
    if (end == m_received.size() - 1)
        m_request = ParseShowRequest(std::string_view(m_received).substr(0, end));
    m_state = m_request ? State::Ready : State::Refused;
    return m_state;
}
