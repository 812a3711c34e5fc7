#include "../core/Backend.h"
#include "QtConvert.h"
#include "QtCrispIcon.h"
#include "QtStatusNotifierItem.h"
#include "QtToolkit.h"
#include "QtXEmbedTrayWatch.h"

#include <QApplication>
#include <QCursor>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace vcl::backend {

namespace {

// The icon lives in one tray at a time: an XEmbed tray (through QSystemTrayIcon, which Qt
// keeps docked there across restarts of the tray) or the StatusNotifierItem watcher. A panel
// may offer both, so showing in both would show the icon twice.
class QtTrayPeer final : public TrayPeer {
public:
    explicit QtTrayPeer(const std::function<void(TrayAction, TPoint)>& report)
        : xembedTray_([this] { ChooseHost(); }),
          item_(qt::State().sessionBus, report, [this] { ChooseHost(); })
    {
        QObject::connect(&xembed_, &QSystemTrayIcon::activated, [report](QSystemTrayIcon::ActivationReason reason) {
            const QPoint p = QCursor::pos();
            switch (reason) {
            case QSystemTrayIcon::Trigger: report(TrayAction::Click, {p.x(), p.y()}); break;
            case QSystemTrayIcon::Context: report(TrayAction::ContextClick, {p.x(), p.y()}); break;
            case QSystemTrayIcon::MiddleClick: report(TrayAction::MiddleClick, {p.x(), p.y()}); break;
            case QSystemTrayIcon::DoubleClick: report(TrayAction::DoubleClick, {p.x(), p.y()}); break;
            default: break;
            }
        });
        qt::State().trayHost = [this] { return xembedTray_.Present() || item_.WatcherPresent(); };
    }
    ~QtTrayPeer() override { qt::State().trayHost = nullptr; }
    QtTrayPeer(const QtTrayPeer&) = delete;
    QtTrayPeer& operator=(const QtTrayPeer&) = delete;
    void SetIcon(const PixelBuffer& icon) override
    {
        if (icon.Width <= 0)
            return;
        const QImage picture = qt::ImageView(icon, QImage::Format_ARGB32).copy();
        xembed_.setIcon(qt::CrispIcon(picture, [this](QSize painted) { XEmbedPainted(painted); }));
        item_.SetPicture(picture);
    }
    void SetHint(const std::string& hint) override
    {
        xembed_.setToolTip(qt::ToQString(hint));
        item_.SetHint(qt::ToQString(hint));
    }
    void SetVisible(bool visible) override
    {
        visible_ = visible;
        ChooseHost();
    }

private:
    enum class Host { None, XEmbed, StatusNotifier };

    // No panel's cell is this large (device pixels: 24 at four times).
    static constexpr int kLargestTrayCell = 96;

    // A tray that gives the icon a window larger than any cell shows a copy of it scaled
    // down smoothly (lxqt-panel's gives 128 x 128): the watcher, where there is one, shows
    // the picture as it is. Chosen once Qt's paint is over, which hiding the icon would end.
    void XEmbedPainted(QSize size)
    {
        if (xembedScales_ || std::max(size.width(), size.height()) <= kLargestTrayCell)
            return;
        xembedScales_ = true;
        QTimer::singleShot(0, &xembed_, [this] { ChooseHost(); });
    }

    // On X11 the XEmbed tray where there is one: it hands the icon every click as it is, while
    // a panel may host items on both sides and pass no right click on its StatusNotifierItem
    // side (xfce4-panel 4.18), and start its watcher first.
    void ChooseHost()
    {
        const bool watcher = item_.WatcherPresent();
        const Host host = !visible_                                         ? Host::None
                : xembedTray_.Present() && !(xembedScales_ && watcher) ? Host::XEmbed
                : watcher                                         ? Host::StatusNotifier
                                                                  : Host::None;
        xembed_.setVisible(host == Host::XEmbed);
        item_.SetShown(host == Host::StatusNotifier);
    }

    QSystemTrayIcon xembed_;
    qt::XEmbedTrayWatch xembedTray_;
    qt::StatusNotifierItem item_;
    bool visible_ = false;
    // Whether an XEmbed tray scaled the icon's picture. Kept when the tray restarts: showing
    // the icon there again races Qt's own docking in the new tray, which may drop it.
    bool xembedScales_ = false;
};

}  // namespace

std::unique_ptr<TrayPeer> NewTrayPeer(std::function<void(TrayAction, TPoint)> report)
{
    return std::make_unique<QtTrayPeer>(report);
}

int DoubleClickIntervalMs() { return QApplication::doubleClickInterval(); }

}  // namespace vcl::backend
