#include "../PointerHold.h"

#include "../PremultipliedAlpha.h"
#include "../QtCursor.h"
#include "../QtToolkit.h"
#include "X11.h"

#include <QCoreApplication>
#include <QCursor>
#include <QObject>
#include <QSocketNotifier>

#include <xcb/render.h>
#include <xcb/xinput.h>

#include <memory>
#include <optional>
#include <vector>

namespace vcl::qt {

namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The mask bit of a button of the X state; a button is 1 left, 2 middle, 3 right.
std::uint16_t MaskOf(int button) { return static_cast<std::uint16_t>(XCB_BUTTON_MASK_1 << (button - 1)); }

// The keys after a button went down or up, from the X state before it.
dispatch::MouseKeys KeysAfter(std::uint16_t state, int button, bool pressed)
{
    state = pressed ? state | MaskOf(button) : state & ~MaskOf(button);
    return {.shift = (state & XCB_MOD_MASK_SHIFT) != 0,
            .ctrl = (state & XCB_MOD_MASK_CONTROL) != 0,
            .alt = (state & XCB_MOD_MASK_1) != 0,
            .left = (state & XCB_BUTTON_MASK_1) != 0,
            .right = (state & XCB_BUTTON_MASK_3) != 0,
            .middle = (state & XCB_BUTTON_MASK_2) != 0};
}

// The events the grab asks for: the buttons, and no motion.
constexpr std::uint16_t kGrabbed = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

xcb_render_pictformat_t Argb32Format(xcb_connection_t* c)
{
    static_cast<void>(x11::Own(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr)));
    const auto formats = x11::Own(xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!formats)
        return 0;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& f = *it.data;
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_shift == 24 &&
            f.direct.alpha_mask == 0xFF && f.direct.red_shift == 16 && f.direct.green_shift == 8 &&
            f.direct.blue_shift == 0)
            return f.id;
    }
    return 0;
}

// The default cursor, the arrow of the X server's cursor font: without a cursor of its own a
// grab would show the root window's everywhere.
xcb_cursor_t Arrow(xcb_connection_t* c)
{
    constexpr std::uint16_t kLeftPointer = 68;  // XC_left_ptr; its mask is the next glyph
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    const xcb_cursor_t arrow = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, arrow, font, font, kLeftPointer, kLeftPointer + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    xcb_close_font(c, font);
    return arrow;
}

// The cursor's picture as an X cursor on `c` (premultiplied ARGB), the arrow for none.
xcb_cursor_t MakeCursor(xcb_connection_t* c, xcb_window_t root, HCURSOR cursor)
{
    if (!cursor)
        return Arrow(c);
    if (cursor->Image.Width <= 0 || cursor->Image.Height <= 0 || !xcb_get_extension_data(c, &xcb_render_id)->present)
        return XCB_CURSOR_NONE;
    const xcb_render_pictformat_t format = Argb32Format(c);
    if (!format)
        return XCB_CURSOR_NONE;
    const bool swap = xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(cursor->Image.Pixels.size());
    for (const std::uint32_t p : cursor->Image.Pixels)
        pixels.push_back(swap ? __builtin_bswap32(Premultiplied(p)) : Premultiplied(p));
    const auto width = static_cast<std::uint16_t>(cursor->Image.Width);
    const auto height = static_cast<std::uint16_t>(cursor->Image.Height);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 32, pixmap, root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, height, 0, 0, 0, 32,
                  static_cast<std::uint32_t>(pixels.size() * 4), reinterpret_cast<const std::uint8_t*>(pixels.data()));
    const xcb_render_picture_t picture = xcb_generate_id(c);
    xcb_render_create_picture(c, picture, pixmap, format, 0, nullptr);
    const xcb_cursor_t shape = xcb_generate_id(c);
    xcb_render_create_cursor(c, shape, picture, static_cast<std::uint16_t>(cursor->HotSpot.X),
                             static_cast<std::uint16_t>(cursor->HotSpot.Y));
    xcb_render_free_picture(c, picture);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    return shape;
}

class XcbHold;
// The hold running, if any.
XcbHold* Active();

// One hold on X11: the pointer grabbed on the root window for its buttons alone, so no motion
// is sent to the program, and raw button releases on the root, which the server reports
// whoever holds the pointer, for when another client has the grab. Ungrabbed and disconnected
// when it goes.
class XcbHold final : public QObject {
public:
    XcbHold(Connection connection, xcb_window_t root, PointerHold::Reports reports)
        : QObject(qApp),
          connection_(std::move(connection)),
          root_(root),
          reports_(std::move(reports)),
          notifier_(xcb_get_file_descriptor(connection_.get()), QSocketNotifier::Read)
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    }
    ~XcbHold() override { Ungrab(); }

    void Start(xcb_connection_t* toolkit)
    {
        const std::vector<xcb_input_device_id_t> slaves = PrepareXInput();
        // The toolkit's implicit grabs from the press go first, so that this connection can
        // take the pointer. The slave devices' grabs go too: a grab of the master pointer leaves
        // them free, and they would send the toolkit every move (which it drops) while held.
        // The round trip makes sure the server has done it.
        xcb_ungrab_pointer(toolkit, XCB_CURRENT_TIME);
        if (xcb_get_extension_data(toolkit, &xcb_input_id)->present)
            for (const xcb_input_device_id_t slave : slaves)
                xcb_input_xi_ungrab_device(toolkit, XCB_CURRENT_TIME, slave);
        static_cast<void>(x11::Own(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr)));
        Grab();
        // A release before the grab was never reported: the button's state says.
        if (!FinishIfLeftUp())
            Read();
    }

    void ShowCursor(HCURSOR cursor)
    {
        xcb_connection_t* c = connection_.get();
        const xcb_cursor_t shape = MakeCursor(c, root_, cursor);
        xcb_change_active_pointer_grab(c, shape, XCB_CURRENT_TIME, kGrabbed);
        if (shape != XCB_CURSOR_NONE)
            xcb_free_cursor(c, shape);
        xcb_flush(c);
    }

