#include "../core/Backend.h"
#include "../core/Dispatch.h"
#include "QtAccessibilityBus.h"
#include "QtAccessible.h"
#include "QtConvert.h"
#include "DisplayChoice.h"
#include "QtMessages.h"
#include "QtSessionBus.h"
#include "QtToolkit.h"
#include "RuntimeFolder.h"
#include "TerminationSignal.h"
#include "x11/X11.h"
#include "x11/PaletteBox.h"
#include "wayland/WaylandDisplay.h"

#include <vcl/Forms.h>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vcl::qt {

namespace {
ToolkitState* state = nullptr;
}

ToolkitState& State()
{
    if (!state)
        throw std::logic_error("The platform is not up");
    return *state;
}

x11::SideConnection* SideConnection()
{
    auto& side = State().side;
    if (!side)
        side = x11::SideConnection::Open();
    return side->get();
}

}  // namespace vcl::qt

namespace vcl::backend {

namespace {

// A tray utility never holds up the end of a desktop session: SIGTERM, and the session
// manager's quit (below), end the program as a double click on its icon does.
class SessionEnd final {
public:
    explicit SessionEnd(const qt::TerminationSignal& signal)
    {
        if (signal.Descriptor() >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(signal.Descriptor(), QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, [&signal] {
                signal.Consume();
                dispatch::EndProgram();
            });
        }
    }

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The session manager's quit comes as a Quit event to the application itself: heard here,
// not by a filter that every event of the program would pass through.
class ToolkitApplication final : public QApplication {
public:
    using QApplication::QApplication;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::Quit)
            return QApplication::event(event);
        dispatch::EndProgram();
        return true;
    }
};

// Qt ends the process with exit() where its display connection breaks (the X server or the
// compositor gone) while the application is up: the static destructors that exit() runs would
// take down what the application and its threads still use. The program leaves at once instead.
[[noreturn]] void LeaveAtOnce()
{
    std::fflush(nullptr);
    std::_Exit(1);
}

void LeaveAtOnceWhileUp()
{
    if (qt::state)
        LeaveAtOnce();
}

class QtToolkit final : public Toolkit {
public:
    explicit QtToolkit(Displays displays)
        : display_{qt::ChooseDisplay(displays)}, app_(argc_, argv_), sessionEnd_(termination_), accessibility_(bus_.address)
    {
        runtimeFolderWithheld_.reset();
        // A display that goes away: Qt's line once, and the end at once.
        qt::TellBrokenConnectionOnce();
        static const bool leavesAtOnce = std::atexit(LeaveAtOnceWhileUp) == 0;
        (void)leavesAtOnce;
        // The main form decides when the program ends, not the last window closed.
        QApplication::setQuitOnLastWindowClosed(false);
        state_.sessionBus = bus_.address;
        state_.accessibilityReachable = accessibility_.Reachable();
        qt::InstallAccessibleForms();
        state_.display = qt::DisplayKindStarted(std::move(display_.wlroots));
        qt::state = &state_;
    }
    ~QtToolkit() override
    {
        // A start refused for its screen leaves at once, with the refusal's exit code: it holds
        // nothing the system does not take back, and Qt 6.4's Wayland client can hang taking
        // itself down (its event thread waits on the compositor).
        if (state_.screenRefused)
            LeaveAtOnce();
        qt::state = nullptr;
    }

private:
    // Runs first: a display that cannot be opened ends the start before anything else.
    struct DisplayChoice {
        std::unique_ptr<qt::wayland::Display> wlroots;
    } display_;
    // Before Qt starts, which reads the session bus address from the environment.
    struct SessionBusReserved {
        std::string address = qt::ReserveSessionBus();
    } bus_;
    qt::TerminationSignal termination_;
    // The program takes no command line: Qt sees only the program's name.
    int argc_ = 1;
    char name_[8] = "huepick";
    char* argv_[2] = {name_, nullptr};
    std::optional<qt::RuntimeFolderWithheld> runtimeFolderWithheld_{std::in_place};
    ToolkitApplication app_;
    SessionEnd sessionEnd_;
    qt::AccessibilityBus accessibility_;
    qt::ToolkitState state_;
};

class QtEventLoop final : public EventLoop {
public:
    void Run() override
    {
        if (!quit_)
            QApplication::exec();
    }
    void Quit() override
    {
        quit_ = true;
        QApplication::exit(0);  // ends every event loop running, modal ones included
    }
    void SetIcon(const PixelBuffer& icon) override
    {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(qt::ImageView(icon, QImage::Format_ARGB32).copy())));
    }

private:
    bool quit_ = false;
};

class QtTimerPeer final : public TimerPeer {
public:
    explicit QtTimerPeer(std::function<void()> tick)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    }
    void Start(unsigned intervalMs) override
    {
        if (!timer_.isActive() || timer_.interval() != static_cast<int>(intervalMs))
            timer_.start(static_cast<int>(intervalMs));
    }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<Toolkit> StartToolkit(Displays displays) { return std::make_unique<QtToolkit>(displays); }

std::unique_ptr<EventLoop> NewEventLoop() { return std::make_unique<QtEventLoop>(); }

void Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [call = std::move(call)] { dispatch::Call(call); }, Qt::QueuedConnection);
}

std::unique_ptr<TimerPeer> NewTimerPeer(std::function<void()> tick) { return std::make_unique<QtTimerPeer>(std::move(tick)); }

TColor SystemColor(unsigned index)
{
    // The classic desktop scheme, so the window looks the same on every desktop theme.
    switch (index) {
    case 8: return clBlack;                // window text
    case 15: return RGB(212, 208, 200);    // button face
    case 16: return RGB(128, 128, 128);    // button shadow
    case 20: return clWhite;               // button highlight
    default: return clBlack;
    }
}

namespace {

// Centred on the work area of the screen it opens on, once it knows its own size.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);  // settles the box's size
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
};

}  // namespace

int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType type)
{
    const QMessageBox::Icon icon = type == mtError         ? QMessageBox::Critical
                                   : type == mtWarning     ? QMessageBox::Warning
                                   : type == mtInformation ? QMessageBox::Information
                                                           : QMessageBox::Question;
    CentredMessageBox box(icon, qt::ToQString(title), qt::ToQString(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    const bool skipTaskbar = Application && Application->IsToolWindow();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        switch (qt::x11::ShowWhereQtCannotPaint(box, skipTaskbar)) {
        case qt::x11::PaletteBox::NotNeeded:
            break;
        case qt::x11::PaletteBox::Shown:
            return mrOk;
        case qt::x11::PaletteBox::CannotShow:
            std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
            return mrOk;
        }
    if (Application)
        qt::x11::SetSkipTaskbarBeforeMap(static_cast<xcb_window_t>(box.winId()), skipTaskbar);
    return box.exec() == QMessageBox::Ok ? mrOk : mrCancel;
}

}  // namespace vcl::backend
