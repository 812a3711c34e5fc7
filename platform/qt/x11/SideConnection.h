// The backend's own connection to the X server, beside Qt's: nothing that goes over it (the
// screen's pixels, the windows' pictures) wakes Qt's event thread. The server handles a
// client's requests in order, so a reply read on it says that all sent before it are done.
#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace vcl::qt::x11 {

class SideConnection {
public:
    // nullptr where the server refuses one more client (at its client limit, say).
    static std::unique_ptr<SideConnection> Open();

    xcb_connection_t* Get() const { return connection_.get(); }
    // The reply or error to the request of that sequence number has been read.
    void Answered(unsigned sequence);
    // Returns once the server has handled the request of that number: at once where a later
    // one was answered, else after one round trip.
    void AwaitHandled(unsigned sequence);

private:
    explicit SideConnection(xcb_connection_t* c) : connection_(c, &xcb_disconnect) {}

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    unsigned answered_ = 0;  // no request has number 0
};

}  // namespace vcl::qt::x11
