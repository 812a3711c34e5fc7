// What each platform backend provides. Every factory here is defined once per backend, and
// CMake links exactly one backend into a program.
#pragma once

#include <vcl/Dialogs.h>
#include <vcl/Graphics.h>
#include <vcl/PixelBuffer.h>
#include <vcl/Platform.h>
#include <vcl/RXShell.h>
#include <vcl/ScreenSource.h>
#include <vcl/Types.h>
#include <vcl/WinApi.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl {
class TControl;
class TForm;
}

namespace vcl::backend {

// The toolkit itself, alive for the length of a PlatformSession.
class Toolkit {
public:
    virtual ~Toolkit() = default;
};
std::unique_ptr<Toolkit> StartToolkit(Displays displays);

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Runs until Quit; returns at once if Quit came first.
    virtual void Run() = 0;
    // Ends Run and every modal loop running inside it.
    virtual void Quit() = 0;
    // The icon of every window of the program.
    virtual void SetIcon(const PixelBuffer& icon) = 0;
};
std::unique_ptr<EventLoop> NewEventLoop();

// Runs the call once the loop is done with the current event (never inside this one).
void Post(std::function<void()> call);

// The platform side of a form: a top-level window that shows the form's picture, which the
// layer paints, and reports input and requests to the form.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    // Frame position and client size.
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    // The client area's top-left corner in screen pixels.
    virtual TPoint ClientOrigin() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // No taskbar or pager entry while true; kept across hide and show.
    virtual void SetSkipTaskbar(bool skip) = 0;
    // Puts these parts of the picture (client pixels, inside it) on the screen.
    virtual void Present(const PixelBuffer& picture, const std::vector<TRect>& parts) = 0;
    // For a screen reader: a control on the form shows another caption, or it or the form
    // itself is going. A backend that tells a screen reader nothing ignores both.
    virtual void CaptionChanged(const TControl&) {}
    virtual void ControlGone(const TControl&) {}
};
std::unique_ptr<WindowPeer> NewWindowPeer(TForm& form);

class TimerPeer {
public:
    virtual ~TimerPeer() = default;
    virtual void Start(unsigned intervalMs) = 0;
    virtual void Stop() = 0;
};
std::unique_ptr<TimerPeer> NewTimerPeer(std::function<void()> tick);

// The notification-area icon. It reports actions until destroyed, and shows again by itself
// when the tray host starts or restarts.
class TrayPeer {
public:
    virtual ~TrayPeer() = default;
    virtual void SetIcon(const PixelBuffer& icon) = 0;
    virtual void SetHint(const std::string& hint) = 0;
    virtual void SetVisible(bool visible) = 0;
};
std::unique_ptr<TrayPeer> NewTrayPeer(std::function<void(TrayAction, TPoint)> report);

// Draws text into a picture as the platform's font engine draws it, the text cell's top-left at
// (x, y), changing nothing outside clip.
void DrawText(PixelBuffer& picture, const TRect& clip, int x, int y, const std::string& text, const TFont& font);

// The desktop's double-click interval.
int DoubleClickIntervalMs();

// A system colour of the desktop's scheme, by index.
TColor SystemColor(unsigned index);

// A modal box over the program's windows, centred on the screen, its text in lines that end
// with '\n'; returns mrOk or mrCancel. The layer opens it through OpenMessageBox.
int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType type);

// The real screen of this platform.
ScreenSource& NativeScreen();
// Why the real screen cannot be read, in plain words with what works instead; nothing where
// it can be read.
std::optional<std::string> WhyScreenCannotBeRead();

// The cursor over every window of the program, and over the whole screen while the mouse is
// held; nullptr for the default cursor.
void SetApplicationCursor(HCURSOR cursor);

// The program's cursor resource of that name, newly loaded; nullptr when it has none by that
// name or it cannot be read. LoadCursorA keeps each one it gets for the session.
std::shared_ptr<HCURSOR__> LoadCursorResource(HINSTANCE instance, const std::string& name);

}  // namespace vcl::backend
