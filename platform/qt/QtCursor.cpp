#include "../core/Backend.h"
#include "../core/Handles.h"
#include "QtConvert.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

namespace vcl::backend {

void SetApplicationCursor(HCURSOR cursor)
{
    // An override cursor covers every window of the program, and the whole screen while a
    // press holds the pointer.
    static bool overriding = false;
    if (!cursor) {
        if (overriding)
            QGuiApplication::restoreOverrideCursor();
        overriding = false;
        return;
    }
    const QCursor shape(QPixmap::fromImage(qt::ImageView(cursor->Image, QImage::Format_ARGB32).copy()),
                        cursor->HotSpot.X, cursor->HotSpot.Y);
    if (overriding)
        QGuiApplication::changeOverrideCursor(shape);
    else
        QGuiApplication::setOverrideCursor(shape);
    overriding = true;
}

}  // namespace vcl::backend
