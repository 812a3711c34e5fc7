// An exception escaping a handler is shown in the error box and the program goes on.
#include <vcl/ExtCtrls.h>
#include <vcl/Forms.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vcl;

namespace {

// The defaults double as the result when no box opens: empty strings and NoIcon, which fail the
// callers' checks.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Closes the first box that opens, noting what it said.
SeenBox CloseNextBox(const std::function<void()>& trigger)
{
    SeenBox seen;
    bool closed = false;
    QTimer watcher;
    // Polls from a timer because a box that blocks inside trigger() still runs an event loop, and
    // the timer fires there. It must be started before trigger(), or such a box would never be
    // closed.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Copied before the click, which closes the box.
            seen = {box->windowTitle(), box->text(), box->icon()};
            box->button(QMessageBox::Ok)->click();
            closed = true;
        }
    });
    watcher.start(5);
    trigger();
    QElapsedTimer clock;
    clock.start();
    // Covers a box that opens only after trigger() has returned, and gives up after 5 seconds
    // instead of hanging.
    while (!closed && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return seen;
}

}  // namespace

TEST(DefaultExceptionHandler, ShowsTheTextTitledWithTheApplicationAndGoesOn)
{
    Application->Title = "HUEPICK";
    struct Case {
        const char* thrown;
        const char* shown;
    };
    // "Boom" gains a full stop; text that already ends in one gets no second.
    for (const Case c : {Case{"Boom", "Boom."}, Case{"Already a sentence.", "Already a sentence."}}) {
        // Starts disabled so that no tick can throw before the watcher runs.
        TTimer failing(Application, {.Enabled = false, .Interval = 1});
        int ticks = 0;
        failing.OnTimer = [&](TObject*) {
            // Only tick 1 throws, so reaching 3 takes two more ticks after the error.
            if (++ticks == 1)
                throw std::runtime_error(c.thrown);
        };
        const SeenBox box = CloseNextBox([&] { failing.Enabled = true; });
        EXPECT_EQ(box.title, "HUEPICK");
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        // The timer that threw keeps ticking: the program went on.
        QElapsedTimer clock;
        clock.start();
        while (ticks < 3 && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_GE(ticks, 3);
    }
}

TEST(DefaultExceptionHandler, SomethingThatIsNotAnExceptionStillGetsABox)
{
    Application->Title = "HUEPICK";
    // An int has no what() to show, so the wording is left open and only some text is required.
    const SeenBox box = CloseNextBox([] { Application->Deliver([] { throw 42; }); });
    EXPECT_EQ(box.title, "HUEPICK");
    EXPECT_FALSE(box.text.isEmpty());
}
