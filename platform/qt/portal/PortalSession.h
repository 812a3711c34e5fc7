// One session of the desktop's ScreenCast portal, on the Qt event loop and never waiting for
// it: monitor sources, every monitor at once, the cursor left out of the pixels, and a grant
// the desktop keeps in memory for this run only (persist mode 1) under a restore token.
#pragma once

#include "CastStreams.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

namespace vcl::qt::portal {

// Where the desktop's portal answers, and its screen-cast interface.
inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

class PortalSession final : public QObject {
    Q_OBJECT

public:
    struct Events {
        // The streams run: the PipeWire remote's descriptor (the receiver's to close) and the
        // monitors' streams.
        std::function<void(int remoteFd, std::vector<CastStreams::Stream> streams)> started;
        // The user said no in the desktop's dialog.
        std::function<void()> refused;
        // The portal failed, with its words; or the desktop ended the session.
        std::function<void(const std::string& why)> failed;
        std::function<void()> closed;
    };
    // Opens the session at once; the dialog, where the desktop shows one, is given the window
    // `parent` ("x11:<XID>", or empty). `token` is the grant of an earlier session of this
    // run (empty for none) and takes the new one.
    PortalSession(const QDBusConnection& bus, QString parent, std::string& token, Events events);
    // Closes the session, and the desktop's dialog where it is still open.
    ~PortalSession() override;
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

private Q_SLOTS:
    void Response(uint code, const QVariantMap& results);
    void Closed(const QVariantMap& details);

private:
    enum class Step { Creating, Selecting, Starting, Opening, Done };
    // Calls a method that answers through a request object, whose Response is listened for
    // before the call goes out.
    void Ask(const QString& method, QVariantList arguments, QVariantMap options);
    void Listen(const QString& path, const char* interface, const char* signal, const char* slot, bool on);
    void Fail(const std::string& why);

    QDBusConnection bus_;
    QString parent_;
    std::string& token_;
    Events events_;
    Step step_ = Step::Creating;
    QString request_;  // the request waited for, if any
    QString session_;
    unsigned asked_ = 0;
};

}  // namespace vcl::qt::portal
