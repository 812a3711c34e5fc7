// Drives message boxes from a test: each step runs when the next box opens, inside that box's
// own loop, so a step may open further boxes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace testing_support {

class ModalBoxes {
public:
    using Step = std::function<void(QMessageBox&)>;

    explicit ModalBoxes(std::vector<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(5);
    }
    int Opened() const { return opened_; }

    // Runs the loop until every step has started or the time is out; true if all did.
    bool Finish(int timeoutMs = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (next_ < steps_.size() && clock.elapsed() < timeoutMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return next_ == steps_.size();
    }

    static void Ok(QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == current_ || next_ >= steps_.size())
            return;
        current_ = box;
        ++opened_;
        // Run outside this timer's handler: Qt does not fire a timer again while its handler
        // runs, and a step may open a box that needs the next poll.
        QTimer::singleShot(0, [step = steps_[next_++], box = QPointer<QMessageBox>(box)] {
            if (box)
                step(*box);
        });
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int opened_ = 0;
    QPointer<QMessageBox> current_;
    QTimer poll_;
};

// After Application->Terminate the toolkit refuses to start loops; this lets later tests in
// the same process run theirs again.
inline void AllowLoopsAgain()
{
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace testing_support
