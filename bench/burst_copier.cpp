// Copies texts to the X clipboard in a burst, as a person pressing Ctrl+C
// again and again in a program that takes the clipboard anew each time:
// every copy is a new owner, GAP milliseconds after the one before, whether
// or not anybody has read the one before. Each owner serves its text once
// (its TARGETS as often as asked) and stays until the burst is over, so a
// request made to an earlier owner is still answered. Prints for each copy
// the milliseconds from taking the clipboard until its text was served, or
// "missed" when nobody asked for it within a second after the last copy.
//
//   burst_copier TEXT COPIES GAP_MS
//
// "@N@" in TEXT stands for the copy's number, counted from 1.

#include "support/xcb_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Copy {
    xcb_window_t window = XCB_NONE;
    std::string text;
    Clock::time_point owned;
    double servedMs = -1;
};

}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    std::string pattern = argv[1];
    int copies = std::atoi(argv[2]);
    auto gap = std::chrono::milliseconds(std::atoi(argv[3]));

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 2;
    xcb_atom_t clipboard = InternAtom(connection, "CLIPBOARD");
    xcb_atom_t targets = InternAtom(connection, "TARGETS");
    xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;

    std::vector<Copy> burst(static_cast<size_t>(copies));
    for (int i = 0; i < copies; ++i) {
        Copy& copy = burst[static_cast<size_t>(i)];
        copy.text = pattern;
        for (size_t at; (at = copy.text.find("@N@")) != std::string::npos;)
            copy.text.replace(at, 3, std::to_string(i + 1));
        copy.window = xcb_generate_id(connection);
        xcb_create_window(connection, 0, copy.window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    xcb_flush(connection);

    auto serve = [&](Clock::time_point until) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                if (left.count() <= 0)
                    return;
                pollfd wait { xcb_get_file_descriptor(connection), POLLIN, 0 };
                poll(&wait, 1, static_cast<int>(left.count()) + 1);
                continue;
            }
            if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
                Copy* copy = nullptr;
                for (Copy& candidate : burst)
                    copy = candidate.window == request.owner ? &candidate : copy;
                if (copy && request.target == targets) {
                    xcb_atom_t offered[] = { targets, utf8 };
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
                    AnswerSelectionRequest(connection, request, property);
                } else if (copy && request.target == utf8 && copy->servedMs < 0) {
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                        static_cast<uint32_t>(copy->text.size()), copy->text.data());
                    AnswerSelectionRequest(connection, request, property);
                    copy->servedMs = std::chrono::duration<double, std::milli>(Clock::now() - copy->owned).count();
                } else {
                    AnswerSelectionRequest(connection, request, XCB_NONE);
                }
            }
            std::free(event);
        }
    };

    for (Copy& copy : burst) {
        copy.owned = Clock::now();
        xcb_set_selection_owner(connection, copy.window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(connection);
        serve(copy.owned + gap);
    }
    // Readers that are slow to ask: until a second has passed with no text asked for.
    for (;;) {
        int served = 0;
        for (const Copy& copy : burst)
            served += copy.servedMs >= 0;
        serve(Clock::now() + std::chrono::seconds(1));
        int now = 0;
        for (const Copy& copy : burst)
            now += copy.servedMs >= 0;
        if (now == served)
            break;
    }
    for (const Copy& copy : burst) {
        if (copy.servedMs >= 0)
            std::printf("%.3f\n", copy.servedMs);
        else
            std::printf("missed\n");
        xcb_destroy_window(connection, copy.window);
    }
    xcb_disconnect(connection);
    return 0;
}
