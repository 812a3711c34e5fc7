#include "../core/Backend.h"
#include "QtConvert.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace vcl::backend {

namespace {

// QSystemTrayIcon docks into an XEmbed tray or registers with a StatusNotifierItem host, and
// follows the host when it starts later or restarts.
class QtTrayPeer final : public TrayPeer {
public:
    explicit QtTrayPeer(std::function<void(TrayAction, TPoint)> report)
    {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [report](QSystemTrayIcon::ActivationReason reason) {
            const QPoint p = QCursor::pos();
            switch (reason) {
            case QSystemTrayIcon::Trigger: report(TrayAction::Click, {p.x(), p.y()}); break;
            case QSystemTrayIcon::Context: report(TrayAction::ContextClick, {p.x(), p.y()}); break;
            case QSystemTrayIcon::MiddleClick: report(TrayAction::MiddleClick, {p.x(), p.y()}); break;
            case QSystemTrayIcon::DoubleClick: report(TrayAction::DoubleClick, {p.x(), p.y()}); break;
            default: break;
            }
        });
    }
    void SetIcon(const PixelBuffer& icon) override
    {
        if (icon.Width > 0)
            icon_.setIcon(QIcon(QPixmap::fromImage(qt::ImageView(icon, QImage::Format_ARGB32).copy())));
    }
    void SetHint(const std::string& hint) override { icon_.setToolTip(qt::ToQString(hint)); }
    void SetVisible(bool visible) override { icon_.setVisible(visible); }

private:
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayPeer> NewTrayPeer(std::function<void(TrayAction, TPoint)> report)
{
    return std::make_unique<QtTrayPeer>(std::move(report));
}

int DoubleClickIntervalMs() { return QApplication::doubleClickInterval(); }

}  // namespace vcl::backend
