// The screen of a GNOME or KDE Wayland session: pixels from the desktop's ScreenCast portal,
// the pointer from its Xwayland. The first ask of a run opens a portal session, where the
// desktop asks the user once; the streams run only while the tick asks, and a while after the
// last ask they stop, so an idle program shares nothing and wakes for nothing.
// Not done: KDE's pixels are unchecked (its headless compositor sent none here); buffers in
// shared memory only; on a scaled monitor an area spanning it and another fails; the grant is
// kept in memory only, so each run asks once.
#pragma once

#include "CastStreams.h"
#include "PortalSession.h"

#include <vcl/ScreenSource.h>

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

namespace vcl::qt::portal {

// The ScreenCast portal's version on the bus at that address; 0 where there is none.
int ScreenCastVersion(const std::string& busAddress);

class PortalScreen final : public ScreenSource {
public:
    explicit PortalScreen(const std::string& busAddress);
    ~PortalScreen() override;
    PortalScreen(const PortalScreen&) = delete;
    PortalScreen& operator=(const PortalScreen&) = delete;

    // The area out of the streams' newest frames; false while the desktop asks the user, until
    // the first frames arrive, and after the share ended. Never waits.
    bool Capture(const TRect& area, PixelBuffer& out) override;
    // The X server's pointer position, which on an unscaled session is the streams' too.
    TPoint CursorPos() override;

    // How long after the last ask the streams stop.
    static constexpr std::chrono::milliseconds kIdleAfter{100};
    // How long running streams may go without a first frame before the user is told.
    static constexpr std::chrono::milliseconds kFirstFrameWithin{2000};

private:
    // Runs `call` on the program's thread once the current event is done, if run `run` is
    // still the current one.
    template <class Call>
    void Later(unsigned run, Call call);
    void Open();
    void Started(int remoteFd, std::vector<CastStreams::Stream> streams);
    // The session or its streams end: where the tick still asks, nothing is asked again
    // until it pauses, and the user is told why.
    void Ended(const std::string& why);
    void Stop();
    bool Asking() const { return idle_.isActive(); }

    QDBusConnection bus_;
    std::string token_;  // the desktop's grant for this run, in memory only
    QTimer idle_;
    QTimer firstFrame_;
    QObject events_;     // receives what the session and the streams report, on Qt's loop
    unsigned run_ = 0;   // which session a report is about
    bool quiet_ = false;
    std::unique_ptr<PortalSession> session_;
    std::unique_ptr<CastStreams> streams_;
    TPoint pointer_;
};

}  // namespace vcl::qt::portal
