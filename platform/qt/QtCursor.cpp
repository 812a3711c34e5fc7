/*
 * Decodes cursor resources into pictures with hot spots and shows one as Qt's override cursor.
 * SetApplicationCursor records the handle in the toolkit state, where ApplicationCursor reads it
 * back, and tells the display of the change. Both go through State(), which throws until the
 * toolkit is up.
 */
#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

#include "../core/Backend.h"
#include "QtConvert.h"
#include "QtCursor.h"
#include "QtToolkit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

#include <memory>
#include <string>

namespace vcl::backend {

// The embedded .cur decoded.
std::shared_ptr<HCURSOR__> LoadCursorResource(HINSTANCE instance, const std::string& name)
{
    const auto file = FindResource(instance, name, "CURSOR");
    // A missing resource and one that does not decode look the same to the caller: null, with no
    // exception.
    if (file.empty())
        return nullptr;
    try {
        const PaletteImage image = DecodeIconOrCursor(file);
        return std::make_shared<HCURSOR__>(HCURSOR__{image.ToPixels(), image.HotSpot});
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
}

}  // namespace vcl::backend

namespace vcl::qt {

HCURSOR ApplicationCursor() { return State().cursor; }

}  // namespace vcl::qt

namespace vcl::backend {

void SetApplicationCursor(HCURSOR cursor)
{
    // An override cursor covers every window of the program; a pointer hold shows it over the
    // whole screen.
    bool& overriding = qt::State().cursorOverridden;
    qt::State().cursor = cursor;
    qt::State().display->CursorChanged(cursor);
    if (!cursor) {
        if (overriding)
            QGuiApplication::restoreOverrideCursor();
        overriding = false;
        return;
    }
    const QCursor shape(QPixmap::fromImage(qt::ImageView(cursor->Image, QImage::Format_ARGB32).copy()),
                        cursor->HotSpot.X, cursor->HotSpot.Y);
    // Qt keeps override cursors on a stack. Replacing the top one keeps that stack one deep, so
    // the single restore above is enough to bring the default back.
    if (overriding)
        QGuiApplication::changeOverrideCursor(shape);
    else
        QGuiApplication::setOverrideCursor(shape);
    overriding = true;
}

}  // namespace vcl::backend
