// Copies a text to the X clipboard as another program would, then measures
// how long a window takes to answer again. It first times the window's
// answer to a ping (_NET_WM_PING, which a Qt window answers from its event
// loop) while the window is idle; then, from taking the clipboard on, it
// pings one ping at a time and takes an answer that comes much later than
// the idle ones for the window at work. The window answers again at the
// last such slow answer (or at the first answer after the text was read,
// when none was slow), and the time is counted from taking the clipboard.
// Work of a millisecond shows, not only work longer than a ping's gap.
//
//   copy_and_wait WINDOW TEXT [TIMEOUT_S]
//       copy TEXT, wait for WINDOW
//   copy_and_wait WINDOW --ping [TIMEOUT_S [SINCE_NS [IDLE_MS]]]
//       only wait for WINDOW, counting from SINCE_NS (date +%s%N), when an
//       action such as a key press began; the window was busy from then, so
//       its idle answer is IDLE_MS as --idle gave it (else 10 ms)
//   copy_and_wait WINDOW --idle
//       print the window's idle answer to a ping, idle_ping_ms=...
//   copy_and_wait --print TEXT
//       write TEXT to the standard output, for a peer to copy the same
//
// TEXT is one of: lines-ascending N, lines-shuffled N, lines-descending N
// (N address lines), long-line MB (one address line of MB megabytes).
// Prints "answered_ms=... read_ms=... reads=... idle_ping_ms=..." on
// success; "unread" when the text was never read before the timeout.

#include "support/xcb_selection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Text(const std::string& kind, long amount)
{
    std::string text;
    if (kind == "long-line") {
        text = "see https://long.example/";
        text.resize(static_cast<size_t>(amount) << 20, 'x');
        return text + "\n";
    }
    std::vector<std::string> lines;
    for (long i = 0; i < amount; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "https://www.example.org/path/%05ld/item.html", i);
        lines.emplace_back(line);
    }
    if (kind == "lines-shuffled")
        std::shuffle(lines.begin(), lines.end(), std::mt19937(11));
    else if (kind == "lines-descending")
        std::reverse(lines.begin(), lines.end());
    else if (kind != "lines-ascending")
        return {};
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class Session {
public:
    explicit Session(uint32_t target) : m_target(target)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = xcb_generate_id(m_connection);
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, 0, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0, XCB_CW_EVENT_MASK, &mask);
        // The ping answers go to the root window.
        uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        for (const char* name : { "CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8",
                 "text/plain", "INCR", "WM_PROTOCOLS", "_NET_WM_PING", "ATOM", "INTEGER", "LINKWEIR_BENCH_TIME" })
            m_atoms.push_back(Intern(name));
        // Each property holds at most a quarter of the largest request
        // (whose length counts 4-byte units).
        m_chunk = std::min<size_t>(xcb_get_maximum_request_length(m_connection), 1 << 20);
        m_ok = true;
    }
    ~Session()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool Ok() const { return m_ok; }

    // Takes the clipboard with `text`, serves every read of it and returns
    // when the window answers again after the first whole read; false on
    // timeout.
    bool CopyAndWait(std::string text, double timeoutMs)
    {
        m_text = std::move(text);
        uint32_t now = ServerTime();
        m_start = Clock::now();
        xcb_set_selection_owner(m_connection, m_window, Atom("CLIPBOARD"), now);
        xcb_flush(m_connection);
        return Run(timeoutMs, false);
    }

    // `since`: when the action that the window answers after began.
    bool PingOnly(Clock::time_point since, double timeoutMs)
    {
        m_start = since;
        return Run(timeoutMs, true);
    }

    void SetIdlePingMs(double ms) { m_idlePingMs = ms; }

    // The window's answer to a ping while it has nothing else to do: the
    // median of a few, in milliseconds; false when it does not answer.
    bool TimeIdlePings()
    {
        std::vector<double> times;
        for (uint32_t serial = 1; serial <= 15; ++serial) {
            auto sent = Clock::now();
            Ping(m_serial = serial);
            if (!AwaitPing(serial, 2000))
                return false;
            times.push_back(MillisecondsSince(sent));
        }
        std::sort(times.begin(), times.end());
        m_idlePingMs = times[times.size() / 2];
        m_idleSpreadMs = times[times.size() * 9 / 10] - m_idlePingMs;
        return true;
    }

    double AnsweredMs() const { return m_answeredMs; }
    double ReadMs() const { return m_readMs; }
    int Reads() const { return m_reads; }
    double IdlePingMs() const { return m_idlePingMs; }

