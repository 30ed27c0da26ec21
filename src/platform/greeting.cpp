/*
 * Builds the greeting that the running copy sends and takes it apart again on the later copy's
 * side. GreetingReader gathers bytes in m_received until a whole greeting is there, moves the
 * captions out, then waits for the answer line. Bytes may be split anywhere between calls, and one
 * call can go from Waiting to Answered.
 */
#include "platform/greeting.h"

#include "platform/show_request.h"

#include <algorithm>

std::string Greeting(std::string_view greetingLine, const std::vector<std::string>& captions)
{
    std::string text(greetingLine);
    for (const std::string& caption : captions) {
        if (CanAskFor(caption))
            text += caption + '\n';
    }
    return text + '\n';
}

GreetingReader::GreetingReader(std::string greetingLine)
    : m_greetingLine(std::move(greetingLine))
{
}

GreetingReader::State GreetingReader::Take(std::string_view bytes)
{
    if (m_state == State::Refused || m_state == State::Answered)
        return m_state;
    m_received.append(bytes);
    if (m_state == State::Waiting) {
        // Compares only what has come so far, so a wrong first byte is refused without waiting for
        // the whole line.
        size_t compared = std::min(m_received.size(), m_greetingLine.size());
        if (m_received.compare(0, compared, m_greetingLine, 0, compared) != 0)
            return m_state = State::Refused;
        // The greeting line's own newline may begin the closing empty line.
        size_t captionsStart = m_greetingLine.size();
        // With the line "A\n" and no captions, "A\n\n" arrives: the search starts at 1 and finds
        // the end there.
        size_t end = m_received.find("\n\n", captionsStart > 0 ? captionsStart - 1 : 0);
        // Counts the greeting alone once its end is known, so answer bytes that came along do not
        // push it over the limit.
        size_t length = end == std::string::npos ? m_received.size() : end + 2;
        if (length > kMostGreetingBytes)
            return m_state = State::Refused;
        if (end == std::string::npos)
            return m_state;
        // Keeps the last caption's newline, so the find in the loop always succeeds.
        std::string_view captions = std::string_view(m_received).substr(captionsStart, end + 1 - captionsStart);
        while (!captions.empty()) {
            size_t newline = captions.find('\n');
            if (newline > 0)
                m_captions.emplace_back(captions.substr(0, newline));
            captions.remove_prefix(newline + 1);
        }
        // What follows the greeting stays and is read as the answer below.
        m_received.erase(0, end + 2);
        m_state = State::Greeted;
    }
    if (size_t end = m_received.find('\n'); end != std::string::npos) {
        m_answer = m_received.substr(0, end);
        m_state = State::Answered;
    }
    return m_state;
}
