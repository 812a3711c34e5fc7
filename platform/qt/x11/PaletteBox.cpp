/*
 * Shows a message box on an X screen whose pixels Qt cannot paint, such as one with an 8-bit
 * palette. Qt lays the box out unseen and renders it to an image, which is turned into colormap
 * pixels and put into a plain window on a separate X connection. Events of that window are turned
 * back into a click on the box's OK button, so the caller sees the box finish as usual. The call
 * blocks in a nested event loop until then.
 */
#include "PaletteBox.h"

#include "X11.h"
#include "RootScreen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace vcl::qt::x11 {

namespace {

// Qt's raster painting takes TrueColor and DirectColor pixels of 15 bits and more, and 8-bit grey.
bool QtPaints(const xcb_screen_t& screen, const xcb_visualtype_t& visual)
{
    // PseudoColor, StaticColor and StaticGray fall through to false at every depth, and so does
    // TrueColor at 8 bits.
    if (visual._class == XCB_VISUAL_CLASS_GRAY_SCALE)
        return screen.root_depth == 8;
    return (visual._class == XCB_VISUAL_CLASS_TRUE_COLOR || visual._class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
           screen.root_depth >= 15;
}

// The bytes of a row of pixels as the server takes them at this depth; 0 where its pixels are
// not one byte each.
int RowBytes(const xcb_setup_t* setup, std::uint8_t depth, int width)
{
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
        if (format.data->depth == depth) {
            if (format.data->bits_per_pixel != 8)
                return 0;
            // The pad is given in bits. With 32 it is 4 bytes, so a row 301 pixels wide takes (301
            // + 3) / 4 * 4 = 304 bytes.
            const int pad = std::max(1, format.data->scanline_pad / 8);
            return (width + pad - 1) / pad * pad;
        }
    return 0;
}

// A colormap entry and the colour it shows, with channels from 0 to 255.
struct Cell {
    std::uint32_t pixel;
    int red, green, blue;
};

// The picture in the screen's pixels. Its most common colours are asked of the colormap (a full
// one gives what it has); every pixel is then the nearest colour it was given.
std::vector<std::uint8_t> InColormap(xcb_connection_t* c, const xcb_screen_t& screen, const QImage& picture,
                                     int rowBytes)
{
    // Keys have their alpha forced to opaque here and in the lookup at the end; the two must
    // match, or the lookup would add a missing colour as pixel 0.
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xFF000000u];
    std::vector<std::pair<int, QRgb>> common;
    for (const auto& [colour, count] : counts)
        common.emplace_back(count, colour);
    std::sort(common.begin(), common.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // At most 64 colours are asked for, the most frequent ones; the rest make do with the nearest
    // entry.
    common.resize(std::min<std::size_t>(common.size(), 64));
    // All requests go out before the first reply is read, so the whole set costs about one round
    // trip. Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535, and 128 becomes 32896,
    // which >> 8 turns back into 128.
    std::vector<xcb_alloc_color_cookie_t> asked;
    for (const auto& [count, colour] : common)
        asked.push_back(xcb_alloc_color(c, screen.default_colormap, static_cast<std::uint16_t>(qRed(colour) * 257),
                                        static_cast<std::uint16_t>(qGreen(colour) * 257),
                                        static_cast<std::uint16_t>(qBlue(colour) * 257)));
    // Black and white need no allocation, so there is a colour to choose even if every request
    // fails, and min_element below never gets an empty range.
    std::vector<Cell> cells = {{screen.black_pixel, 0, 0, 0}, {screen.white_pixel, 255, 255, 255}};
    for (const auto& cookie : asked)
        if (const auto given = x11::Own(xcb_alloc_color_reply(c, cookie, nullptr)))
            cells.push_back({given->pixel, given->red >> 8, given->green >> 8, given->blue >> 8});

    std::unordered_map<QRgb, std::uint8_t> nearest;
    for (const auto& [colour, count] : counts) {
        // Squared distance in RGB. For (200, 200, 200) white is 3 * 55 * 55 = 9075 away and black
        // 120000, so white wins. It is worked out once for each distinct colour, not for each
        // pixel.
        const auto distance = [colour](const Cell& cell) {
            const int r = cell.red - qRed(colour), g = cell.green - qGreen(colour), b = cell.blue - qBlue(colour);
            return r * r + g * g + b * b;
        };
        const auto best = std::min_element(cells.begin(), cells.end(),
                                           [&](const Cell& a, const Cell& b) { return distance(a) < distance(b); });
        // The cast relies on one byte per pixel, which the caller has checked through RowBytes.
        nearest[colour] = static_cast<std::uint8_t>(best->pixel);
    }
    // Zero-filled, so the padding at the end of each row is 0.
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            rows[static_cast<std::size_t>(y) * rowBytes + x] = nearest[picture.pixel(x, y) | 0xFF000000u];
    return rows;
}

void Put(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, const std::vector<std::uint8_t>& rows, int width,
         int height, std::uint8_t depth)
{
    // The row size is found again from the buffer, which must hold exactly height rows, and height
    // must not be 0.
    const int rowBytes = static_cast<int>(rows.size()) / height;
    // The server's limit is in units of 4 bytes, and 64 bytes are kept back for the request's
    // header. A limit of 65535 units with rows of 304 bytes gives (262140 - 64) / 304 = 862 rows a
    // request; a taller picture goes in several bands.
    const int rowsPerRequest = std::max(1, static_cast<int>((xcb_get_maximum_request_length(c) * 4 - 64) / rowBytes));
    for (int top = 0; top < height; top += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, height - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(count), 0, static_cast<std::int16_t>(top), 0, depth,
                      static_cast<std::uint32_t>(count * rowBytes), rows.data() + static_cast<std::size_t>(top) * rowBytes);
    }
    xcb_flush(c);
}

// Enter, Space and Escape answer the box, as its one button does.
bool Answers(xcb_connection_t* c, xcb_keycode_t key)
{
    // Waits for the server's answer. Only the key's first symbol counts, so Shift and other
    // modifiers make no difference.
    const auto mapping = x11::Own(xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, key, 1), nullptr));
    if (!mapping || xcb_get_keyboard_mapping_keysyms_length(mapping.get()) < 1)
        return false;
    const xcb_keysym_t symbol = xcb_get_keyboard_mapping_keysyms(mapping.get())[0];
    return symbol == 0xFF0D || symbol == 0xFF8D || symbol == 0x20 || symbol == 0xFF1B;  // Return, KP_Enter, space, Escape
}

