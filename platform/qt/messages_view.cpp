/*
 * Builds the messages window's widgets on the MessagesWindow model and keeps the two in step. The
 * control_binding helpers tie buttons, labels, edits and memos to their model controls, while the
 * list and the compose text are wired here by hand. Model changes reach the screen through observe
 * callbacks, and user actions go back as dispatcher_.run calls that change the model. showingRows_
 * keeps the list's selection signals during a refill from being sent back as the user's choice.
 */
#include "platform/qt/messages_view.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/control_binding.h"

namespace korvelin {

MessagesView::MessagesView(MessagesWindow& window, const Dispatcher& dispatcher)
    : window_(window), dispatcher_(dispatcher) {
    MessagesWindow& w = window_;
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // The four buttons sit left to right in this order; the stretch after them keeps them at the
    // left.
    for (Button* button : {&w.refreshButton, &w.deleteButton, &w.copyButton, &w.composeButton})
        buttons->addWidget(bindButton(*button, this, dispatcher_));
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* status = static_cast<QLabel*>(bindLabel(w.status, this, dispatcher_));
    status->setWordWrap(true);
    layout->addWidget(status);
    buildList(this);
    // With stretch factors 3 and 2, the list gets three fifths of the spare height and the reading
    // memo two fifths; the status label and the compose form keep their own heights.
    layout->addWidget(list_, 3);
    layout->addWidget(bindMemo(w.reading, this), 2);
    layout->addWidget(buildComposeForm());

    // No is the default button, so only a clicked Yes makes the model's question true.
    w.confirm = [this](const std::string& question) {
        return QMessageBox::question(this, fromCore(window_.window.text()), fromCore(question),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    w.copyToClipboard = [](const std::string& text) {
        QString copied = fromCore(text);
        // The clipboard gets bare line feeds: "a\r\nb" is copied as "a\nb".
        QGuiApplication::clipboard()->setText(copied.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    // Esc closes it, as it does a dialog.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    bindWindow();
}

void MessagesView::buildList(QWidget* parent) {
    list_ = new QTreeWidget(parent);
    list_->setObjectName(QString::fromStdString(window_.list.name()));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({QString::fromUtf8("От кого"), QString::fromUtf8("Время"), QString::fromUtf8("Текст")});
    list_->header()->setStretchLastSection(true);
    // Each change to the model's list refills the tree through showRows.
    observe(window_.list, list_, [this] { showRows(); });
    QObject::connect(list_, &QTreeWidget::itemSelectionChanged, list_, [this] {
        // Set while showRows is running, so the selection changes that showRows makes itself are
        // ignored here.
        if (showingRows_) return;
        std::vector<int> positions;
        // The row numbers come in the order the selection model reports them. For example, rows 0
        // and 2 selected give {0, 2}.
        for (const QModelIndex& index : list_->selectionModel()->selectedRows()) positions.push_back(index.row());
        dispatcher_.run([this, &positions] { window_.list.setSelection(positions); });
    });
}

// The rows as the model has them, unread ones in bold; the text in one line.
void MessagesView::showRows() {
    // Kept true for the whole refill, because clear() and setSelected both emit
    // itemSelectionChanged.
    showingRows_ = true;
    const std::vector<ListedSms>& rows = window_.list.rows();
    // Items are rebuilt only when the count differs. Otherwise the existing items are reused and
    // their texts overwritten.
    if (list_->topLevelItemCount() != static_cast<int>(rows.size())) {
        list_->clear();
        for (std::size_t i = 0; i < rows.size(); ++i) list_->addTopLevelItem(new QTreeWidgetItem);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
        QString oneLine = fromCore(rows[i].text);
        // Each line break becomes a space: "Hi\r\nthere" shows as "Hi  there", with two spaces.
        oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString texts[] = {fromCore(rows[i].sender), fromCore(MessagesWindow::shownTime(rows[i].time)), oneLine};
        for (int column = 0; column < 3; ++column) {
            item->setText(column, texts[column]);
            QFont font = item->font(column);
            font.setBold(rows[i].unread);
            item->setFont(column, font);
        }
    }
    // Only the sender and time columns are fitted; the text column takes the rest through
    // stretchLastSection.
    for (int column : {0, 1}) list_->resizeColumnToContents(column);
    const std::vector<int>& chosen = window_.list.selection();
    // The selection always comes from the model. For example, chosen {1} with three rows selects
    // row 1 alone.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const bool selected = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
        list_->topLevelItem(i)->setSelected(selected);
    }
    showingRows_ = false;
}

QWidget* MessagesView::buildComposeForm() {
    MessagesWindow& w = window_;
    auto* panel = new QWidget(this);
    bindCommon(w.composePanel, panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QString::fromUtf8("Номер:"), panel));
    numberRow->addWidget(bindEdit(w.composeNumber, panel, dispatcher_));
    layout->addLayout(numberRow);

    // The text is typed here, unlike the window's other memos.
    auto* text = new QPlainTextEdit(panel);
    bindCommon(w.composeText, text);
    observe(w.composeText, text, [&w, text] {
        const QString shown = fromCore(w.composeText.text());
        // Setting equal text would move the cursor and fire textChanged again, so only a real
        // difference is written.
        if (text->toPlainText() != shown) text->setPlainText(shown);
    });
    QObject::connect(text, &QPlainTextEdit::textChanged, text, [this, text] {
        const std::string typed = toCore(text->toPlainText());
        // Typing sets the model's text. The model then notifies the observer, which finds the text
        // equal and leaves the widget alone.
        if (typed != window_.composeText.text()) dispatcher_.run([this, &typed] { window_.composeText.setText(typed); });
    });
    layout->addWidget(text);

    auto* sendRow = new QHBoxLayout;
    // Stretch 1 lets the counter take the free width and pushes the send button to the right.
    sendRow->addWidget(bindLabel(w.composeCounter, panel, dispatcher_), 1);
    sendRow->addWidget(bindButton(w.sendButton, panel, dispatcher_));
    layout->addLayout(sendRow);
    auto* result = static_cast<QLabel*>(bindLabel(w.sendResult, panel, dispatcher_));
    result->setWordWrap(true);
    layout->addWidget(result);
    return panel;
}

void MessagesView::bindWindow() {
    setObjectName(QString::fromStdString(window_.window.name()));
    const Bounds& b = window_.window.bounds();
    resize(b.width, b.height);
    observe(window_.window, this, [this] {
        const Form& model = window_.window;
        setWindowTitle(fromCore(model.text()));
        if (model.visible() && !isVisible()) show();
        if (!model.visible() && isVisible()) hide();
        // The model counts focus requests; each new count raises and activates the window once.
        if (model.focusRequests() != focusRequests_) {
            focusRequests_ = model.focusRequests();
            raise();
            activateWindow();
        }
    });
}

// The title bar's close hides the window; the model knows, so that opening it again shows it.
void MessagesView::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the widget. The model's visible flag turning false then hides it
    // through the observer in bindWindow.
    event->ignore();
    dispatcher_.run([this] { window_.window.setVisible(false); });
}

} // namespace korvelin
