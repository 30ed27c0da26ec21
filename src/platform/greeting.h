#pragma once

// What the running copy says first to each later copy that connects: its
// greeting line (see posix/instance_guard.h), one line for each window caption a
// request can name (see show_request.h), and an empty line. After a request
// it answers with one line, "done" or "none".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest greeting a later copy waits for.
inline constexpr size_t kMostGreetingBytes = 64 * 1024;

// The greeting that names those of `captions` a request can name.
std::string Greeting(std::string_view greetingLine, const std::vector<std::string>& captions);

// The later copy's side of one conversation, fed the bytes as they arrive:
// first the greeting, then the answer to its request. A greeting that does
// not begin with the expected greeting line (another program's socket) or
// that grows past kMostGreetingBytes is refused; once refused or answered,
// later bytes change nothing.
class GreetingReader {
public:
    enum class State { Waiting, Refused, Greeted, Answered };

    explicit GreetingReader(std::string greetingLine);

    State Take(std::string_view bytes);
    // The captions named, once Greeted or Answered.
    const std::vector<std::string>& Captions() const { return m_captions; }
    // The answer line without its newline, once Answered.
    const std::string& Answer() const { return m_answer; }

private:
    std::string m_greetingLine;
    std::string m_received;
    State m_state = State::Waiting;
    std::vector<std::string> m_captions;
    std::string m_answer;
};
