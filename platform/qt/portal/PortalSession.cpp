/*
 * Takes the portal through CreateSession, SelectSources, Start and OpenPipeWireRemote without
 * blocking the event loop. The first three go out through Ask, and their answers arrive as signals
 * in Response, where step_ tells which call was answered and what to send next. The fourth is
 * answered by its own reply, which carries the descriptor. One request is awaited at a time, in
 * request_. The owner hears of the outcome through Events, and step_ at Done silences later
 * failures.
 */
#include "PortalSession.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace vcl::qt::portal {

namespace {

// The portal's codes in a Response: 0 granted, 1 cancelled by the user, 2 otherwise ended.
constexpr uint kCancelled = 1;

QDBusMessage Call(const QString& path, const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(kService, path, interface, method);
}

// A position or size, (ii) in the stream's properties.
TPoint Pair(const QVariant& value)
{
    // A missing property arrives as an invalid variant, which does not convert, and p stays as
    // constructed.
    TPoint p;
    if (value.canConvert<QDBusArgument>()) {
        // The const matters: QDBusArgument has const overloads that read and non-const ones that
        // write.
        const auto argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> p.X >> p.Y;
        argument.endStructure();
    }
    return p;
}

// Start's streams, a(ua{sv}): each node with its monitor's place.
std::vector<CastStreams::Stream> StreamsOf(const QVariant& value)
{
    std::vector<CastStreams::Stream> streams;
    // A missing or odd value gives an empty list, which Response reports as a failure.
    if (!value.canConvert<QDBusArgument>())
        return streams;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        // The size is read as a point too: X is the width and Y the height.
        const TPoint at = Pair(properties.value(QStringLiteral("position"))), size = Pair(properties.value(QStringLiteral("size")));
        streams.push_back({node, Bounds(at.X, at.Y, size.X, size.Y)});
    }
    argument.endArray();
    return streams;
}

}  // namespace

// The token is held by reference and written when Start is answered, so the caller's string must
// outlive the session.
PortalSession::PortalSession(const QDBusConnection& bus, QString parent, std::string& token, Events events)
    : bus_(bus), parent_(std::move(parent)), token_(token), events_(std::move(events))
{
    Ask(QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QStringLiteral("huepick%1").arg(reinterpret_cast<quintptr>(this))}});
}

