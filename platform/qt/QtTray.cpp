#include "../core/Backend.h"
#include "QtConvert.h"
#include "QtCrispIcon.h"
#include "QtStatusNotifierItem.h"
#include "QtToolkit.h"
#include "x11/XEmbedTrayWatch.h"

#include <QApplication>
#include <QCursor>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace vcl::backend {

namespace {

// The icon lives in one tray at a time: an XEmbed tray (through QSystemTrayIcon, which Qt
// keeps docked there across restarts of the tray) or the StatusNotifierItem watcher. A panel
// may offer both, so showing in both would show the icon twice (for a moment, it does).
class QtTrayPeer final : public TrayPeer {
public:
    explicit QtTrayPeer(const std::function<void(TrayAction, TPoint)>& report)
        : xembedTray_([this] { XEmbedTrayChanged(); }),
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
    // No panel's cell is this large (device pixels: 24 at four times).
    static constexpr int kLargestTrayCell = 96;

    // How the XEmbed tray there is now showed the icon, once Qt painted it there.
    enum class XEmbedCell { Unseen, Cell, Larger };

    void XEmbedTrayChanged()
    {
        xembedCell_ = XEmbedCell::Unseen;
        ChooseHost();
    }

    // Chosen again once Qt's paint is over, which hiding the icon would end.
    void XEmbedPainted(QSize size)
    {
        const XEmbedCell cell =
            std::max(size.width(), size.height()) > kLargestTrayCell ? XEmbedCell::Larger : XEmbedCell::Cell;
        if (cell == xembedCell_ || xembedCell_ == XEmbedCell::Larger)
            return;
        xembedCell_ = cell;
        QTimer::singleShot(0, &xembed_, [this] { ChooseHost(); });
    }

    // On X11 the XEmbed tray where there is one: it hands the icon every click as it is, while
    // a panel may host items on both sides and pass no right click on its StatusNotifierItem
    // side (xfce4-panel 4.18), and start its watcher first. But a tray that gives the icon a
    // window larger than any cell shows a copy of it scaled down smoothly (lxqt-panel's gives
    // 128 x 128), so there the watcher shows it. Until Qt has painted the icon in the XEmbed
    // tray the watcher keeps it too: a tray that has just started may drop the window Qt
    // docks (lxqt-panel's does when Qt docks a second one at once).
    void ChooseHost()
    {
        const bool watcher = item_.WatcherPresent();
        const bool xembed = visible_ && xembedTray_.Present() && !(watcher && xembedCell_ == XEmbedCell::Larger);
        xembed_.setVisible(xembed);
        item_.SetShown(visible_ && watcher && !(xembed && xembedCell_ == XEmbedCell::Cell));
    }

    QSystemTrayIcon xembed_;
    qt::x11::XEmbedTrayWatch xembedTray_;
    qt::StatusNotifierItem item_;
    bool visible_ = false;
    XEmbedCell xembedCell_ = XEmbedCell::Unseen;
};

}  // namespace

std::unique_ptr<TrayPeer> NewTrayPeer(std::function<void(TrayAction, TPoint)> report)
{
    return std::make_unique<QtTrayPeer>(report);
}

int DoubleClickIntervalMs() { return QApplication::doubleClickInterval(); }

}  // namespace vcl::backend
