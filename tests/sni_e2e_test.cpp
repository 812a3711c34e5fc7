// HUEPICK on a StatusNotifierItem host: a small host of the test's own registers as the watcher
// on a private session bus; HUEPICK's icon registers there, and two quick activations, which
// is all such a host sends for a double click, end the program.
#include "support/XSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>

using namespace testing_support;

namespace {

constexpr auto kWatcher = "org.kde.StatusNotifierWatcher";

// The watcher's side of the protocol, as far as an item needs it to register.
class Watcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierWatcher\">"
                              "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/></method>"
                              "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                              "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                              "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == "RegisterStatusNotifierItem") {
            const QString item = message.arguments().value(0).toString();
            // An item may give its object path instead of its name: then the sender is the name.
            registered = item.startsWith('/') ? message.service() : item;
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == "Get") {
            const QString property = message.arguments().value(1).toString();
            const QVariant value = property == "ProtocolVersion" ? QVariant(0) : QVariant(true);
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

    QString registered;
};

bool Spin(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

}  // namespace

TEST(StatusNotifierHost, IconRegistersAndTwoQuickActivationsEndTheProgram)
{
    XSession x;
    const std::string bus = x.Path("bus");
    std::filesystem::remove(bus);
    Process daemon({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus});
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(bus); }));
    const QString address = QString::fromStdString("unix:path=" + bus);

    QDBusConnection host = QDBusConnection::connectToBus(address, "host");
    ASSERT_TRUE(host.isConnected());
    Watcher watcher;
    ASSERT_TRUE(host.registerVirtualObject("/StatusNotifierWatcher", &watcher));
    ASSERT_TRUE(host.registerService(kWatcher));

    auto env = x.Env();
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
    Process picker({HUEPICK_BINARY}, env, x.Path("huepick.log"));
    ASSERT_TRUE(Spin([&] { return !watcher.registered.isEmpty(); }, 10000)) << "the icon did not register";

    for (int i = 0; i < 2; ++i)
        host.asyncCall(QDBusMessage::createMethodCall(watcher.registered, "/StatusNotifierItem",
                                                      "org.kde.StatusNotifierItem", "Activate")
                       << 0 << 0);
    EXPECT_TRUE(Spin([&] { return !picker.Running(); }, 3000));
    EXPECT_EQ(picker.WaitFor(std::chrono::milliseconds(0)), 0);
    QDBusConnection::disconnectFromBus("host");
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
