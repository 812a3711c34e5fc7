/*
 * Enlarges a picture by whole factors and wraps that in an icon engine, so a QIcon has its blocks
 * computed afresh for the size in hand instead of resampling a stored pixmap. Painting and pixmap
 * requests both go through CrispImage, but only painting reports its size to the callback.
 */
#include "QtCrispIcon.h"

#include <QIconEngine>
#include <QPainter>

#include <algorithm>

namespace vcl::qt {

QImage CrispImage(const QImage& picture, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Also keeps the divisions below from a zero width or height.
    if (picture.isNull() || size.isEmpty())
        return out;
    // Integer division rounds down, so the enlarged picture stays inside: 16x16 in 40x50 gives
    // min(2, 3) = 2, drawn 32x32 at (4, 9). A picture larger than the size gives 0, raised to 1,
    // and loses its edges evenly.
    const int factor = std::max(1, std::min(size.width() / picture.width(), size.height() / picture.height()));
    const QSize scaled = picture.size() * factor;
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled),
                      picture);
    return out;
}

namespace {

class CrispIconEngine final : public QIconEngine {
public:
    CrispIconEngine(QImage picture, std::function<void(QSize)> painted)
        : picture_(std::move(picture)), painted_(std::move(painted))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // In device pixels, so that a scaled painter does not blur the blocks again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize size = (QSizeF(rect.size()) * ratio).toSize();
        if (painted_)
            painted_(size);
        QImage image = CrispImage(picture_, size);
        // At ratio 1.5 a 32-pixel rect gets a 48-pixel image; the ratio makes it cover 32 logical
        // pixels again, one to one on the device.
        image.setDevicePixelRatio(ratio);
        painter->drawImage(rect.topLeft(), image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(CrispImage(picture_, size));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new CrispIconEngine(picture_, painted_); }

private:
    QImage picture_;
    std::function<void(QSize)> painted_;
};

}  // namespace

QIcon CrispIcon(const QImage& picture, std::function<void(QSize)> painted)
{
    return QIcon(new CrispIconEngine(picture, std::move(painted)));
}

}  // namespace vcl::qt
