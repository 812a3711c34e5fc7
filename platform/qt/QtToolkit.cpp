#include "../core/Backend.h"
#include "QtConvert.h"
#include "X11.h"

#include <vcl/Forms.h>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

namespace vcl::backend {

namespace {

class QtToolkit final : public Toolkit {
public:
    QtToolkit() : app_(argc_, argv_)
    {
        // The main form decides when the program ends, not the last window closed.
        QApplication::setQuitOnLastWindowClosed(false);
    }

private:
    // The program takes no command line: Qt sees only the program's name.
    int argc_ = 1;
    char name_[8] = "huepick";
    char* argv_[2] = {name_, nullptr};
    QApplication app_;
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

std::unique_ptr<Toolkit> StartToolkit() { return std::make_unique<QtToolkit>(); }

std::unique_ptr<EventLoop> NewEventLoop() { return std::make_unique<QtEventLoop>(); }

void Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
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

int ShowMessageBox(const std::string& title, const std::string& text, TMsgDlgType type)
{
    const QMessageBox::Icon icon = type == mtError         ? QMessageBox::Critical
                                   : type == mtWarning     ? QMessageBox::Warning
                                   : type == mtInformation ? QMessageBox::Information
                                                           : QMessageBox::Question;
    QString body = qt::ToQString(text);
    body.replace(QChar('\r'), QChar('\n'));
    QMessageBox box(icon, qt::ToQString(title), body, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    // Left unplaced, Qt centres a box without parent on the screen under the pointer.
    if (Application)
        qt::x11::SetSkipTaskbarBeforeMap(box, Application->IsToolWindow());
    return box.exec() == QMessageBox::Ok ? mrOk : mrCancel;
}

}  // namespace vcl::backend
