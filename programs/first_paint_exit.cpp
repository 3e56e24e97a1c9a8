#include "programs/first_paint_exit.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvelin {
namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QApplication& app, std::function<void()> exitProgram)
        : QObject(&app), exitProgram_(std::move(exitProgram)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            // The paint events of one window come in one pass that ends with the flush to the
            // screen: the report waits until that pass is over.
            QTimer::singleShot(0, this, [this] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                exitProgram_();
            });
        }
        return false;
    }

private:
    std::function<void()> exitProgram_;
    bool seen_ = false;
};

} // namespace

void exitAfterFirstPaintWhenAsked(QApplication& app, std::function<void()> exitProgram) {
    const char* asked = std::getenv("KORVELIN_EXIT_AFTER_FIRST_PAINT");
    if (!asked || std::strcmp(asked, "1") != 0) return;
    app.installEventFilter(new FirstPaintWatch(app, std::move(exitProgram)));
}

} // namespace korvelin
