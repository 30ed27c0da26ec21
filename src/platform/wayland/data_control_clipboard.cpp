#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/data_control_protocols.h"

#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace wayland {

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    uint32_t extName = 0;
    uint32_t wlrName = 0;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    // The first seat is the user's; a second one (rare) has a clipboard of its own.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, "ext_data_control_manager_v1") == 0) {
        // Spelt out: a build that does not know the protocol still tells the
        // user that the compositor offers it.
        globals->extName = name;
    } else if (std::strcmp(interface, WlrDataControl::kName) == 0) {
        globals->wlrName = name;
    }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) { }

const wl_registry_listener kRegistryListener = { &OnGlobal, &OnGlobalRemove };

// One device on the seat's clipboard through protocol P. Offers arrive as
// objects with their types announced one by one, then the selection event
// names the one that now holds the clipboard.
template<typename P>
class Session final : public DataControlClipboard {
public:
    Session(wl_display* display, wl_registry* registry, wl_seat* seat, typename P::Manager* manager)
        : m_display(display)
        , m_registry(registry)
        , m_seat(seat)
        , m_manager(manager)
        , m_device(P::GetDevice(manager, seat))
    {
        P::Listen(m_device, &kDeviceListener, this);
    }

    ~Session() override
    {
        DropCurrent();
        if (m_device)
            P::Destroy(m_device);
        P::Destroy(m_manager);
        wl_seat_destroy(m_seat);
        wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
    }

    int Fd() const override { return wl_display_get_fd(m_display); }

    bool Dispatch() override
    {
        while (wl_display_prepare_read(m_display) != 0)
            wl_display_dispatch_pending(m_display);
        wl_display_flush(m_display);
        // Called when the socket is readable; with nothing there this returns at once.
        if (wl_display_read_events(m_display) < 0)
            return false;
        return wl_display_dispatch_pending(m_display) >= 0 && Alive();
    }

    bool Roundtrip() override { return wl_display_roundtrip(m_display) >= 0 && Alive(); }

    int Receive(const std::string& type) override
    {
        if (!m_current)
            return -1;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        P::Receive(m_current->offer, type.c_str(), ends[1]);
        // The owner holds its own copy of the write end now; closing ours
        // lets the read see the end of the data when the owner is done.
        close(ends[1]);
        wl_display_flush(m_display);
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        return ends[0];
    }

private:
    struct Offer {
        typename P::Offer* offer;
        std::vector<std::string> types;
    };

    bool Alive() const { return m_device && wl_display_get_error(m_display) == 0; }

    void DropCurrent()
    {
        if (!m_current)
            return;
        P::Destroy(m_current->offer);
        delete m_current;
        m_current = nullptr;
    }

    static Offer* RecordOf(typename P::Offer* offer)
    {
        return static_cast<Offer*>(wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(offer)));
    }

    static void OnType(void* data, typename P::Offer*, const char* type)
    {
        static_cast<Offer*>(data)->types.emplace_back(type);
    }

    static void OnDataOffer(void*, typename P::Device*, typename P::Offer* offer)
    {
        P::Listen(offer, &kOfferListener, new Offer { offer, {} });
    }

    static void OnSelection(void* data, typename P::Device*, typename P::Offer* offer)
    {
        auto* self = static_cast<Session*>(data);
        Offer* next = offer ? RecordOf(offer) : nullptr;
        if (next != self->m_current)
            self->DropCurrent();
        self->m_current = next;
        self->SelectionChanged(next != nullptr, next ? next->types : std::vector<std::string>());
    }

    static void OnFinished(void* data, typename P::Device* device)
    {
        auto* self = static_cast<Session*>(data);
        P::Destroy(device);
        self->m_device = nullptr;
    }

    // Only the clipboard is watched; offers for the primary selection are let go.
    static void OnPrimarySelection(void*, typename P::Device*, typename P::Offer* offer)
    {
        if (!offer)
            return;
        delete RecordOf(offer);
        P::Destroy(offer);
    }

    static constexpr typename P::OfferListener kOfferListener = { &OnType };
    static constexpr typename P::DeviceListener kDeviceListener = { &OnDataOffer, &OnSelection, &OnFinished, &OnPrimarySelection };

    wl_display* m_display;
    wl_registry* m_registry;
    wl_seat* m_seat;
    typename P::Manager* m_manager;
    typename P::Device* m_device;
    Offer* m_current = nullptr;
};

template<typename P>
std::unique_ptr<DataControlClipboard> Open(wl_display* display, wl_registry* registry, wl_seat* seat, uint32_t name)
{
    auto* manager = static_cast<typename P::Manager*>(wl_registry_bind(registry, name, P::ManagerInterface(), P::kVersion));
    auto session = std::make_unique<Session<P>>(display, registry, seat, manager);
    // The compositor names the current selection right after the device is
    // made; knowing it before returning lets the text already on the
    // clipboard be seen at once.
    if (!session->Roundtrip())
        return nullptr;
    return session;
}

}

std::unique_ptr<DataControlClipboard> DataControlClipboard::Connect(std::string& why)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* socket = std::getenv("WAYLAND_SOCKET");
    if ((!name || !*name) && (!socket || !*socket)) {
        why = "this is no Wayland session (WAYLAND_DISPLAY is not set)";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        why = std::string("the Wayland compositor cannot be reached (WAYLAND_DISPLAY=") + (name ? name : "") + ")";
        return nullptr;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    bool answered = wl_display_roundtrip(display) >= 0;
    auto giveUp = [&](const char* reason) {
        why = reason;
        if (globals.seat)
            wl_seat_destroy(globals.seat);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return nullptr;
    };
    if (!answered)
        return giveUp("the Wayland compositor closed the connection");
    if (!globals.extName && !globals.wlrName)
        return giveUp("the Wayland compositor offers no data-control protocol (ext-data-control-v1 or wlr-data-control)");
    if (!globals.seat)
        return giveUp("the Wayland compositor has no seat");

    std::unique_ptr<DataControlClipboard> clipboard;
#ifdef LINKWEIR_HAVE_EXT_DATA_CONTROL
    if (globals.extName)
        clipboard = Open<ExtDataControl>(display, registry, globals.seat, globals.extName);
    else
#endif
    if (globals.wlrName)
        clipboard = Open<WlrDataControl>(display, registry, globals.seat, globals.wlrName);
    else
        return giveUp("the Wayland compositor offers only ext-data-control-v1, which this build does not know");
    if (!clipboard)
        why = "the Wayland compositor closed the connection";
    return clipboard;
}

}
