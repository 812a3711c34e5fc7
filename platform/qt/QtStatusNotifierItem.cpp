/*
 * Answers a tray host's D-Bus calls by hand through a virtual object: handleMessage serves
 * property reads from Value and leaves the other calls to Call, which replies and queues the
 * report. The setters store their value and, while the item is shown, emit the signal on which
 * hosts read it again. Registration needs both the item's own bus name and a watcher, so SetShown
 * and the owner-change handler each call Register when theirs is the half that comes second.
 */
#include "QtStatusNotifierItem.h"

#include <vcl/Forms.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaObject>

#include <unistd.h>

namespace vcl::qt::sni {

// ARGB32 in network byte order, as the protocol carries pictures.
struct IconPixmap {
    int width = 0;
    int height = 0;
    // Four bytes a pixel in the order A, R, G, B, rows from the top without padding: width *
    // height * 4 in all.
    QByteArray bytes;
};
using IconPixmapList = QList<IconPixmap>;

// The fields stand in the order of the D-Bus type (sa(iiay)ss), and both stream operators must
// keep it.
struct ToolTip {
    QString iconName;
    IconPixmapList image;
    QString title;
    QString description;
};

// Goes out as (iiay), the element type that the property table announces for pictures.
QDBusArgument& operator<<(QDBusArgument& out, const IconPixmap& p)
{
    out.beginStructure();
    out << p.width << p.height << p.bytes;
    out.endStructure();
    return out;
}
// Registering a type with Qt D-Bus takes a reading operator as well as a writing one, even where
// values are only sent.
const QDBusArgument& operator>>(const QDBusArgument& in, IconPixmap& p)
{
    in.beginStructure();
    in >> p.width >> p.height >> p.bytes;
    in.endStructure();
    return in;
}
QDBusArgument& operator<<(QDBusArgument& out, const ToolTip& t)
{
    out.beginStructure();
    out << t.iconName << t.image << t.title << t.description;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, ToolTip& t)
{
    in.beginStructure();
    in >> t.iconName >> t.image >> t.title >> t.description;
    in.endStructure();
    return in;
}

}  // namespace vcl::qt::sni

// Lets a QVariant carry these types. The macro specialises a Qt template, so it stands outside the
// namespaces and ahead of the first fromValue.
Q_DECLARE_METATYPE(vcl::qt::sni::IconPixmap)
Q_DECLARE_METATYPE(vcl::qt::sni::ToolTip)

namespace vcl::qt {

namespace {

const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A name of its own keeps this connection apart from Qt's shared session bus; the destructor
// closes it by the same name.
const QString kConnectionName = QStringLiteral("huepick-tray");

// What hosts read, with its D-Bus type. No Menu property: a host that finds one (even
// "/NO_DBUSMENU") shows that menu instead of calling ContextMenu.
struct PropertyInfo {
    const char* name;
    const char* type;
};
// Drives the introspection, GetAll and the fallback in Value, where a listed name without a branch
// of its own answers with an empty string. An entry of a type other than "s" therefore needs its
// own branch there.
constexpr PropertyInfo kItemProperties[] = {
    {"Category", "s"},          {"Id", "s"},
    {"Title", "s"},             {"Status", "s"},
    {"WindowId", "i"},          {"IconThemePath", "s"},
    {"IconName", "s"},          {"IconPixmap", "a(iiay)"},
    {"OverlayIconName", "s"},   {"OverlayIconPixmap", "a(iiay)"},
    {"AttentionIconName", "s"}, {"AttentionIconPixmap", "a(iiay)"},
    {"AttentionMovieName", "s"}, {"ToolTip", "(sa(iiay)ss)"},
    {"ItemIsMenu", "b"},
};

sni::IconPixmapList Pixmaps(const QImage& picture)
{
    // The picture at its own size only: hosts scale a larger one down to their cell, and
    // that blurs it, while a smaller one is drawn as it is.
    if (picture.isNull())
        return {};
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    sni::IconPixmap p{argb.width(), argb.height(), {}};
    p.bytes.reserve(argb.width() * argb.height() * 4);
    // Shifts of 24, 16, 8 and 0 write the highest byte first whatever the machine's byte order:
    // 0xFF336699 goes out as FF 33 66 99.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            for (int shift = 24; shift >= 0; shift -= 8)
                p.bytes.append(static_cast<char>((row[x] >> shift) & 0xFF));
    }
    return {p};
}

TPoint PointOf(const QDBusMessage& message)
{
    // value() past the end gives an invalid variant and toInt() makes 0 of it, so a call without
    // coordinates reports (0, 0).
    const QVariantList args = message.arguments();
    return {args.value(0).toInt(), args.value(1).toInt()};
}

}  // namespace

