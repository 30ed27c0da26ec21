// A clipboard owner for the end-to-end tests: another program that copies
// a text, and can misbehave in the ways real programs do.
//
//   clipboard_owner [options] TEXT
//     --target NAME   announce the text under NAME (repeatable; default UTF8_STRING)
//     --refuse        announce the text but refuse every transfer of it
//     --silent        announce the text but never answer for it
//     --once          serve one transfer of the text, then quit
//     --again         after the first transfer of the text, take the clipboard
//                     again with the time stamp it already holds it by
//     --then TEXT2    at once hand the clipboard to a second window offering TEXT2
//     --when-unowned  as a clipboard manager does: print "waiting", then take
//                     the clipboard the moment its owner goes away
//     --pieces N MS   send the text in N pieces (INCR), each MS milliseconds
//                     after the reader took the one before, as a slow
//                     connection does
//     --secret        mark the copy as a password manager does
//                     (x-kde-passwordManagerHint = secret)
//     --refuse-hint   list x-kde-passwordManagerHint but refuse it, as a
//                     compositor's bridge denying reads does
//     --burst N       take the clipboard N times at once, from N windows;
//                     all but the last offer TEXT with " #i" added
//
// Prints "ready" once it owns the clipboard; quits when it loses it.

#include "support/xcb_selection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

