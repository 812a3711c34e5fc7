#include "AtSpi.h"

#include "SwaySession.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <stdexcept>

namespace testing_support {

namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// One connection per bus address, kept for the test program's life.
QDBusConnection Bus(const std::string& address)
{
    const QString name = QString::fromStdString("test-" + address);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    if (!bus.isConnected())
        throw std::runtime_error("cannot connect to " + address);
    return bus;
}

QDBusMessage Call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 5000);
}

struct Reference {
    QString service, path;
};

std::vector<Reference> Children(const QDBusConnection& bus, const Reference& of)
{
    const QDBusMessage reply = Call(bus, of.service, of.path, kAccessible, QStringLiteral("GetChildren"));
    std::vector<Reference> children;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return children;
    const auto array = reply.arguments().at(0).value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        children.push_back({service, path.path()});
    }
    array.endArray();
    return children;
}

AccessibleNode Read(const QDBusConnection& bus, const Reference& at, int depth)
{
    AccessibleNode node;
    const QDBusMessage role = Call(bus, at.service, at.path, kAccessible, QStringLiteral("GetRoleName"));
    node.role = role.arguments().value(0).toString().toStdString();
    const QDBusMessage name = Call(bus, at.service, at.path, kProperties, QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
    node.name = name.arguments().value(0).value<QDBusVariant>().variant().toString().toStdString();
    const QDBusMessage text = Call(bus, at.service, at.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    if (text.type() == QDBusMessage::ReplyMessage)
        node.text = text.arguments().value(0).toString().toStdString();
    if (depth < 8)
        for (const Reference& child : Children(bus, at))
            node.children.push_back(Read(bus, child, depth + 1));
    return node;
}

uint ProcessOf(const QDBusConnection& bus, const QString& name)
{
    const QDBusReply<uint> pid = bus.interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";
// Without a desktop's settings: what it would read there, it keeps in memory.
constexpr std::pair<const char*, const char*> kNoSettings{"GSETTINGS_BACKEND", "memory"};

}  // namespace

AccessibilityLauncher::AccessibilityLauncher(const SessionBus& session, const XSession& x, const std::string& dir)
    : AccessibilityLauncher(session, [&] {
          auto env = x.Env();
          env["DBUS_SESSION_BUS_ADDRESS"] = session.Address();
          env["XDG_RUNTIME_DIR"] = dir;
          env["HOME"] = dir;
          env.insert(kNoSettings);
          return std::make_unique<Process>(std::vector<std::string>{kLauncher}, env, dir + "/at-spi-bus-launcher.log");
      }())
{
}

AccessibilityLauncher::AccessibilityLauncher(const SwaySession& sway)
    : AccessibilityLauncher(*sway.Bus(), sway.Start({kLauncher}, {kNoSettings}, sway.Path("at-spi-bus-launcher.log")))
{
}

AccessibilityLauncher::AccessibilityLauncher(const SessionBus& session, std::unique_ptr<Process> launcher)
    : session_(session), launcher_(std::move(launcher))
{
    if (!Eventually([&] { return session.HasOwner("org.a11y.Bus"); }, 10000))
        throw std::runtime_error("at-spi-bus-launcher did not start");
}

void AccessibilityLauncher::SetStatus(const std::string& property, bool on) const
{
    const QDBusMessage reply = Call(Bus(session_.Address()), kService, kPath, kProperties, QStringLiteral("Set"),
                                    {QStringLiteral("org.a11y.Status"), QString::fromStdString(property),
                                     QVariant::fromValue(QDBusVariant(on))});
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("the accessibility status was not set: " + reply.errorMessage().toStdString());
}

std::string AccessibilityLauncher::BusAddress() const
{
    const QDBusMessage reply = Call(Bus(session_.Address()), kService, kPath, kService, QStringLiteral("GetAddress"));
    return reply.arguments().value(0).toString().toStdString();
}

std::optional<AccessibleNode> ApplicationTree(const std::string& busAddress, pid_t pid)
{
    const QDBusConnection bus = Bus(busAddress);
    const Reference root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Reference& application : Children(bus, root))
        if (ProcessOf(bus, application.service) == static_cast<uint>(pid))
            return Read(bus, application, 0);
    return std::nullopt;
}

void ListenFor(const std::string& busAddress, const std::string& event)
{
    const QDBusMessage reply = Call(Bus(busAddress), QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                                    QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
                                    {QString::fromStdString(event)});
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error("the registry took no listener: " + reply.errorMessage().toStdString());
}

bool HasConnection(const std::string& busAddress, pid_t pid)
{
    const QDBusConnection bus = Bus(busAddress);
    for (const QString& name : bus.interface()->registeredServiceNames().value())
        if (name.startsWith(':') && ProcessOf(bus, name) == static_cast<uint>(pid))
            return true;
    return false;
}

const AccessibleNode* FindNode(const AccessibleNode& tree, const std::string& role, const std::string& name)
{
    if (tree.role == role && tree.name == name)
        return &tree;
    for (const AccessibleNode& child : tree.children)
        if (const AccessibleNode* found = FindNode(child, role, name))
            return found;
    return nullptr;
}

::testing::AssertionResult HasLabel(const AccessibleNode& tree, const std::string& text)
{
    const AccessibleNode* label = FindNode(tree, "label", text);
    if (!label)
        return ::testing::AssertionFailure() << "no label \"" << text << "\"";
    if (label->text != text)
        return ::testing::AssertionFailure() << "the label \"" << text << "\" offers the text \"" << label->text.value_or("(none)") << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
