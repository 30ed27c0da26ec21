// Another program on a Wayland clipboard, for the end-to-end tests. It
// takes the clipboard through the data-control protocol, which needs no
// window and no focus, and ends when another copy replaces it.
//
//   data_control_owner silent        announce text, never deliver it (each
//                                    transfer's pipe is kept open, unwritten)
//   data_control_owner close         announce text, close each transfer's pipe
//   data_control_owner unowned TEXT  as a clipboard manager does: print
//                                    "waiting", then take the clipboard with
//                                    TEXT the moment its owner goes away and
//                                    print "ready"
//   data_control_owner secret TEXT   TEXT marked as a password manager does
//                                    (x-kde-passwordManagerHint = secret)

#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum class Mode { Silent, Close, WhenUnowned, Secret };

constexpr const char* kHint = "x-kde-passwordManagerHint";

Mode g_mode = Mode::Silent;
std::string g_text;
std::vector<int> g_heldOpen;
wl_seat* g_seat = nullptr;
zwlr_data_control_manager_v1* g_manager = nullptr;
zwlr_data_control_device_v1* g_device = nullptr;
zwlr_data_control_offer_v1* g_lastOffer = nullptr;
bool g_ownerSeen = false;
bool g_taken = false;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) { }

void WriteAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
}

void OnSend(void*, zwlr_data_control_source_v1*, const char* type, int32_t fd)
{
    switch (g_mode) {
    case Mode::Secret:
        WriteAll(fd, std::strcmp(type, kHint) == 0 ? std::string("secret") : g_text);
        break;
    case Mode::Silent:
        g_heldOpen.push_back(fd);
        return;
    case Mode::Close:
        break;
    case Mode::WhenUnowned:
        WriteAll(fd, g_text);
        break;
    }
    close(fd);
}

void OnCancelled(void*, zwlr_data_control_source_v1*) { _exit(0); }

const wl_registry_listener kRegistry = { &OnGlobal, &OnGlobalRemove };
const zwlr_data_control_source_v1_listener kSource = { &OnSend, &OnCancelled };

void TakeClipboard()
{
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(g_manager);
    zwlr_data_control_source_v1_add_listener(source, &kSource, nullptr);
    for (const char* type : { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain" })
        zwlr_data_control_source_v1_offer(source, type);
    if (g_mode == Mode::Secret)
        zwlr_data_control_source_v1_offer(source, kHint);
    zwlr_data_control_device_v1_set_selection(g_device, source);
    g_taken = true;
}

void OnDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) { }

void OnSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
{
    if (g_lastOffer)
        zwlr_data_control_offer_v1_destroy(g_lastOffer);
    g_lastOffer = offer;
    if (offer) {
        g_ownerSeen = true;
    } else if (g_mode == Mode::WhenUnowned && g_ownerSeen && !g_taken) {
        TakeClipboard();
        std::printf("ready\n");
        std::fflush(stdout);
    }
}

void OnFinished(void*, zwlr_data_control_device_v1*) { _exit(1); }

const zwlr_data_control_device_v1_listener kDevice = { &OnDataOffer, &OnSelection, &OnFinished, nullptr };

int Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s silent|close|unowned TEXT|secret TEXT\n", program);
    return 2;
}

}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "silent") == 0)
        g_mode = Mode::Silent;
    else if (argc == 2 && std::strcmp(argv[1], "close") == 0)
        g_mode = Mode::Close;
    else if (argc == 3 && std::strcmp(argv[1], "unowned") == 0)
        g_mode = Mode::WhenUnowned, g_text = argv[2];
    else if (argc == 3 && std::strcmp(argv[1], "secret") == 0)
        g_mode = Mode::Secret, g_text = argv[2];
    else
        return Usage(argv[0]);

    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!g_seat || !g_manager)
        return 1;
    g_device = zwlr_data_control_manager_v1_get_data_device(g_manager, g_seat);
    zwlr_data_control_device_v1_add_listener(g_device, &kDevice, nullptr);
    if (g_mode == Mode::WhenUnowned) {
        // The device reports the current selection at once: after this
        // round trip, the owner's going away is an event still to come.
        wl_display_roundtrip(display);
        std::printf("waiting\n");
        std::fflush(stdout);
    } else {
        TakeClipboard();
    }
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