// Qt's own painting of the box, which fails on this screen, is never started.
class WithoutQtsPainting final : public QObject {
protected:
    // Returning true swallows the event; everything else reaches the box as usual.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }
};

void SetProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                 std::uint32_t length, const void* data)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format, length, data);
}

}  // namespace

// Leaves the box untouched unless it returns Shown, which comes only after the box has been
// answered or the program's loops have ended.
PaletteBox ShowWhereQtCannotPaint(QMessageBox& box, bool skipTaskbar)
{
    int screenNumber = 0;
    // Closing this connection also frees the window, the graphics context and the colours, so
    // nothing below releases them. Declared first, it outlives the notifier that watches its
    // descriptor. xcb_connect returns an object even on failure, hence the separate error check.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                                    &xcb_disconnect);
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return PaletteBox::CannotShow;
    const xcb_screen_t& screen = x11::NthScreen(c, screenNumber);
    const xcb_visualtype_t* visual = x11::RootVisual(screen);
    if (!visual || QtPaints(screen, *visual))
        return PaletteBox::NotNeeded;

    // A width of 1 is enough to ask whether pixels are one byte each, before the box is changed in
    // any way.
    if (RowBytes(xcb_get_setup(c), screen.root_depth, 1) == 0)
        return PaletteBox::CannotShow;
    // Open and modal as ever, and laid out as it would show, but never on the screen, where
    // Qt's own painting fails: the window below shows it, and answering there answers it.
    WithoutQtsPainting withoutQtsPainting;
    box.installEventFilter(&withoutQtsPainting);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    const QImage picture = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Without an OK button the area is empty and contains no point, so no click in the window
    // answers.
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    const QRect okArea = ok ? QRect(ok->mapTo(&box, QPoint(0, 0)), ok->size()) : QRect();
    const int width = picture.width(), height = picture.height();
    const std::vector<std::uint8_t> rows =
        InColormap(c, screen, picture, RowBytes(xcb_get_setup(c), screen.root_depth, width));

    const xcb_window_t window = xcb_generate_id(c);
    // The values must follow the order of their mask bits: background pixel first, then event
    // mask.
    const std::uint32_t values[] = {screen.white_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS |
                                                            XCB_EVENT_MASK_BUTTON_RELEASE};
    // Centred on the screen, but never off its left or top edge: a box 400 wide on a screen of
    // 1024 starts at 312, one wider than the screen at 0.
    const int left = std::max(0, (screen.width_in_pixels - width) / 2), top = std::max(0, (screen.height_in_pixels - height) / 2);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray title = box.windowTitle().toUtf8();
    SetProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()), title.data());
    SetProperty(c, window, x11::Intern(c, "_NET_WM_NAME"), x11::Intern(c, "UTF8_STRING"), 8,
                static_cast<std::uint32_t>(title.size()), title.data());
    // Instance name and class name, each ended by a zero byte; sizeof counts both, 16 bytes in
    // all.
    const char wmClass[] = "huepick\0huepick";
    SetProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    SetProperty(c, window, x11::Intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // With this protocol announced, the window manager's close button sends a message, handled
    // below, instead of cutting the connection.
    const xcb_atom_t protocols = x11::Intern(c, "WM_PROTOCOLS"), closeBox = x11::Intern(c, "WM_DELETE_WINDOW");
    SetProperty(c, window, protocols, XCB_ATOM_ATOM, 32, 1, &closeBox);
    const xcb_atom_t dialog = x11::Intern(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    SetProperty(c, window, x11::Intern(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dialog);
    // Placed and sized by the program (USPosition, USSize, min and max size), and given the keyboard.
    std::uint32_t sizeHints[18] = {1 | 2 | 16 | 32, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                   static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    // Slots 5 and 6 are the smallest width and height, 7 and 8 the largest. Being equal they fix
    // the size, as the picture is made only once.
    sizeHints[5] = sizeHints[7] = static_cast<std::uint32_t>(width);
    sizeHints[6] = sizeHints[8] = static_cast<std::uint32_t>(height);
    SetProperty(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
    // A window manager reads this property when the window is mapped, so it has to be set before
    // that.
    if (skipTaskbar) {
        const xcb_atom_t skip[] = {x11::Intern(c, "_NET_WM_STATE_SKIP_TASKBAR"), x11::Intern(c, "_NET_WM_STATE_SKIP_PAGER")};
        SetProperty(c, window, x11::Intern(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, skip);
    }
    const std::uint32_t wmHints[9] = {1, 1};
    SetProperty(c, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wmHints);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool open = true;
    QEventLoop loop;
    // Catches a box that is finished from elsewhere. The loop is the connection's context, so the
    // lambda, which refers to locals, is disconnected when this function returns.
    QObject::connect(&box, &QDialog::finished, &loop, [&] {
        open = false;
        loop.quit();
    });
    QSocketNotifier notifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    const auto handle = [&] {
        // Takes every queued event, because the notifier reports only new data on the socket, not
        // events xcb has already read while waiting for a reply.
        while (const auto event = x11::Own(xcb_poll_for_event(c))) {
            // The top bit marks events sent by another client, as the close message is; it is
            // masked off to leave the event's type.
            switch (event->response_type & 0x7F) {
            case XCB_EXPOSE:
                // Each exposure redraws the whole picture, whichever part was uncovered.
                Put(c, window, gc, rows, width, height, screen.root_depth);
                break;
            case XCB_KEY_PRESS:
                // Once open is false it stays false, and later keys no longer cost a round trip.
                open = open && !Answers(c, reinterpret_cast<const xcb_key_press_event_t*>(event.get())->detail);
                break;
            case XCB_BUTTON_RELEASE: {
                const auto* release = reinterpret_cast<const xcb_button_release_event_t*>(event.get());
                open = open && !(release->detail == 1 && okArea.contains(release->event_x, release->event_y));
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                open = open && !(message->type == protocols && message->data.data32[0] == closeBox);
                break;
            }
            default:
                break;
            }
        }
        // A lost connection counts as an answer, or the loop would wait for events that cannot
        // come.
        if (xcb_connection_has_error(c))
            open = false;
        // A box already finished is hidden, so it is not clicked a second time.
        if (!open && box.isVisible() && ok)
            ok->click();
        if (!open)
            loop.quit();
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, handle);
    handle();  // what came before the notifier watched
    // If the first handle() already closed the box, its quit() had no running loop to end, and
    // exec() would then wait for good.
    if (open)
        loop.exec();  // also ended by the program's end, which ends every loop
    // The box may still be open if the program's end stopped the loop. It belongs to the caller,
    // so the local filter is taken off again.
    box.hide();
    box.removeEventFilter(&withoutQtsPainting);
    return PaletteBox::Shown;
}

}  // namespace vcl::qt::x11
