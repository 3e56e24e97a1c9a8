/*
 * Shows the core's traffic statistics in a window: a label and progress bar for the period, a
 * label for today, a bar chart of days and a table of months, plus a CSV export. Every figure
 * comes from form_.statistics(), taken inside form_.dispatcher.run. refresh copies it into the
 * widgets and hands the day list to DayChart, which only paints and answers tooltips. A two-second
 * timer repeats refresh while the window is visible, and open refreshes before showing.
 */
#include "platform/qt/statistics_view.h"

#include <algorithm>

#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/text.h"
#include "platform/linux/files.h"
#include "platform/qt/control_binding.h"

namespace korvelin {

// The last days as pairs of bars, received and sent, scaled to the largest; a day's figures
// in its tooltip.
class DayChart : public QWidget {
public:
    explicit DayChart(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("statisticsChart"));
        // Room for 31 day slots of 14 px plus 40 px of margins: 31 * 14 + 40 = 474 px wide.
        setMinimumSize(31 * 14 + 40, 160);
    }
    void setDays(std::vector<StatisticsDay> days, std::uint64_t scale) {
        days_ = std::move(days);
        scale_ = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QRect area = plotArea();
        p.setPen(Qt::gray);
        p.drawLine(area.bottomLeft(), area.bottomRight());
        if (days_.empty()) return;
        // Each day gets an equal share of the plot width; a 474 px widget has a 466 px plot, so 31
        // days give slots of about 15.03 px.
        const double slot = static_cast<double>(area.width()) / static_cast<double>(days_.size());
        for (std::size_t i = 0; i < days_.size(); ++i) {
            const StatisticsDay& d = days_[i];
            const int left = area.left() + static_cast<int>(slot * static_cast<double>(i));
            // Each of the two bars takes half a slot less one pixel, never under 1: a 15.03 px
            // slot gives 7 - 1 = 6 px bars, leaving a gap before the next day.
            const int barWidth = std::max(1, static_cast<int>(slot / 2) - 1);
            const auto height = [&](std::uint64_t bytes) {
                // Height is the day's bytes as a share of scale_ times the plot height, so a day
                // equal to the scale fills the plot; bars rise from the bottom line.
                return static_cast<int>(static_cast<double>(bytes) / static_cast<double>(scale_) * area.height());
            };
            p.fillRect(left + 1, area.bottom() - height(d.totals.received), barWidth, height(d.totals.received),
                       QColor(0x2e, 0x7d, 0x32));
            p.fillRect(left + 1 + barWidth, area.bottom() - height(d.totals.sent), barWidth, height(d.totals.sent),
                       QColor(0xef, 0x6c, 0x00));
            // Labels go under every fifth day and the last one so that they do not crowd: with 31
            // days, under days 0, 5, 10, 15, 20, 25 and 30.
            if (i % 5 == 0 || i + 1 == days_.size()) {
                p.setPen(Qt::black);
                p.drawText(QRect(left - 4, area.bottom() + 2, static_cast<int>(slot) + 8, 14), Qt::AlignHCenter,
                           fromCore(d.label));
            }
        }
        // The legend: a swatch, then its name.
        p.setPen(Qt::black);
        int x = area.left();
        for (const auto& [name, colour] : {std::pair{"принято", QColor(0x2e, 0x7d, 0x32)},
                                           std::pair{"отправлено", QColor(0xef, 0x6c, 0x00)}}) {
            p.fillRect(x, 3, 8, 8, colour);
            const QString text = fromCore(ansi(name));
            p.drawText(QRect(x + 12, 0, area.width(), 14), Qt::AlignLeft, text);
            // The next swatch starts after this one's 12 px swatch and gap, the text's width and
            // another 12 px.
            x += 12 + fontMetrics().horizontalAdvance(text) + 12;
        }
    }
    bool event(QEvent* e) override {
        if (e->type() != QEvent::ToolTip || days_.empty()) return QWidget::event(e);
        const auto* help = static_cast<QHelpEvent*>(e);
        const QRect area = plotArea();
        // The pointer's x is mapped to a slot by integer division, and std::max keeps a zero-width
        // plot from dividing by zero. For example, 100 px into a 466 px plot with 31 days gives
        // 3100 / 466 = 6, the seventh day.
        const int i = static_cast<int>((help->pos().x() - area.left()) * static_cast<int>(days_.size()) / std::max(1, area.width()));
        // Left or right of the plot the tooltip is hidden, and the event still counts as handled.
        if (i < 0 || i >= static_cast<int>(days_.size())) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), fromCore(days_[static_cast<std::size_t>(i)].hint), this);
        return true;
    }

private:
    // Four pixels at each side; 18 at the top for the legend and 18 at the bottom for the day
    // labels.
    QRect plotArea() const { return rect().adjusted(4, 18, -4, -18); }
    std::vector<StatisticsDay> days_;
    std::uint64_t scale_ = 1;
};