// An empty address gives a connection by a name that was not opened, which counts as disconnected.
// The object then stays idle: no watcher is found, and SetShown returns early.
StatusNotifierItem::StatusNotifierItem(const std::string& address, Report report, std::function<void()> watcherChanged)
    : bus_(address.empty() ? QDBusConnection(kConnectionName)
                           : QDBusConnection::connectToBus(QString::fromStdString(address), kConnectionName)),
      name_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(getpid())),
      report_(std::move(report)),
      watcherChanged_(std::move(watcherChanged))
{
    if (!Connected())
        return;
    // Qt can only marshal types it has been told of, so this comes before the object can be asked
    // for its pictures.
    qDBusRegisterMetaType<sni::IconPixmap>();
    qDBusRegisterMetaType<sni::IconPixmapList>();
    qDBusRegisterMetaType<sni::ToolTip>();
    bus_.registerVirtualObject(kItemPath, this);

    // Listening starts before the present owner is asked for below, so a watcher that appears
    // between the two steps is not missed.
    watcher_ = std::make_unique<QDBusServiceWatcher>(kWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                     [this](const QString&, const QString&, const QString& owner) {
                         // Empty when the watcher has gone. Set before the callback, so that
                         // WatcherPresent already gives the new answer inside it.
                         watcherOwner_ = owner;
                         // A new watcher knows no items: tell it of this one again.
                         if (shown_ && !owner.isEmpty())
                             Register();
                         watcherChanged_();
                     });
    // Without a watcher the reply is invalid and the owner stays empty. One found here does not
    // run the callback; the creator asks WatcherPresent.
    const QDBusReply<QString> owner = bus_.interface()->serviceOwner(kWatcher);
    if (owner.isValid())
        watcherOwner_ = owner.value();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (Connected()) {
        // Giving up the name first makes hosts drop the item while its object still answers.
        SetShown(false);
        bus_.unregisterObject(kItemPath);
    }
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void StatusNotifierItem::SetPicture(const QImage& picture)
{
    // Stored before the signal, which carries no picture: hosts come back to read IconPixmap.
    picture_ = picture;
    if (shown_)
        Emit("NewIcon");
}

void StatusNotifierItem::SetHint(const QString& hint)
{
    if (hint == hint_)
        return;
    hint_ = hint;
    if (shown_)
        Emit("NewToolTip");
}

void StatusNotifierItem::SetShown(bool shown)
{
    // Where there was no bus from the start, shown_ stays false and the setters only store their
    // values.
    if (shown == shown_ || !Connected())
        return;
    shown_ = shown;
    // Hosts drop an item when its name leaves the bus, and list it again on registration.
    if (!shown) {
        bus_.unregisterService(name_);
        return;
    }
    // The name, such as org.kde.StatusNotifierItem-4711-1 for process 4711, is taken first because
    // Register hands it to the watcher as the way to reach the item. With no watcher yet, the
    // owner-change handler registers later.
    bus_.registerService(name_);
    if (WatcherPresent())
        Register();
}

void StatusNotifierItem::Register() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << name_;
    // send() does not wait for the answer, so a slow watcher cannot hold up the program.
    bus_.send(call);
}