private:
    // Selects the raw releases; returns the pointer's slave devices.
    std::vector<xcb_input_device_id_t> PrepareXInput()
    {
        xcb_connection_t* c = connection_.get();
        std::vector<xcb_input_device_id_t> slaves;
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
        if (!xi || !xi->present)
            return slaves;
        // Raw events reach a client whatever grab is active from XInput 2.1 on.
        const auto version = x11::Own(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        if (!version || (version->major_version == 2 && version->minor_version < 1))
            return slaves;
        xiOpcode_ = xi->major_opcode;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
        xcb_input_xi_select_events(c, root_, 1, &mask.head);
        const auto devices =
            x11::Own(xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
        for (auto it = devices ? xcb_input_xi_query_device_infos_iterator(devices.get())
                               : xcb_input_xi_device_info_iterator_t{};
             it.rem; xcb_input_xi_device_info_next(&it))
            if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
                slaves.push_back(it.data->deviceid);
        return slaves;
    }

    void Grab()
    {
        xcb_connection_t* c = connection_.get();
        const xcb_cursor_t shape = MakeCursor(c, root_, ApplicationCursor());
        // Where another client holds the pointer, the raw releases stand in.
        static_cast<void>(x11::Own(xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, root_, kGrabbed, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_WINDOW_NONE, shape, XCB_CURRENT_TIME),
            nullptr)));
        if (shape != XCB_CURSOR_NONE)
            xcb_free_cursor(c, shape);
    }

    void Read()
    {
        xcb_connection_t* c = connection_.get();
        while (const auto event = x11::Own(xcb_poll_for_event(c))) {
            const int type = event->response_type & 0x7F;
            if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
                // Press and release events share their layout.
                const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
                const bool pressed = type == XCB_BUTTON_PRESS;
                const TPoint at{button->root_x, button->root_y};
                if (button->detail == XCB_BUTTON_INDEX_1 && !pressed) {
                    Finish(at, KeysAfter(button->state, 1, false));
                    return;
                }
                const auto other = button->detail == XCB_BUTTON_INDEX_2   ? std::optional(mbMiddle)
                                   : button->detail == XCB_BUTTON_INDEX_3 ? std::optional(mbRight)
                                                                          : std::nullopt;
                if (other && reports_.otherButton) {
                    reports_.otherButton(*other, pressed, at, KeysAfter(button->state, button->detail, pressed));
                    if (Active() != this)  // the report ended the hold
                        return;
                }
            } else if (type == XCB_GE_GENERIC) {
                const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
                if (generic->extension == xiOpcode_ && generic->event_type == XCB_INPUT_RAW_BUTTON_RELEASE &&
                    FinishIfLeftUp())
                    return;
            }
        }
        // Without its connection the hold cannot see the button: it ends here.
        if (xcb_connection_has_error(c)) {
            const QPoint at = QCursor::pos();
            Finish({at.x(), at.y()}, {});
        }
    }

    bool FinishIfLeftUp()
    {
        xcb_connection_t* c = connection_.get();
        const auto pointer = x11::Own(xcb_query_pointer_reply(c, xcb_query_pointer(c, root_), nullptr));
        if (pointer && (pointer->mask & XCB_BUTTON_MASK_1))
            return false;
        if (pointer)
            Finish({pointer->root_x, pointer->root_y}, KeysAfter(pointer->mask, 1, false));
        else {
            const QPoint at = QCursor::pos();
            Finish({at.x(), at.y()}, {});
        }
        return true;
    }

    // Ends the hold before reporting, so that the report may start another.
    void Finish(TPoint at, dispatch::MouseKeys after);

public:
    // Ends the hold without a report; gone once the loop is back.
    void Drop();

private:
    void Ungrab()
    {
        xcb_connection_t* c = connection_.get();
        if (xcb_connection_has_error(c))
            return;
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }

    Connection connection_;
    xcb_window_t root_;
    PointerHold::Reports reports_;
    QSocketNotifier notifier_;
    std::uint8_t xiOpcode_ = 0;
};

XcbHold* Active() { return static_cast<XcbHold*>(State().pointerHold.data()); }

void XcbHold::Drop()
{
    notifier_.setEnabled(false);
    Ungrab();
    if (Active() == this)
        State().pointerHold = nullptr;
    deleteLater();
}

void XcbHold::Finish(TPoint at, dispatch::MouseKeys after)
{
    const auto released = std::move(reports_.released);
    Drop();
    if (released)
        released(at, after);
}

}  // namespace

bool PointerHold::Begin(Reports reports)
{
    if (XcbHold* running = Active())
        running->Drop();
    State().lastPressHeld = false;
    xcb_connection_t* toolkit = x11::Connection();
    if (!toolkit)
        return false;
    int screen = 0;
    Connection connection(xcb_connect(nullptr, &screen), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    const xcb_window_t root = x11::NthScreen(connection.get(), screen).root;
    State().lastPressHeld = true;
    auto* hold = new XcbHold(std::move(connection), root, std::move(reports));
    State().pointerHold = hold;
    hold->Start(toolkit);
    return true;
}

bool PointerHold::LastPressHeld() { return State().lastPressHeld; }

void PointerHold::CursorChanged()
{
    if (XcbHold* hold = Active())
        hold->ShowCursor(ApplicationCursor());
}

}  // namespace vcl::qt