StatisticsView::StatisticsView(TForm1& form) : form_(form) {
    setObjectName(QStringLiteral("statisticsWindow"));
    setWindowTitle(fromCore(ansi("Статистика")));
    auto* layout = new QVBoxLayout(this);
    period_ = new QLabel(this);
    period_->setObjectName(QStringLiteral("statisticsPeriod"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("statisticsPeriodBar"));
    bar_->setRange(0, 100);
    today_ = new QLabel(this);
    today_->setObjectName(QStringLiteral("statisticsToday"));
    chart_ = new DayChart(this);
    // Statistics::kMonths rows are made up front, and refresh puts new items into them each time.
    months_ = new QTableWidget(Statistics::kMonths, 4, this);
    months_->setObjectName(QStringLiteral("statisticsMonths"));
    months_->setHorizontalHeaderLabels({fromCore(ansi("Месяц")), fromCore(ansi("Принято, МБайт")),
                                        fromCore(ansi("Отправлено, МБайт")), fromCore(ansi("Расход, руб."))});
    months_->verticalHeader()->hide();
    months_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    months_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Every month in sight, with no scroll bar, at the style's row height.
    months_->setMinimumHeight(months_->horizontalHeader()->sizeHint().height() +
                              Statistics::kMonths * months_->verticalHeader()->defaultSectionSize() +
                              2 * months_->frameWidth());
    // Run once here so that the headers alone set a width before any figures arrive.
    fitMonthColumns();
    auto* exportButton = new QPushButton(fromCore(ansi("Экспорт…")), this);
    exportButton->setObjectName(QStringLiteral("statisticsExport"));
    QObject::connect(exportButton, &QPushButton::clicked, this, [this] { exportHistory(); });
    for (QWidget* w : std::initializer_list<QWidget*>{period_, bar_, today_, chart_, months_}) layout->addWidget(w);
    layout->addWidget(exportButton, 0, Qt::AlignRight);
    // The figures move on while the window is open, as the traffic window's do.
    auto* timer = new QTimer(this);
    // The timer is a child of the window and lives as long as it does; ticks while the window is
    // hidden do nothing.
    QObject::connect(timer, &QTimer::timeout, this, [this] {
        if (isVisible()) refresh();
    });
    timer->start(2000);
}

void StatisticsView::open() {
    // Refreshing before show means the first paint already has current figures.
    refresh();
    show();
    raise();
    activateWindow();
}

void StatisticsView::refresh() {
    Statistics s;
    // s is filled inside form_.dispatcher.run and read only after that call returns.
    form_.dispatcher.run([this, &s] { s = form_.statistics(); });
    period_->setText(fromCore(s.periodText));
    // The bar shows only when there is a used percentage or the plan has an allowance. Its value
    // is capped at 100 because the period can run past the allowance.
    bar_->setVisible(s.percent > 0 || form_.dataPlan().allowanceMb > 0);
    bar_->setValue(std::min(100, static_cast<int>(s.percent)));
    today_->setText(fromCore(s.todayText));
    chart_->setDays(std::move(s.days), s.dayScale);
    for (int row = 0; row < static_cast<int>(s.months.size()); ++row) {
        // The newest month on top.
        const StatisticsMonth& m = s.months[s.months.size() - 1 - static_cast<std::size_t>(row)];
        const std::string cells[] = {m.label, m.received, m.sent, m.money};
        for (int column = 0; column < 4; ++column) {
            // setItem replaces the item a cell held, so each refresh puts fresh items in the rows
            // it covers.
            auto* item = new QTableWidgetItem(fromCore(cells[column]));
            item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            months_->setItem(row, column, item);
        }
    }
    // Run again because the new figures may be wider than the headers.
    fitMonthColumns();
}

// The columns share the table's width equally: the table is made wide enough for the widest
// header or figure in each of them, so that none is cut at the window's own width.
void StatisticsView::fitMonthColumns() {
    const QHeaderView* header = months_->horizontalHeader();
    int widest = 0;
    for (int column = 0; column < months_->columnCount(); ++column)
        widest = std::max({widest, header->sectionSizeHint(column),
                           static_cast<const QAbstractItemView*>(months_)->sizeHintForColumn(column)});
    const int scrollBar = months_->verticalScrollBar()->isVisible() ? months_->verticalScrollBar()->sizeHint().width() : 0;
    // Stretch mode splits the width equally, so the widest column times the column count is
    // needed. For example, a widest of 120 px over 4 columns asks for 480 px, plus the frames and,
    // when it is shown, the vertical scroll bar.
    months_->setMinimumWidth(widest * months_->columnCount() + 2 * months_->frameWidth() + scrollBar);
}

void StatisticsView::exportHistory() {
    const QString path = QFileDialog::getSaveFileName(this, fromCore(ansi("Экспорт истории трафика")),
                                                      QStringLiteral("traffic-history.csv"),
                                                      QStringLiteral("CSV (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    std::string csv;
    // The CSV is built from the core's traffic log inside the dispatcher.
    form_.dispatcher.run([this, &csv] { csv = form_.trafficLog().history().toCsv(); });
    // writeFileAtomically gives true on success; the file is written with mode 0644.
    if (writeFileAtomically(path.toStdString(), csv, 0644)) return;
    // A failed write is raised as a KorvelinError inside form_.dispatcher.run rather than thrown
    // out of this Qt slot.
    form_.dispatcher.run([] { throw KorvelinError(ansi("Не удалось записать файл истории трафика.")); });
}

} // namespace korvelin
