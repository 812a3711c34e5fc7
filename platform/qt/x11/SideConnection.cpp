#include "SideConnection.h"

#include "X11.h"

namespace vcl::qt::x11 {

std::unique_ptr<SideConnection> SideConnection::Open()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<SideConnection>(new SideConnection(c));
}

void SideConnection::Answered(unsigned sequence)
{
    // Sequence numbers wrap; a difference of less than half their range says which is later.
    if (static_cast<int>(sequence - answered_) > 0)
        answered_ = sequence;
    // Nothing asks for events here: what is queued are errors of requests without a reply
    // (a picture put into a window that has just gone), of no further use.
    while (Own(xcb_poll_for_queued_event(connection_.get()))) {
    }
}

void SideConnection::AwaitHandled(unsigned sequence)
{
    if (static_cast<int>(answered_ - sequence) >= 0)
        return;
    xcb_connection_t* c = connection_.get();
    const auto cookie = xcb_get_input_focus(c);
    // No reply where the connection broke: then the server reads nothing any more either.
    Own(xcb_get_input_focus_reply(c, cookie, nullptr));
    Answered(cookie.sequence);
}

}  // namespace vcl::qt::x11
