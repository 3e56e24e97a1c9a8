#pragma once

#include <QWidget>

#include <vector>

#include "app/form1.h"

class QTabWidget;

namespace korvelin {

// The main window on screen: one widget per control of TForm1 that can be seen, named after it,
// kept in step with the model; user input goes to the model through its dispatcher. The
// controls that only hold state (the reply buffer, scratch texts, picture holders) get none:
// nothing shows them, and mirroring the reply buffer into a text widget byte by byte would cost
// memory and time. A small always-on-top tool window (no taskbar entry) with a close button
// only, centred at its first showing; the close button is the close command of the window menu.
class Form1View : public QWidget {
public:
    explicit Form1View(TForm1& form);
    // Makes the controls of the pages not shown yet (pages get theirs when first shown).
    void buildAllPages();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildStatusFrames();
    void buildOptionsPane();
    void buildPage(int index);
    void bindWindow();
    void applyFonts();
    void applyControlFonts(int scale);
    void fitTabs();

    class TabsStyle;
    TForm1& form_;
    QTabWidget* pages_ = nullptr;
    TabsStyle* tabsStyle_ = nullptr; // owned by the tab bar
    int fittedTabBarWidth_ = -1; // the tab bar's width its tabs were fitted to
    std::vector<QWidget*> pageWidgets_;
    std::vector<bool> pageBuilt_;
    bool placed_ = false;
    int focusRequests_ = 0;
    int minimizeRequests_ = 0;
    int appliedFontScale_ = 0;
};

} // namespace korvelin
