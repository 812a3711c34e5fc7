/*
 * Copies the given parts of a form's picture into its window. NewPresenter tries the direct X11
 * route first and falls back to BackingStorePresenter, which keeps a QBackingStore as large as the
 * picture and paints and flushes just those parts.
 */
#include "Presenter.h"

#include "QtConvert.h"
#include "QtToolkit.h"
#include "x11/X11.h"
#include "x11/X11Presenter.h"

#include <QBackingStore>
#include <QPainter>
#include <QWindow>

namespace vcl::qt {

namespace {

// Where the window is not an X11 one: Qt's backing store, painted and flushed part by part.
class BackingStorePresenter final : public Presenter {
public:
    explicit BackingStorePresenter(QWindow& window) : store_(&window) {}

    // The backing store scales to device pixels itself.
    void Present(const PixelBuffer& picture, const std::vector<TRect>& parts, double) override
    {
        const QSize size(picture.Width, picture.Height);
        if (store_.size() != size)
            store_.resize(size);
        QRegion region;
        for (const TRect& part : parts)
            region += ToQRect(part);
        store_.beginPaint(region);
        {
            // Source mode overwrites the store's pixels instead of blending over them. The inner
            // scope ends the painter before endPaint, as QBackingStore requires of painters on its
            // device; the image is a view that copies no pixels.
            QPainter painter(store_.paintDevice());
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            const QImage image = ImageView(picture);
            for (const TRect& part : parts)
                painter.drawImage(ToQRect(part), image, ToQRect(part));
        }
        store_.endPaint();
        store_.flush(region);
    }

private:
    QBackingStore store_;
};

}  // namespace

std::unique_ptr<Presenter> NewPresenter(QWindow& window)
{
    if (x11::Connection())
        if (x11::SideConnection* side = SideConnection())
            if (auto direct = x11::X11Presenter::ForWindow(*side, static_cast<xcb_window_t>(window.winId())))
                return direct;
    return std::make_unique<BackingStorePresenter>(window);
}

}  // namespace vcl::qt
