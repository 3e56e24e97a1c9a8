#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/form1.h"

namespace korvelin::win32 {

// The statistics window on screen: the period against the plan's allowance with its bar,
// today's line, the last 31 days as pairs of bars (received and sent) with each day's figures
// in a tooltip, twelve months as a table, newest on top, and "Экспорт…". It paints what the
// core works out and holds nothing of its own; the program makes it the first time it is
// asked for. Closing it hides it.
class StatisticsWindow {
public:
    enum class Part { Period, PeriodBar, Today, Chart, Months, Export };

    explicit StatisticsWindow(TForm1& form);
    ~StatisticsWindow();
    StatisticsWindow(const StatisticsWindow&) = delete;
    StatisticsWindow& operator=(const StatisticsWindow&) = delete;

    HWND window() const { return window_; }
    HWND part(Part which) const;
    // Shows the window with the figures of now, in front.
    void open();
    // The figures again, from the core.
    void refresh();
    // Where "Экспорт…" writes the history; "" leaves it. The native save dialog by default.
    std::function<std::wstring()> chooseExportPath;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK chartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paintChart(HDC dc) const;
    RECT plotArea() const;
    void placeDayTips();
    void exportHistory();

    TForm1& form_;
    HWND window_ = nullptr;
    HWND parts_[6] = {};
    HWND tips_ = nullptr;
    Statistics shown_;
};

} // namespace korvelin::win32
