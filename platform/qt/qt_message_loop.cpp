#include "platform/qt/qt_message_loop.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace korvelin {
namespace {

class QtLoopTimer : public LoopTimer {
public:
    explicit QtLoopTimer(std::function<void()> onTick) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [handler = std::move(onTick)] { handler(); });
    }
    // Starting a running timer keeps its period, as window timers do.
    void start(int intervalMs) override {
        if (timer_.isActive()) return;
        timer_.start(intervalMs > 0 ? intervalMs : 1);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

QtMessageLoop::QtMessageLoop() { clock_.start(); }

std::uint32_t QtMessageLoop::tickCount() const { return static_cast<std::uint32_t>(clock_.elapsed()); }

void QtMessageLoop::sleep(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void QtMessageLoop::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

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
