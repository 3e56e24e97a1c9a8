/*
 * Lists the SIM's messages in a selectable list, shows one in full, and deletes, copies or sends
 * messages through the modem calls. MessageList holds the rows and the selection and notifies its
 * observers after each change. MessagesWindow observes it, so every change of rows, selection or
 * read mark passes through selectionChanged, which sets the buttons and the reading pane. The main
 * window creates MessagesWindow on the first messages click, asks the view maker for a view once,
 * and releases the view before the window.
 */
#include "app/messages_window.h"

#include <algorithm>

#include "app/form1.h"
#include "app/text.h"
#include "modem/sms_send.h"

namespace korvelin {

// Old positions would point into a different set of rows, so the selection is cleared; the
// notification then disables delete and copy and empties the reading pane.
void MessageList::setRows(std::vector<ListedSms> rows) {
    rows_ = std::move(rows);
    selection_.clear();
    notify();
}

// Positions are normalised before they are compared: with 4 rows, {3,1,1,9} becomes {1,3}. An
// unchanged selection sends no notification.
void MessageList::setSelection(std::vector<int> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::erase_if(positions, [this](int p) { return p < 0 || p >= static_cast<int>(rows_.size()); });
    if (positions == selection_) return;
    selection_ = std::move(positions);
    notify();
}

// Notifies only when the row was unread, so the observer's own call to markRead stops after one
// round.
void MessageList::markRead(int position) {
    if (position < 0 || position >= static_cast<int>(rows_.size()) || !rows_[position].unread) return;
    rows_[position].unread = false;
    notify();
}

MessagesWindow::MessagesWindow(TForm1& mainWindow) : mainWindow_(mainWindow) {
    window.setText(ansi("Сообщения"));
    window.setVisible(false);
    refreshButton.setText(ansi("Обновить"));
    deleteButton.setText(ansi("Удалить"));
    copyButton.setText(ansi("Копировать"));
    composeButton.setText(ansi("Написать"));
    sendButton.setText(ansi("Отправить"));
    reading.readOnly = true;
    composePanel.setVisible(false);
    composeCounter.setText(smsCounterText(""));
    // Delete and copy start disabled because nothing is selected yet.
    for (Control* c : std::initializer_list<Control*>{&deleteButton, &copyButton}) c->setEnabled(false);

    refreshButton.onClick = [this] { refresh(); };
    deleteButton.onClick = [this] { deleteSelected(); };
    copyButton.onClick = [this] { copySelected(); };
    composeButton.onClick = [this] { composePanel.setVisible(!composePanel.visible()); };
    sendButton.onClick = [this] { send(); };
    // At the length limit only backspace passes; returning '\0' drops the key. Every other key
    // goes through filterKey with digits and '+' allowed.
    composeNumber.onKeyPress = [this](char key) {
        if (key != '\b' && composeNumber.text().size() >= kMaxNumberChars) return '\0';
        return filterKey(key, "+0123456789");
    };
    // The counter is recomputed on each change of the text, including the clearing after a send.
    composeText.addObserver([this] { composeCounter.setText(smsCounterText(composeText.text())); });
    list.addObserver([this] { selectionChanged(); });
}

std::vector<Control*> MessagesWindow::controls() {
    return {&window,       &list,          &reading,       &status,         &refreshButton,
            &deleteButton, &copyButton,    &composeButton, &composePanel,   &composeNumber,
            &composeText,  &composeCounter, &sendButton,   &sendResult};
}

void MessagesWindow::open() {
    window.setVisible(true);
    window.requestFocus();
    refresh();
}

void MessagesWindow::refresh() {
    SmsListing listing = listMessages(mainWindow_);
    // On a failed listing the previous rows and selection stay as they were, and only the status
    // changes.
    if (listing.state != SmsListing::State::Listed) {
        status.setText(ansi("Список не получен: ") + listing.failure);
        return;
    }
    sortNewestFirst(listing.messages);
    status.setText(listing.messages.empty() ? ansi("На SIM-карте нет сообщений") : std::string());
    list.setRows(std::move(listing.messages));
}

std::string MessagesWindow::deletionQuestion(int count) {
    if (count == 1) return ansi("Удалить выбранное сообщение?");
    return ansi("Удалить выбранные сообщения (") + std::to_string(count) + ")?";
}

void MessagesWindow::deleteSelected() {
    // The stick's indexes, taken now: the list may be listed anew while a deletion waits.
    std::vector<int> indexes;
    // Positions come from the sorted selection, so the indexes follow the order of the rows.
    for (int position : list.selection()) indexes.push_back(list.rows()[position].index);
    if (indexes.empty()) return;
    // Without a confirm handler nothing is deleted.
    if (!confirm || !confirm(deletionQuestion(static_cast<int>(indexes.size())))) return;
    std::string failure;
    for (int index : indexes) {
        std::string why;
        // Every index is tried even after a failure, and only the first failure's reason is kept.
        if (!deleteMessage(mainWindow_, index, &why) && failure.empty()) failure = why;
    }
    refresh();
    // The listing after it shows what is left; a deletion that failed still says why.
    if (!failure.empty()) status.setText(ansi("Не удалено: ") + failure);
}

// Texts are joined with a blank line between them, in ascending row order. Nothing is copied when
// the selection is empty or no clipboard handler is set.
void MessagesWindow::copySelected() {
    std::string text;
    for (int position : list.selection()) {
        if (!text.empty()) text += "\r\n\r\n";
        text += list.rows()[position].text;
    }
    if (!text.empty() && copyToClipboard) copyToClipboard(text);
}

void MessagesWindow::send() {
    const SmsSendResult result = sendSms(mainWindow_, composeNumber.text(), composeText.text());
    if (!result.sent) {
        sendResult.setText(ansi("Не отправлено: ") + result.failure);
        return;
    }
    sendResult.setText(ansi("Отправлено, SMS: ") + std::to_string(result.partsSent));
    // Only the text is cleared after a send, so the number stays for the next message. A failed
    // send keeps both.
    composeText.setText("");
}

std::string MessagesWindow::shownTime(const std::string& t) {
    // yy/MM/dd,hh:mm:ss+zz
    const bool stickShape = t.size() >= 17 && t[2] == '/' && t[5] == '/' && t[8] == ',' && t[11] == ':';
    if (!stickShape) return t;
    // Characters 6–7 (day), 3–4 (month) and 0–1 (year) come first, then characters 9–13 (hh:mm).
    // Seconds and the zone are dropped.
    return t.substr(6, 2) + "." + t.substr(3, 2) + "." + t.substr(0, 2) + " " + t.substr(9, 5);
}

std::string MessagesWindow::readingText(const ListedSms& m) {
    return ansi("От: ") + m.sender + "\r\n" + ansi("Время: ") + shownTime(m.time) + "\r\n\r\n" + m.text;
}

void MessagesWindow::selectionChanged() {
    const std::vector<int>& chosen = list.selection();
    deleteButton.setEnabled(!chosen.empty());
    copyButton.setEnabled(!chosen.empty());
    // The reading pane shows a message only when exactly one row is selected, and it is emptied
    // for none or several.
    if (chosen.size() != 1) {
        reading.setText("");
        return;
    }
    reading.setText(readingText(list.rows()[chosen.front()]));
    // The listing has already marked it read on the SIM.
    list.markRead(chosen.front());
}

} // namespace korvelin

namespace korvelin {

void TForm1::messagesClick() {
    // Created once and then reused, so later clicks only show it again and list the messages anew.
    // With no maker set, the window exists without a view.
    if (!messagesWindow) {
        messagesWindow = std::make_unique<MessagesWindow>(*this);
        if (makeMessagesView) messagesView = makeMessagesView(*messagesWindow);
    }
    messagesWindow->open();
}

void TForm1::setMessagesViewMaker(std::function<std::shared_ptr<void>(MessagesWindow&)> make) {
    makeMessagesView = std::move(make);
    // The menu item and the button are shown only while a maker is set.
    messagesItem.setVisible(static_cast<bool>(makeMessagesView));
    messagesButton.setVisible(static_cast<bool>(makeMessagesView));
}

void TForm1::dropMessagesWindow() {
    // The view is released first, while the window it was made from still exists.
    messagesView.reset();
    messagesWindow.reset();
}

} // namespace korvelin
