#include "QtAccessibilityBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <cstdlib>

namespace vcl::qt {

namespace {

// The launcher's object on the session bus, which holds the status and the bus's address.
constexpr QLatin1StringView kService("org.a11y.Bus"), kPath("/org/a11y/bus"), kStatus("org.a11y.Status");
constexpr QLatin1StringView kProperties("org.freedesktop.DBus.Properties"), kConnectionName("huepick-accessibility");
// A bus that does not answer holds up the start for no longer than this.
constexpr int kTimeoutMs = 1000;

QDBusMessage ToBus(const QString& interface, const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments);
    // The launcher is the desktop's to start, never ours.
    message.setAutoStartService(false);
    return message;
}

QDBusMessage StatusRequest() { return ToBus(kProperties, QStringLiteral("GetAll"), {kStatus}); }

// On as a screen reader turns it on, or as a desktop turns on accessibility for every program.
bool StatusOn(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    return properties.value(QStringLiteral("IsEnabled")).toBool() ||
           properties.value(QStringLiteral("ScreenReaderEnabled")).toBool();
}

// Qt's accessibility bridge, made when first asked for.
QPlatformAccessibility* Bridge()
{
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

// Starts the bridge on the accessibility bus that AT_SPI_BUS_ADDRESS names. Qt 6.4's bridge
// connects there but tells itself so before it listens, and so never registers: it is told
// again once the loop runs (later versions do that themselves; twice does no harm).
void StartBridge()
{
    if (auto* object = dynamic_cast<QObject*>(Bridge()))
        QMetaObject::invokeMethod(object, "enabledChanged", Qt::QueuedConnection, Q_ARG(bool, true));
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& sessionBus)
{
    // Where the user named the accessibility bus, that is the user's choice.
    if (std::getenv("AT_SPI_BUS_ADDRESS")) {
        reachable_ = true;
        StartBridge();
        return;
    }
    if (sessionBus.empty())
        return;
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(sessionBus), kConnectionName));
    const auto give_up = [this] {
        bus_.reset();
        QDBusConnection::disconnectFromBus(kConnectionName);
    };
    if (!bus_->isConnected() || !bus_->interface()->isServiceRegistered(kService).value() ||
        !StatusOn(bus_->call(StatusRequest(), QDBus::Block, kTimeoutMs))) {
        give_up();
        return;
    }
    const QDBusMessage address = bus_->call(ToBus(kService, QStringLiteral("GetAddress")), QDBus::Block, kTimeoutMs);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().value(0).toString().isEmpty()) {
        give_up();
        return;
    }
    setenv("AT_SPI_BUS_ADDRESS", address.arguments().value(0).toString().toLocal8Bit().constData(), 1);
    reachable_ = true;
    StartBridge();

    statusChanged_.setSingleShot(true);
    statusChanged_.setInterval(0);
    QObject::connect(&statusChanged_, &QTimer::timeout, [this] { AskStatus(); });
    bus_->connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), &statusChanged_, SLOT(start()));
}

AccessibilityBus::~AccessibilityBus()
{
    if (!bus_)
        return;
    bus_.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void AccessibilityBus::AskStatus()
{
    // Off, the bridge sends nothing more; it keeps answering a reader that still asks.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(StatusRequest()), &statusChanged_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher] {
        if (QPlatformAccessibility* bridge = Bridge())
            bridge->setActive(StatusOn(watcher->reply()));
        watcher->deleteLater();
    });
}

}  // namespace vcl::qt
