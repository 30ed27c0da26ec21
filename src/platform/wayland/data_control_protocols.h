/*
 * Maps the generated C bindings of each protocol onto one set of type and function names, so that
 * the session template can take either struct as its parameter P. The structs hold no state: the
 * session binds the manager, gets a device from it, listens to that device and then to each offer
 * it announces, and owns all the proxies it gets this way.
 */
#pragma once

// The two data-control protocols differ only in their names: the standard
// ext-data-control-v1 and the wlroots one that came first. Each is described
// here once so one client serves both.

#include "wlr-data-control-unstable-v1-client.h"
#ifdef LINKWEIR_HAVE_EXT_DATA_CONTROL
#include "ext-data-control-v1-client.h"
#endif

namespace wayland {

struct WlrDataControl {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using Offer = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using OfferListener = zwlr_data_control_offer_v1_listener;

    static constexpr const char* kName = "zwlr_data_control_manager_v1";
    static const wl_interface* ManagerInterface() { return &zwlr_data_control_manager_v1_interface; }
    // Version 2 adds the primary selection, which is not watched.
    static constexpr uint32_t kVersion = 1;

    static Device* GetDevice(Manager* manager, wl_seat* seat) { return zwlr_data_control_manager_v1_get_data_device(manager, seat); }
    static void Destroy(Manager* manager) { zwlr_data_control_manager_v1_destroy(manager); }
    static void Destroy(Device* device) { zwlr_data_control_device_v1_destroy(device); }
    // Frees only the proxy. The record attached to it by Listen() is the caller's to delete, and
    // must be looked up before this call.
    static void Destroy(Offer* offer) { zwlr_data_control_offer_v1_destroy(offer); }
    static void Listen(Device* device, const DeviceListener* listener, void* data) { zwlr_data_control_device_v1_add_listener(device, listener, data); }
    // libwayland keeps the `listener` pointer rather than a copy, so the table must outlive the
    // offer; `data` becomes the proxy's user data, from which the session finds its record again.
    static void Listen(Offer* offer, const OfferListener* listener, void* data) { zwlr_data_control_offer_v1_add_listener(offer, listener, data); }
    // The request is only queued until the display is flushed. libwayland duplicates `fd` for
    // sending, so the caller still has to close its own.
    static void Receive(Offer* offer, const char* type, int fd) { zwlr_data_control_offer_v1_receive(offer, type, fd); }
};

#ifdef LINKWEIR_HAVE_EXT_DATA_CONTROL
// Preferred over the wlroots protocol when the compositor offers both.
struct ExtDataControl {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using Offer = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using OfferListener = ext_data_control_offer_v1_listener;

    static constexpr const char* kName = "ext_data_control_manager_v1";
    static const wl_interface* ManagerInterface() { return &ext_data_control_manager_v1_interface; }
    // Here version 1 already reports the primary selection, so the device listener needs a handler
    // that disposes of those offers.
    static constexpr uint32_t kVersion = 1;

    static Device* GetDevice(Manager* manager, wl_seat* seat) { return ext_data_control_manager_v1_get_data_device(manager, seat); }
    static void Destroy(Manager* manager) { ext_data_control_manager_v1_destroy(manager); }
    static void Destroy(Device* device) { ext_data_control_device_v1_destroy(device); }
    static void Destroy(Offer* offer) { ext_data_control_offer_v1_destroy(offer); }
    static void Listen(Device* device, const DeviceListener* listener, void* data) { ext_data_control_device_v1_add_listener(device, listener, data); }
    static void Listen(Offer* offer, const OfferListener* listener, void* data) { ext_data_control_offer_v1_add_listener(offer, listener, data); }
    static void Receive(Offer* offer, const char* type, int fd) { ext_data_control_offer_v1_receive(offer, type, fd); }
};
#endif

}
