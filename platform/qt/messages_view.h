#pragma once

#include <QWidget>

#include "app/dispatch.h"
#include "app/messages_window.h"

class QTreeWidget;

namespace korvelin {

// The messages window on screen: a list of the messages with several selectable, the one
// selected read below it, and the "Написать" form under that. Deleting asks in a box.
class MessagesView : public QWidget {
public:
    MessagesView(MessagesWindow& window, const Dispatcher& dispatcher);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildList(QWidget* parent);
    QWidget* buildComposeForm();
    void showRows();
    void bindWindow();

    MessagesWindow& window_;
    const Dispatcher& dispatcher_;
    QTreeWidget* list_ = nullptr;
    bool showingRows_ = false; // the list is being filled: its selection signals are the view's own
    int focusRequests_ = 0;
};

} // namespace korvelin