private:
    bool AwaitPing(uint32_t serial, double timeoutMs)
    {
        auto start = Clock::now();
        while (MillisecondsSince(start) < timeoutMs) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(m_connection), &free);
            if (xcb_connection_has_error(m_connection))
                return false;
            if (!event) {
                pollfd wait { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
                poll(&wait, 1, 10);
                continue;
            }
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && IsPingAnswer(*event, serial))
                return true;
        }
        return false;
    }

    bool IsPingAnswer(const xcb_generic_event_t& event, uint32_t serial) const
    {
        auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        return message.type == Atom("WM_PROTOCOLS") && message.data.data32[0] == Atom("_NET_WM_PING") && message.data.data32[1] == serial;
    }

    // Pings one at a time, each a little after the answer to the one before,
    // from the start on, until the window has answered every ping promptly
    // for a while after the text was read. The window counts as answering
    // from the last slow answer on (or the first answer after the read,
    // when none was slow): a Qt window answers a ping between events, so
    // the catch and the paint or layout that follows it show as slow ones.
    bool Run(double timeoutMs, bool pingOnly)
    {
        // Slower than the idle answers by more than they spread.
        const double slowMs = m_idlePingMs + std::max(0.5, 2 * m_idleSpreadMs);
        constexpr double kQuietMs = 150;
        constexpr double kGapMs = 0.5;
        uint32_t serial = m_serial;
        bool waiting = false; // for the answer to ping `serial`
        bool sentAfterRead = false;
        double sentAt = 0;
        double answeredAt = -1;
        double nextPingAt = 0;
        bool read = pingOnly;
        while (MillisecondsSince(m_start) < timeoutMs) {
            double now = MillisecondsSince(m_start);
            if (answeredAt >= 0 && !waiting && now - answeredAt >= kQuietMs) {
                m_answeredMs = answeredAt;
                return true;
            }
            if (!waiting && now >= nextPingAt) {
                Ping(++serial);
                sentAt = now;
                sentAfterRead = read;
                waiting = true;
            }
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(m_connection), &free);
            if (xcb_connection_has_error(m_connection))
                return false;
            if (!event) {
                pollfd wait { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
                poll(&wait, 1, waiting ? 50 : 1);
                continue;
            }
            switch (event->response_type & 0x7F) {
            case XCB_SELECTION_REQUEST:
                Serve(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
                break;
            case XCB_PROPERTY_NOTIFY:
                Continue(*reinterpret_cast<xcb_property_notify_event_t*>(event.get()));
                break;
            case XCB_CLIENT_MESSAGE:
                if (waiting && IsPingAnswer(*event, serial)) {
                    now = MillisecondsSince(m_start);
                    waiting = false;
                    // The first ping sent once the text was read waits for
                    // the work that the read set off; any slow answer, for
                    // work that came after it or before the last piece.
                    if ((sentAfterRead && answeredAt < 0) || now - sentAt > slowMs)
                        answeredAt = now;
                    nextPingAt = now + kGapMs;
                }
                break;
            default:
                break;
            }
            read = read || m_reads > 0;
        }
        m_unread = !read;
        return false;
    }

public:
    bool Unread() const { return m_unread; }

private:

    void Ping(uint32_t serial)
    {
        xcb_client_message_event_t ping {};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = m_target;
        ping.type = Atom("WM_PROTOCOLS");
        ping.data.data32[0] = Atom("_NET_WM_PING");
        ping.data.data32[1] = serial;
        ping.data.data32[2] = m_target;
        xcb_send_event(m_connection, 0, m_target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(m_connection);
    }

    bool IsText(uint32_t target) const
    {
        for (const char* name : { "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain" })
            if (target == Atom(name))
                return true;
        return false;
    }

    void Serve(const xcb_selection_request_event_t& request)
    {
        uint32_t property = request.property ? request.property : request.target;
        if (request.target == Atom("TARGETS")) {
            std::vector<uint32_t> targets;
            for (const char* name : { "TARGETS", "TIMESTAMP", "UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8", "text/plain" })
                targets.push_back(Atom(name));
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, Atom("ATOM"), 32,
                static_cast<uint32_t>(targets.size()), targets.data());
        } else if (request.target == Atom("TIMESTAMP")) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, Atom("INTEGER"), 32, 1, &m_ownedSince);
        } else if (IsText(request.target) && m_text.size() <= m_chunk) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                static_cast<uint32_t>(m_text.size()), m_text.data());
            Read();
        } else if (IsText(request.target)) {
            // Too big for one property: handed over piece by piece, each
            // after the reader deleted the one before.
            uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
            uint32_t size = static_cast<uint32_t>(m_text.size());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, Atom("INCR"), 32, 1, &size);
            m_transfers.push_back({ request.requestor, property, request.target, 0 });
        } else {
            property = XCB_NONE;
        }
        AnswerSelectionRequest(m_connection, request, property);
    }

    void Continue(const xcb_property_notify_event_t& event)
    {
        if (event.state != XCB_PROPERTY_DELETE)
            return;
        for (auto transfer = m_transfers.begin(); transfer != m_transfers.end(); ++transfer) {
            if (transfer->requestor != event.window || transfer->property != event.atom)
                continue;
            size_t piece = std::min(m_chunk, m_text.size() - transfer->sent);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property, transfer->target, 8,
                static_cast<uint32_t>(piece), m_text.data() + transfer->sent);
            xcb_flush(m_connection);
            if (piece == 0) {
                m_transfers.erase(transfer);
                Read();
            } else {
                transfer->sent += piece;
            }
            return;
        }
    }

    void Read()
    {
        if (m_reads++ == 0)
            m_readMs = MillisecondsSince(m_start);
    }

    uint32_t ServerTime()
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, Atom("LINKWEIR_BENCH_TIME"), Atom("STRING"), 8, 0, "");
        xcb_flush(m_connection);
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_wait_for_event(m_connection), &free);
            if (!event)
                return XCB_CURRENT_TIME;
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                m_ownedSince = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
                return m_ownedSince;
            }
        }
    }

    uint32_t Intern(const char* name)
    {
        m_names.emplace_back(name);
        return InternAtom(m_connection, name);
    }

    uint32_t Atom(const char* name) const
    {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return m_atoms[i];
        return XCB_NONE;
    }

    struct Transfer {
        uint32_t requestor;
        uint32_t property;
        uint32_t target;
        size_t sent;
    };

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_target;
    uint32_t m_root = 0;
    uint32_t m_window = 0;
    uint32_t m_ownedSince = XCB_CURRENT_TIME;
    bool m_ok = false;
    size_t m_chunk = 0;
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_atoms;
    std::string m_text;
    std::vector<Transfer> m_transfers;
    Clock::time_point m_start;
    double m_answeredMs = 0;
    double m_readMs = 0;
    int m_reads = 0;
    double m_idlePingMs = 0;
    double m_idleSpreadMs = 0;
    uint32_t m_serial = 0;
    bool m_unread = false;
};

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--print") {
        std::string text = Text(argv[2], std::strtol(argv[3], nullptr, 10));
        std::fwrite(text.data(), 1, text.size(), stdout);
        return text.empty() ? 2 : 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW (lines-ascending|lines-shuffled|lines-descending N | long-line MB | --ping) [TIMEOUT_S]\n", argv[0]);
        return 2;
    }
    Session session(static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)));
    if (!session.Ok()) {
        std::fprintf(stderr, "copy_and_wait: no X display\n");
        return 1;
    }
    bool pingOnly = std::string(argv[2]) == "--ping";
    if (pingOnly) {
        session.SetIdlePingMs(argc > 5 ? std::strtod(argv[5], nullptr) : 10);
    } else if (!session.TimeIdlePings()) {
        std::fprintf(stderr, "copy_and_wait: the window does not answer pings\n");
        return 1;
    } else if (std::string(argv[2]) == "--idle") {
        std::printf("idle_ping_ms=%.2f\n", session.IdlePingMs());
        return 0;
    }
    int timeoutArgument = pingOnly ? 3 : 4;
    double timeoutMs = argc > timeoutArgument ? std::strtod(argv[timeoutArgument], nullptr) * 1000 : 300000;
    bool answered = false;
    if (pingOnly) {
        // The action began when the caller says, in nanoseconds of the
        // system clock (date +%s%N), or now.
        Clock::time_point since = Clock::now();
        if (argc > 4) {
            auto ago = std::chrono::system_clock::now().time_since_epoch() - std::chrono::nanoseconds(std::strtoll(argv[4], nullptr, 10));
            since -= std::chrono::duration_cast<Clock::duration>(ago);
        }
        answered = session.PingOnly(since, timeoutMs);
    } else {
        std::string text = argc > 3 ? Text(argv[2], std::strtol(argv[3], nullptr, 10)) : std::string();
        if (text.empty()) {
            std::fprintf(stderr, "copy_and_wait: unknown text %s\n", argv[2]);
            return 2;
        }
        answered = session.CopyAndWait(std::move(text), timeoutMs);
    }
    if (!answered) {
        std::printf(session.Unread() ? "unread\n" : "timeout\n");
        return 1;
    }
    std::printf("answered_ms=%.1f read_ms=%.1f reads=%d idle_ping_ms=%.2f\n", session.AnsweredMs(), session.ReadMs(), session.Reads(),
        session.IdlePingMs());
    return 0;
}
