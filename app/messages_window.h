#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "modem/sms_list.h"

// The messages window: every message on the SIM, newest first, one read in full, the selected
// ones deleted after a question, their text copied; and the "Написать" form with its counter.
// The views only show it; it is made when the user first opens it.
namespace korvelin {

class TForm1;

// The list of messages as the window shows it, with the rows the user selected.
class MessageList : public Control {
public:
    using Control::Control;
    const std::vector<ListedSms>& rows() const { return rows_; }
    void setRows(std::vector<ListedSms> rows);
    // Positions in rows(), ascending; out-of-range positions are left out.
    const std::vector<int>& selection() const { return selection_; }
    void setSelection(std::vector<int> positions);
    // The stick has marked a row read since the listing: shown as read from now on.
    void markRead(int position);

private:
    std::vector<ListedSms> rows_;
    std::vector<int> selection_;
};

class MessagesWindow {
public:
    static constexpr int kMaxNumberChars = 20;

    explicit MessagesWindow(TForm1& mainWindow);
    MessagesWindow(const MessagesWindow&) = delete;
    MessagesWindow& operator=(const MessagesWindow&) = delete;

    Form window{"messagesWindow", {0, 0, 520, 400}};
    MessageList list{"messageList"};
    Memo reading{"messageText"};          // the one selected message in full
    Label status{"messagesStatus"};       // why the listing or a deletion failed; empty when all went well
    Button refreshButton{"refreshButton"};
    Button deleteButton{"deleteButton"};
    Button copyButton{"copyButton"};
    Button composeButton{"composeButton"}; // "Написать": shows the form below
    Frame composePanel{"composePanel"};
    Edit composeNumber{"composeNumber"};
    Memo composeText{"composeText"};
    Label composeCounter{"composeCounter"}; // characters and messages, as a phone counts them
    Button sendButton{"sendButton"};
    Label sendResult{"sendResult"};

    // Set by the view: asks the user a yes/no question; no answer counts as no.
    std::function<bool(const std::string& question)> confirm;
    // Set by the view: puts text (Windows-1251) on the clipboard.
    std::function<void(const std::string& text)> copyToClipboard;

    std::vector<Control*> controls();

    void open();          // shows the window and lists the messages anew
    void refresh();
    void deleteSelected();
    void copySelected();
    void send();
    // The question asked before deleting `count` messages.
    static std::string deletionQuestion(int count);
    // What one message shows when read: who, when, and the text.
    static std::string readingText(const ListedSms& message);
    // The stick's "yy/MM/dd,hh:mm:ss+zz" as "dd.MM.yy hh:mm"; any other text as it came.
    static std::string shownTime(const std::string& stickTime);

private:
    void selectionChanged();

    TForm1& mainWindow_;
};

} // namespace korvelin