PortalSession::~PortalSession()
{
    // request_ is set only while an answer is outstanding. The signal is disconnected before Close
    // is sent, and send does not wait for a reply.
    if (!request_.isEmpty()) {
        Listen(request_, "org.freedesktop.portal.Request", "Response", SLOT(Response(uint, QVariantMap)), false);
        bus_.send(Call(request_, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close")));
    }
    if (!session_.isEmpty()) {
        Listen(session_, "org.freedesktop.portal.Session", "Closed", SLOT(Closed(QVariantMap)), false);
        bus_.send(Call(session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    }
}

// Qt finds the connection to remove by the same path, interface, signal and slot it was made with,
// so both directions must pass identical text.
void PortalSession::Listen(const QString& path, const char* interface, const char* signal, const char* slot, bool on)
{
    if (on)
        bus_.connect(kService, path, QLatin1String(interface), QLatin1String(signal), this, slot);
    else
        bus_.disconnect(kService, path, QLatin1String(interface), QLatin1String(signal), this, slot);
}

void PortalSession::Ask(const QString& method, QVariantList arguments, QVariantMap options)
{
    // The request's path follows from our name on the bus and the token: listened for first,
    // so a quick answer is not missed.
    const QString handle = QStringLiteral("huepick%1").arg(++asked_);
    // A bus name of ":1.42" loses its colon and becomes "1_42", so the first request is awaited at
    // /org/freedesktop/portal/desktop/request/1_42/huepick1.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    request_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handle;
    Listen(request_, "org.freedesktop.portal.Request", "Response", SLOT(Response(uint, QVariantMap)), true);
    // The portal builds the request's path from this token, so it must be the handle used above.
    // The options go last in each call's arguments.
    options.insert(QStringLiteral("handle_token"), handle);
    QDBusMessage call = Call(kPath, kScreenCast, method);
    arguments.append(options);
    call.setArguments(arguments);
    // Only an error matters in this reply, since the result comes through Response. As a child of
    // the session the watcher goes with it, so the handler cannot run on a deleted object.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            Fail(w->error().message().toStdString());
    });
}

void PortalSession::Response(uint code, const QVariantMap& results)
{
    // A request answers once. It is forgotten before the next Ask overwrites request_, and so that
    // the destructor does not close a finished one.
    Listen(request_, "org.freedesktop.portal.Request", "Response", SLOT(Response(uint, QVariantMap)), false);
    request_.clear();
    // Cancelling counts as the user's refusal only while Start is awaited; at an earlier step the
    // same code falls through to Fail.
    if (code == kCancelled && step_ == Step::Starting) {
        step_ = Step::Done;
        events_.refused();
        return;
    }
    if (code != 0)
        return Fail("the desktop ended the request");
    switch (step_) {
    case Step::Creating:
        session_ = results.value(QStringLiteral("session_handle")).toString();
        if (session_.isEmpty())
            return Fail("the desktop gave no session");
        Listen(session_, "org.freedesktop.portal.Session", "Closed", SLOT(Closed(QVariantMap)), true);
        step_ = Step::Selecting;
        {
            QVariantMap options{{QStringLiteral("types"), 1u},          // monitors
                                {QStringLiteral("multiple"), true},     // all of them at once
                                {QStringLiteral("cursor_mode"), 1u},    // hidden
                                {QStringLiteral("persist_mode"), 1u}};  // while the program runs
            // Empty on the first session of a run; later ones offer the earlier grant, so that the
            // desktop can skip its dialog.
            if (!token_.empty())
                options.insert(QStringLiteral("restore_token"), QString::fromStdString(token_));
            Ask(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session_))}, options);
        }
        break;
    case Step::Selecting:
        step_ = Step::Starting;
        Ask(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(session_)), parent_}, {});
        break;
    case Step::Starting: {
        // An answer without a token leaves the old one in place.
        if (const QString token = results.value(QStringLiteral("restore_token")).toString(); !token.isEmpty())
            token_ = token.toStdString();
        auto streams = StreamsOf(results.value(QStringLiteral("streams")));
        if (streams.empty())
            return Fail("the desktop shares no monitor");
        step_ = Step::Opening;
        // This method has no request object, so it bypasses Ask. The streams wait in the handler
        // until the descriptor arrives.
        QDBusMessage call = Call(kPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
        call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap{}});
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, streams = std::move(streams)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
                    // The reply closes its own descriptor when it is destroyed, so a duplicate is
                    // handed on. It is numbered 3 or higher, clear of the standard streams, and is
                    // closed on exec.
                    const int fd = reply.isValid() ? fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
                    if (fd < 0)
                        return Fail(reply.isError() ? reply.error().message().toStdString() : "no PipeWire remote");
                    step_ = Step::Done;
                    events_.started(fd, streams);
                });
        break;
    }
    default: break;
    }
}

void PortalSession::Closed(const QVariantMap&)
{
    // With session_ cleared, the destructor does not send Close for a session that is already
    // gone.
    Listen(session_, "org.freedesktop.portal.Session", "Closed", SLOT(Closed(QVariantMap)), false);
    session_.clear();
    step_ = Step::Done;
    events_.closed();
}

void PortalSession::Fail(const std::string& why)
{
    // The first ending wins: a failure after success, refusal, closing or another failure is not
    // reported.
    if (step_ == Step::Done)
        return;
    step_ = Step::Done;
    events_.failed(why);
}

}  // namespace vcl::qt::portal
