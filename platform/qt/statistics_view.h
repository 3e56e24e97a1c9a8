#pragma once

#include <QWidget>

#include "app/form1.h"

class QLabel;
class QProgressBar;
class QTableWidget;

namespace korvelin {

class DayChart;

// The statistics window: the period against the plan's allowance, the last 31 days as bars
// (received and sent apart), twelve months as a table, and "Экспорт…". It paints what the core
// works out and holds nothing of its own; it is made the first time it is asked for.
class StatisticsView : public QWidget {
public:
    explicit StatisticsView(TForm1& form);
    // Shows the window with the figures of now, in front.
    void open();
    // The figures again, from the core.
    void refresh();

private:
    void exportHistory();
    void fitMonthColumns();

    TForm1& form_;
    QLabel* period_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* today_ = nullptr;
    DayChart* chart_ = nullptr;
    QTableWidget* months_ = nullptr;
};

} // namespace korvelin