void StatusNotifierItem::Emit(const char* signal) const
{
    bus_.send(QDBusMessage::createSignal(kItemPath, kItemInterface, QString::fromLatin1(signal)));
}

// Each branch must return the type that the table announces. An invalid variant stands for an
// unknown property, and handleMessage turns it into an error reply.
QVariant StatusNotifierItem::Value(const QString& property) const
{
    if (property == "Category")
        return QStringLiteral("ApplicationStatus");
    if (property == "Id")
        return QCoreApplication::applicationName();
    if (property == "Title")
        return Application ? QString::fromStdString(*Application->Title) : QString();
    if (property == "Status")
        return QStringLiteral("Active");
    if (property == "WindowId")
        return 0;
    if (property == "IconPixmap")
        return QVariant::fromValue(Pixmaps(picture_));
    // An empty list still has its type, so it goes out as a(iiay) with no entries.
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
        return QVariant::fromValue(sni::IconPixmapList{});
    // The hint travels as the tooltip's title; the icon name, picture and description stay empty.
    if (property == "ToolTip")
        return QVariant::fromValue(sni::ToolTip{{}, {}, hint_, {}});
    if (property == "ItemIsMenu")
        return false;
    // A variant holding a null QString is still valid, so a listed name gets an empty string and
    // not the error.
    for (const PropertyInfo& p : kItemProperties)
        if (property == QLatin1String(p.name))
            return QString();  // the names of pictures and themes: none
    return {};
}

// Describes to callers what handleMessage answers: a method added here needs its branch in Call,
// while properties follow the table.
QString StatusNotifierItem::introspect(const QString&) const
{
    QString xml = QStringLiteral("<interface name=\"org.kde.StatusNotifierItem\">");
    for (const PropertyInfo& p : kItemProperties)
        xml += QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"read\"/>").arg(p.name, p.type);
    for (const char* method : {"ContextMenu", "Activate", "SecondaryActivate"})
        xml += QStringLiteral("<method name=\"%1\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                              "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>")
                   .arg(method);
    xml += QStringLiteral(
        "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
        "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
        "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal></interface>");
    return xml;
}

bool StatusNotifierItem::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.interface() == kPropertiesInterface) {
        const QVariantList args = message.arguments();
        if (message.member() == "Get") {
            // Argument 0 is the interface, argument 1 the property. Get returns a D-Bus variant,
            // hence the QDBusVariant around the value.
            const QVariant value = Value(args.value(1).toString());
            connection.send(value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                            : message.createErrorReply(QDBusError::UnknownProperty, args.value(1).toString()));
            return true;
        }
        if (message.member() == "GetAll") {
            // Goes out as a{sv}. Value has a valid answer for each listed name, so no entry is an
            // invalid variant.
            QVariantMap all;
            for (const PropertyInfo& p : kItemProperties)
                all.insert(QLatin1String(p.name), Value(QLatin1String(p.name)));
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        // False tells Qt that the message was not handled here; Set ends up this way, as the
        // properties are read-only.
        return false;
    }
    return Call(message, connection);
}

bool StatusNotifierItem::Call(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QString& member = message.member();
    TrayAction action;
    if (member == "Activate")
        action = TrayAction::Click;
    else if (member == "ContextMenu")
        action = TrayAction::ContextClick;
    else if (member == "SecondaryActivate")  // the middle button, in every host here
        action = TrayAction::MiddleClick;
    else if (member == "Scroll") {
        // Scrolling has no action in the program, but a reply spares the host an error.
        connection.send(message.createReply());
        return true;
    } else
        return false;
    // The host hears back at once; the about box and its loop start only afterwards.
    connection.send(message.createReply());
    // The action and the pointer are copied into the queued call. It is bound to this object, so
    // Qt drops it if the item is destroyed before the event loop gets there.
    QMetaObject::invokeMethod(
        this, [this, action, pointer = PointOf(message)] { report_(action, pointer); }, Qt::QueuedConnection);
    return true;
}

}  // namespace vcl::qt
