#include "platform/qt/qt_message_loop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

namespace korvelin {
namespace {

// Qt never delivers a timer's tick while the handler of its previous tick still runs; window
// timers do, and a handler that waits for the modem relies on the ticks that come meanwhile.
// So each tick is a single shot, and the next one is armed before the handler runs.
class QtLoopTimer : public LoopTimer {
public:
    explicit QtLoopTimer(std::function<void()> onTick) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this, handler = std::move(onTick)] {
            if (!running_) return;
            timer_.start(intervalMs_);
            handler();
        });
    }
    // Starting a running timer keeps its period, as window timers do.
    void start(int intervalMs) override {
        if (running_) return;
        running_ = true;
        intervalMs_ = intervalMs > 0 ? intervalMs : 1;
        timer_.start(intervalMs_);
    }
    void stop() override {
        running_ = false;
        timer_.stop();
    }

private:
    QTimer timer_;
    bool running_ = false;
    int intervalMs_ = 1;
};

} // namespace

QtMessageLoop::QtMessageLoop() { clock_.start(); }

std::uint32_t QtMessageLoop::tickCount() const { return static_cast<std::uint32_t>(clock_.elapsed()); }

LocalTime QtMessageLoop::localTime() const {
    const QDateTime now = QDateTime::currentDateTime();
    return {QDate(1970, 1, 1).daysTo(now.date()), now.time().msecsSinceStartOfDay()};
}

void QtMessageLoop::sleep(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void QtMessageLoop::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// The timer only bounds the wait: its tick wakes the loop when nothing else does.
void QtMessageLoop::waitForMessages(int ms) {
    QTimer deadline;
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    deadline.start(ms > 0 ? ms : 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessageLoop::post(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

std::unique_ptr<LoopTimer> QtMessageLoop::createTimer(std::function<void()> onTick) {
    return std::make_unique<QtLoopTimer>(std::move(onTick));
}

// exit() rather than quit(): Qt 6's quit() first asks every window to close and gives up when
// one refuses, and the main window refuses (its close command only hides it).
void QtMessageLoop::quit() {
    quitRequested_ = true;
    QCoreApplication::exit(0);
}

int QtMessageLoop::run() {
    if (quitRequested_) return 0;
    return QCoreApplication::exec();
}

} // namespace korvelin