namespace {

xcb_connection_t* g_connection;

xcb_atom_t Atom(const char* name) { return InternAtom(g_connection, name); }

xcb_window_t MakeWindow()
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_connection)).data;
    xcb_window_t window = xcb_generate_id(g_connection);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(g_connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

xcb_window_t SelectionOwner(xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(g_connection,
        xcb_get_selection_owner(g_connection, selection), nullptr);
    xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

// The server's time now, from the notice of a property change.
xcb_timestamp_t ServerTime(xcb_window_t window)
{
    xcb_change_property(g_connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(g_connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(g_connection)) {
        bool found = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        xcb_timestamp_t time = found ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (found)
            return time;
    }
    std::exit(2);
}

// Ends the program once the server has taken in everything it was sent, as
// a program ending with Xlib's XCloseDisplay (xclip) does: one that exits
// straight after its last answer may lose it on a busy server.
int Quit()
{
    std::free(xcb_get_input_focus_reply(g_connection, xcb_get_input_focus(g_connection), nullptr));
    xcb_disconnect(g_connection);
    return 0;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> targetNames;
    bool refuse = false, silent = false, once = false, again = false;
    std::string text, secondText;
    bool handOver = false, whenUnowned = false, secret = false, refuseHint = false;
    int burst = 1;
    int pieces = 0;
    std::chrono::milliseconds pieceDelay {};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--target" && i + 1 < argc)
            targetNames.push_back(argv[++i]);
        else if (arg == "--refuse")
            refuse = true;
        else if (arg == "--silent")
            silent = true;
        else if (arg == "--once")
            once = true;
        else if (arg == "--again")
            again = true;
        else if (arg == "--when-unowned")
            whenUnowned = true;
        else if (arg == "--secret")
            secret = true;
        else if (arg == "--refuse-hint")
            refuseHint = true;
        else if (arg == "--burst" && i + 1 < argc)
            burst = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--pieces" && i + 2 < argc)
            pieces = std::max(1, std::atoi(argv[i + 1])), pieceDelay = std::chrono::milliseconds(std::atoi(argv[i + 2])), i += 2;
        else if (arg == "--then" && i + 1 < argc)
            handOver = true, secondText = argv[++i];
        else
            text = arg;
    }
    if (targetNames.empty())
        targetNames.push_back("UTF8_STRING");

    g_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(g_connection))
        return 2;
    xcb_atom_t clipboard = Atom("CLIPBOARD");
    xcb_atom_t targetsAtom = Atom("TARGETS");
    xcb_atom_t hintAtom = Atom("x-kde-passwordManagerHint");
    std::vector<xcb_atom_t> targets;
    for (const std::string& name : targetNames)
        targets.push_back(Atom(name.c_str()));

    xcb_window_t first = MakeWindow();
    xcb_window_t second = handOver ? MakeWindow() : XCB_NONE;
    if (whenUnowned) {
        std::printf("waiting\n");
        std::fflush(stdout);
        while (SelectionOwner(clipboard) != XCB_NONE)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    xcb_timestamp_t time = ServerTime(first);
    // A burst: earlier windows each hold the clipboard for no time at all.
    std::vector<xcb_window_t> earlier;
    for (int i = 1; i < burst; ++i) {
        earlier.push_back(MakeWindow());
        xcb_set_selection_owner(g_connection, earlier.back(), clipboard, XCB_CURRENT_TIME);
    }
    xcb_set_selection_owner(g_connection, first, clipboard, burst > 1 ? XCB_CURRENT_TIME : time);
    if (handOver)
        xcb_set_selection_owner(g_connection, second, clipboard, XCB_CURRENT_TIME);
    if (SelectionOwner(clipboard) != (handOver ? second : first))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);

    // The transfer under way in pieces, if any (a reader's window): the
    // reader's property, and how much of the text it has.
    struct Incremental {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        xcb_atom_t target = XCB_NONE;
        size_t sent = 0;
    };
    Incremental incremental;

    while (xcb_generic_event_t* event = xcb_wait_for_event(g_connection)) {
        uint8_t type = event->response_type & 0x7F;
        // The server tells only when another program takes the clipboard.
        if (type == XCB_SELECTION_CLEAR)
            return Quit();
        if (type == XCB_PROPERTY_NOTIFY && incremental.requestor != XCB_NONE) {
            // The reader deleting the property asks for the next piece; an
            // empty one ends the text.
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == incremental.requestor && notify->atom == incremental.property
                && notify->state == XCB_PROPERTY_DELETE) {
                std::this_thread::sleep_for(pieceDelay);
                size_t pieceSize = (text.size() + pieces - 1) / pieces;
                size_t size = std::min(pieceSize, text.size() - incremental.sent);
                xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, incremental.requestor, incremental.property,
                    incremental.target, 8, static_cast<uint32_t>(size), text.data() + incremental.sent);
                xcb_flush(g_connection);
                incremental.sent += size;
                if (size == 0) {
                    incremental = {};
                    if (once)
                        return Quit();
                }
            }
        }
        if (type != XCB_SELECTION_REQUEST) {
            std::free(event);
            continue;
        }
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
        bool served = false;
        bool answer = true;
        if (request->target == targetsAtom) {
            std::vector<xcb_atom_t> offered { targetsAtom };
            offered.insert(offered.end(), targets.begin(), targets.end());
            if (secret || refuseHint)
                offered.push_back(hintAtom);
            xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                static_cast<uint32_t>(offered.size()), offered.data());
        } else if (secret && request->target == hintAtom) {
            xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_STRING, 8, 6, "secret");
        } else if (std::find(targets.begin(), targets.end(), request->target) != targets.end() && !refuse && !silent) {
            std::string bytes = request->owner == second && handOver ? secondText : text;
            auto early = std::find(earlier.begin(), earlier.end(), request->owner);
            if (early != earlier.end())
                bytes += " #" + std::to_string(early - earlier.begin() + 1);
            if (pieces > 0) {
                uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(g_connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
                uint32_t size = static_cast<uint32_t>(bytes.size());
                xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, Atom("INCR"), 32, 1, &size);
                incremental = Incremental { request->requestor, property, request->target, 0 };
            } else {
                xcb_change_property(g_connection, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                    static_cast<uint32_t>(bytes.size()), bytes.data());
                served = true;
            }
        } else if (silent && std::find(targets.begin(), targets.end(), request->target) != targets.end()) {
            answer = false;
        } else {
            property = XCB_NONE;
        }
        if (answer)
            AnswerSelectionRequest(g_connection, *request, property);
        std::free(event);
        if (served && once)
            return Quit();
        if (served && again) {
            again = false;
            xcb_set_selection_owner(g_connection, first, clipboard, time);
            xcb_flush(g_connection);
        }
    }
    return 0;
}
