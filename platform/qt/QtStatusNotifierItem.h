// The tray icon as a StatusNotifierItem on the session bus, for desktops whose panels host
// those (and every Wayland panel). A right click reaches the program as ContextMenu.
#pragma once

#include <vcl/RXShell.h>
#include <vcl/Types.h>

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

namespace vcl::qt {

class StatusNotifierItem final : public QDBusVirtualObject {
public:
    using Report = std::function<void(TrayAction, TPoint)>;
    // On the bus at `address` (none when empty). `report` runs after the call's reply has gone
    // out; `watcherChanged` whenever a watcher appears, goes away or is replaced.
    StatusNotifierItem(const std::string& address, Report report, std::function<void()> watcherChanged);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    bool WatcherPresent() const { return !watcherOwner_.isEmpty(); }
    void SetPicture(const QImage& picture);
    void SetHint(const QString& hint);
    // In the watcher's list or out of it; while shown it registers with every new watcher.
    void SetShown(bool shown);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    bool Connected() const { return bus_.isConnected(); }
    void Register() const;
    void Emit(const char* signal) const;
    QVariant Value(const QString& property) const;
    bool Call(const QDBusMessage& message, const QDBusConnection& connection);

    QDBusConnection bus_;
    QString name_;
    Report report_;
    std::function<void()> watcherChanged_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QString watcherOwner_;
    bool shown_ = false;
    QImage picture_;
    QString hint_;
};

}  // namespace vcl::qt
