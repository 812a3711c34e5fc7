/*
 * Capture drives everything here: each call restarts the idle timer, and the first one opens a
 * session and returns false. What the session and the streams report goes through Later, which
 * queues it on the event loop and drops it once run_ has moved on. A grant creates the streams,
 * and later captures copy from their frames. Stop is the shared teardown; it leaves token_ alone,
 * so the next session can offer the earlier grant. After a refusal or failure quiet_ holds
 * captures back until the asking pauses.
 */
#include "PortalScreen.h"

#include "../../core/MessageBox.h"
#include "../../core/ProgramName.h"
#include "../QtToolkit.h"
#include "../x11/X11.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QWindow>

#include <unistd.h>

namespace vcl::qt::portal {

namespace {

// Qt keeps connections by name, and connecting again under a name in use returns the existing one.
// ScreenCastVersion therefore gives the name up before it returns.
const QString kBusName = QStringLiteral("huepick-portal");

QDBusConnection Connect(const std::string& address)
{
    // An empty address gives a connection that is not connected, so ScreenCastVersion answers 0
    // for it without a call.
    return address.empty() ? QDBusConnection(QString())
                           : QDBusConnection::connectToBus(QString::fromStdString(address), kBusName);
}

// The desktop centres its dialog over the program's window.
QString ParentWindow()
{
    // The window's id is written in hexadecimal without a prefix: 60817415 becomes "x11:3a00007".
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->type() != Qt::ToolTip && w->type() != Qt::Popup)
            return QStringLiteral("x11:%1").arg(w->winId(), 0, 16);
    return {};
}

// What the box says when the share ends from outside.
std::string StoppedSharing() { return "The desktop stopped sharing the screen with " + kProgramName + "."; }

}  // namespace

int ScreenCastVersion(const std::string& busAddress)
{
    int version = 0;
    {
        // The inner block ends this reference before disconnectFromBus, because Qt closes a
        // connection only when its last reference is gone.
        const QDBusConnection bus = Connect(busAddress);
        if (bus.isConnected()) {
            QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get.setArguments({kScreenCast, QStringLiteral("version")});
            // The portal may be started for this call: a few seconds, at start-up only.
            const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                version = reply.arguments().first().value<QDBusVariant>().variant().toInt();
        }
    }
    QDBusConnection::disconnectFromBus(kBusName);
    return version;
}

PortalScreen::PortalScreen(const std::string& busAddress) : bus_(Connect(busAddress))
{
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleAfter);
    QObject::connect(&idle_, &QTimer::timeout, &events_, [this] {
        quiet_ = false;
        // A session still waiting for the user stays open: the grant comes for the next press.
        if (streams_)
            Stop();
    });
    firstFrame_.setSingleShot(true);
    firstFrame_.setInterval(kFirstFrameWithin);
    QObject::connect(&firstFrame_, &QTimer::timeout, &events_, [this] {
        if (streams_ && !streams_->EveryFrameArrived())
            Ended("The desktop shares the screen with " + kProgramName + " but sends no pictures of it.");
    });
}

PortalScreen::~PortalScreen()
{
    Stop();
    QDBusConnection::disconnectFromBus(kBusName);
}

void PortalScreen::Stop()
{
    // Raising run_ makes reports that are already queued stale, so none of them reaches the next
    // session. With run 1 open, Stop makes it 2 and the next Open 3: a late report of run 1
    // matches neither.
    ++run_;
    firstFrame_.stop();
    streams_.reset();
    session_.reset();
}

template <class Call>
void PortalScreen::Later(unsigned run, Call call)
{
    // The comparison happens inside the queued call, on the thread of events_, so the streams'
    // thread can call Later without reading run_.
    QMetaObject::invokeMethod(
        &events_, [this, run, call = std::move(call)]() mutable {
            if (run == run_)
                call();
        },
        Qt::QueuedConnection);
}

void PortalScreen::Open()
{
    const unsigned run = ++run_;
    // What the session reports is handled after its own call is done, and only for this run.
    const auto later = [this, run](auto call) { Later(run, std::move(call)); };
    PortalSession::Events events;
    events.started = [this, later](int fd, std::vector<CastStreams::Stream> streams) {
        // The descriptor travels with the queued call: if that call is dropped as stale, the
        // deleter closes it. Started takes it out and leaves -1, so it is not closed twice.
        auto owned = std::shared_ptr<int>(new int(fd), [](int* f) {
            if (*f >= 0)
                close(*f);
            delete f;
        });
        later([this, owned, streams = std::move(streams)]() mutable {
            Started(std::exchange(*owned, -1), std::move(streams));
        });
    };
    events.refused = [this, later] {
        later([this] {
            Stop();
            // Set only while captures still come. If they have already paused, the next one may
            // ask the user again at once.
            quiet_ = Asking();
            OpenMessageBox(kProgramName, "The desktop did not let " + kProgramName + " read the screen.", mtError);
        });
    };
    events.failed = [later, this](const std::string& why) {
        later([this, why] { Ended("The desktop could not share the screen with " + kProgramName + ": " + why + "."); });
    };
    events.closed = [later, this] { later([this] { Ended(StoppedSharing()); }); };
    // The session keeps a reference to token_ and writes the new grant there, which is how the
    // grant survives Stop.
    session_ = std::make_unique<PortalSession>(bus_, ParentWindow(), token_, std::move(events));
}

void PortalScreen::Started(int remoteFd, std::vector<CastStreams::Stream> streams)
{
    if (!Asking()) {
        // Released while the desktop asked: the grant is kept, the share is not.
        close(remoteFd);
        Stop();
        return;
    }
    const unsigned run = run_;
    streams_ = std::make_unique<CastStreams>(remoteFd, std::move(streams),
                                             [this, run] { Later(run, [this] { Ended(StoppedSharing()); }); });
    firstFrame_.start();
}

void PortalScreen::Ended(const std::string& why)
{
    Stop();
    if (!Asking())
        return;
    // Only the idle timer clears this.
    quiet_ = true;
    OpenMessageBox(kProgramName, why, mtError);
}

bool PortalScreen::Capture(const TRect& area, PixelBuffer& out)
{
    // Restarted even while quiet_ is set: captures every 50 ms keep it set, and it clears 100 ms
    // after the last one.
    idle_.start();
    if (quiet_)
        return false;
    if (!session_) {
        Open();
        return false;
    }
    return streams_ && streams_->Capture(area, out);
}

TPoint PortalScreen::CursorPos()
{
    x11::SideConnection* side = qt::SideConnection();
    xcb_connection_t* c = side ? side->Get() : x11::Connection();
    const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(c, x11::Root());
    // When the query fails, pointer_ keeps the last known position, and that is returned.
    if (const auto reply = x11::Own(xcb_query_pointer_reply(c, cookie, nullptr)))
        pointer_ = {reply->root_x, reply->root_y};
    if (side)
        side->Answered(cookie.sequence);
    return pointer_;
}

}  // namespace vcl::qt::portal
