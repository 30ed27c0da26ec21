// A clipboard owner that announces text and never delivers it: "silent"
// keeps each transfer's pipe open without writing, "close" closes it at
// once. It takes the clipboard through the data-control protocol, which
// needs no window and no focus, and ends when another copy replaces it.

#include "wlr-data-control-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Binds the seat and data-control manager from the registry, offers three text types as the
// selection, then runs the event loop. From there the callbacks do the work: each paste request
// arrives in OnSend with a pipe, and cancellation ends the process. The globals carry the chosen
// mode and the bound objects between main and the callbacks, whose user data is unused.
bool g_silent = true;
std::vector<int> g_heldOpen;
wl_seat* g_seat = nullptr;
zwlr_data_control_manager_v1* g_manager = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) { }

// The descriptor belongs to this process once delivered. Closing it unwritten gives the reader
// end-of-file after zero bytes; holding it gives neither data nor end-of-file until the process
// exits.
void OnSend(void*, zwlr_data_control_source_v1*, const char*, int32_t fd)
{
    if (g_silent)
        g_heldOpen.push_back(fd);
    else
        close(fd);
}

void OnCancelled(void*, zwlr_data_control_source_v1*) { _exit(0); }

const wl_registry_listener kRegistry = { &OnGlobal, &OnGlobalRemove };
const zwlr_data_control_source_v1_listener kSource = { &OnSend, &OnCancelled };

}

int main(int argc, char** argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "silent") != 0 && std::strcmp(argv[1], "close") != 0)) {
        std::fprintf(stderr, "usage: %s silent|close\n", argv[0]);
        return 2;
    }
    g_silent = std::strcmp(argv[1], "silent") == 0;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
    // The registry announces globals asynchronously; without this round trip both pointers would
    // still be null at the check below.
    wl_display_roundtrip(display);
    if (!g_seat || !g_manager)
        return 1;
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(g_manager);
    zwlr_data_control_source_v1_add_listener(source, &kSource, nullptr);
    // The types must be offered before the source becomes the selection.
    for (const char* type : { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain" })
        zwlr_data_control_source_v1_offer(source, type);
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(g_manager, g_seat);
    zwlr_data_control_device_v1_set_selection(device, source);
    // Dispatching also flushes the queued requests, so the selection is only sent from here. A
    // lost connection returns -1 and ends the loop.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
