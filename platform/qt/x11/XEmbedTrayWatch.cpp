/*
 * Learns which window owns the tray selection of the default X screen and keeps that answer
 * current. The constructor opens a private connection, subscribes to owner changes, reads the
 * present owner and only then hands the socket to a notifier. From there ReadEvents updates owner_
 * and runs the callback. Any early return leaves owner_ at none and no notifier, so the callback
 * never runs.
 */
#include "XEmbedTrayWatch.h"

#include "X11.h"

#include <xcb/xfixes.h>

#include <string>

namespace vcl::qt::x11 {

XEmbedTrayWatch::XEmbedTrayWatch(std::function<void()> changed)
    : connection_(nullptr, &xcb_disconnect), changed_(std::move(changed))
{
    if (!x11::Connection())
        return;
    int screenNumber = 0;
    connection_.reset(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* c = connection_.get();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xcb_connection_has_error(c) || !xfixes || !xfixes->present) {
        connection_.reset();
        return;
    }
    // XFixes expects a client to negotiate a version before its other requests; the reply itself
    // is not used.
    x11::Own(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    // The server assigns extension event numbers at run time, so the code is the extension's base
    // plus the offset.
    selectionNotify_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);

    const xcb_atom_t selection = x11::Intern(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    if (selection == XCB_ATOM_NONE) {
        connection_.reset();
        return;
    }
    // Selected before the owner is read, so that no change in between goes unseen.
    const xcb_window_t listener = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, listener, x11::NthScreen(c, screenNumber).root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, listener, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const auto owner = x11::Own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    owner_ = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    // Changes queued before that reply are older than what it says.
    while (x11::Own(xcb_poll_for_queued_event(c))) {
    }

    // Events already read into xcb's queue would not make the socket readable, so the queue is
    // emptied before this.
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

void XEmbedTrayWatch::ReadEvents()
{
    bool changed = false;
    while (const auto event = x11::Own(xcb_poll_for_event(connection_.get()))) {
        // The top bit only marks events sent by another client, so it is masked off.
        if ((event->response_type & 0x7F) != selectionNotify_)
            continue;
        owner_ = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get())->owner;
        changed = true;
    }
    // A broken connection's socket can stay readable and would fire the notifier endlessly; owner_
    // keeps its last value.
    if (xcb_connection_has_error(connection_.get()))
        notifier_->setEnabled(false);
    // Several changes read in one go give one call, made once owner_ holds the latest.
    if (changed)
        changed_();
}

}  // namespace vcl::qt::x11
