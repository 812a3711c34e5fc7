#include <vcl/PictureFormats.h>
#include <vcl/Resources.h>

#include "../core/Backend.h"
#include "PointerHold.h"
#include "QtConvert.h"
#include "QtCursor.h"
#include "QtToolkit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

#include <map>
#include <string>
#include <utility>

namespace vcl {

HCURSOR LoadCursorA(HINSTANCE Instance, LPCSTR Name)
{
    // A cursor resource is shared: loaded once, the same handle each time, kept until exit.
    static std::map<std::pair<HINSTANCE, std::string>, HCURSOR__> loaded;
    const std::string name = Name ? Name : "";
    if (const auto found = loaded.find({Instance, name}); found != loaded.end())
        return &found->second;
    const auto file = FindResource(Instance, name, "CURSOR");
    if (file.empty())
        return nullptr;
    try {
        const PaletteImage image = DecodeIconOrCursor(file);
        return &loaded.emplace(std::pair{Instance, name}, HCURSOR__{image.ToPixels(), image.HotSpot}).first->second;
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
}

}  // namespace vcl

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
    qt::PointerHold::CursorChanged();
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
