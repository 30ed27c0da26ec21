// Copies a file's text to the clipboard again and again, each time as a new
// owner that serves one transfer, and prints for each copy how long it
// waited, in milliseconds, from taking the clipboard until its text had been
// read ("missed" after five seconds). Texts above 256 KB go in pieces (INCR).
//
//   timed_copier FILE COPIES [stays]
//
// With "stays" it copies as xclip does: it answers one request at a time,
// drops any that comes while it sends a text in pieces, and stays the owner
// until its next copy. It then times until the reader has had everything it
// asked for; a reader whose request was dropped and that never asks again
// waits for a timeout of its own, which counts as "missed".

#include "support/xcb_selection.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

constexpr size_t kPiece = 256 * 1024;

xcb_connection_t* g_connection;

xcb_atom_t Atom(const char* name) { return InternAtom(g_connection, name); }

}

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "stays") == 0))
        return 2;
    bool stays = argc == 4;
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int copies = std::atoi(argv[2]);

    g_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_connection))
        return 2;
    xcb_atom_t clipboard = Atom("CLIPBOARD");
    xcb_atom_t targets = Atom("TARGETS");
    xcb_atom_t utf8 = Atom("UTF8_STRING");
    xcb_atom_t incr = Atom("INCR");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_connection)).data;

    xcb_window_t previous = XCB_NONE;
    for (int copy = 0; copy < copies; ++copy) {
        xcb_window_t window = xcb_generate_id(g_connection);
        xcb_create_window(g_connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        auto start = std::chrono::steady_clock::now();
        xcb_set_selection_owner(g_connection, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(g_connection);

        bool done = false;
        bool dropped = false; // a request lost while a text went in pieces
        auto finished = start; // when the last request was answered
        xcb_window_t pieceWindow = XCB_NONE;
        bool sending = false;
        xcb_atom_t pieceProperty = XCB_NONE;
        size_t sent = 0;
        auto deadline = start + std::chrono::seconds(5);
        // Staying, the copy is over once the reader has asked for nothing
        // more for a while.
        auto quiet = std::chrono::milliseconds(stays ? 300 : 0);
        while (std::chrono::steady_clock::now() < deadline
            && !(done && (!stays || std::chrono::steady_clock::now() - finished >= quiet))) {
            xcb_generic_event_t* event = xcb_poll_for_event(g_connection);
            if (!event) {
                pollfd wait { xcb_get_file_descriptor(g_connection), POLLIN, 0 };
                poll(&wait, 1, done ? 20 : 100);
                continue;
            }
            uint8_t type = event->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST && stays && sending) {
                dropped = true;
            } else if (type == XCB_SELECTION_REQUEST) {
                auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                dropped = false;
                xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
                if (request.target == targets) {
                    xcb_atom_t offered[] = { targets, utf8 };
                    xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
                    AnswerSelectionRequest(g_connection, request, property);
                } else if (request.target == utf8 && text.size() <= kPiece) {
                    xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                        static_cast<uint32_t>(text.size()), text.data());
                    AnswerSelectionRequest(g_connection, request, property);
                    done = true;
                } else if (request.target == utf8 && done && stays) {
                    AnswerSelectionRequest(g_connection, request, XCB_NONE); // read once already
                } else if (request.target == utf8 && pieceWindow == XCB_NONE) {
                    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(g_connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
                    uint32_t size = static_cast<uint32_t>(text.size());
                    xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size);
                    AnswerSelectionRequest(g_connection, request, property);
                    pieceWindow = request.requestor;
                    sending = true;
                    pieceProperty = property;
                    sent = 0;
                } else {
                    AnswerSelectionRequest(g_connection, request, XCB_NONE);
                }
                xcb_flush(g_connection);
                finished = std::chrono::steady_clock::now();
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto& notify = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify.window == pieceWindow && notify.atom == pieceProperty && notify.state == XCB_PROPERTY_DELETE) {
                    size_t piece = std::min(kPiece, text.size() - sent);
                    xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, pieceWindow, pieceProperty, utf8, 8,
                        static_cast<uint32_t>(piece), text.data() + sent);
                    xcb_flush(g_connection);
                    sent += piece;
                    if (piece == 0) {
                        done = true;
                        sending = false;
                        finished = std::chrono::steady_clock::now();
                    }
                }
            }
            std::free(event);
        }
        auto waited = std::chrono::duration<double, std::milli>((stays ? finished : std::chrono::steady_clock::now()) - start).count();
        if (done && !dropped)
            std::printf("%.3f\n", waited);
        else
            std::printf("missed\n");
        std::fflush(stdout);
        if (pieceWindow != XCB_NONE) {
            uint32_t none = 0;
            xcb_change_window_attributes(g_connection, pieceWindow, XCB_CW_EVENT_MASK, &none);
        }
        // Going away as a one-transfer copier does; staying, once the next
        // copy has taken the clipboard over.
        if (previous != XCB_NONE)
            xcb_destroy_window(g_connection, previous);
        previous = XCB_NONE;
        if (stays)
            previous = window;
        else
            xcb_destroy_window(g_connection, window);
        xcb_flush(g_connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}
