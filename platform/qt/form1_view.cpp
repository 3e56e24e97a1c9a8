#include "platform/qt/form1_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

#include "platform/common/form1_design.h"
#include "platform/qt/control_binding.h"
#include "platform/qt/fonts.h"
#include "platform/qt/pictures.h"

namespace korvelin {
namespace {

// A control of the options pane in its place on its page.
void put(QWidget* widget) {
    const Bounds b = optionsPanePlace(widget->objectName().toStdString());
    widget->setGeometry(b.left, b.top, b.width, b.height);
}

} // namespace

// The options pane's tab bar: every tab of the width fitTabs chose, scroll arrows of the width
// left beside them, no tear marks at the cut edges. A style of its own rather than a style
// sheet, whose machinery would cost the start 0.4 MiB.
class Form1View::TabsStyle : public QProxyStyle {
public:
    static constexpr int kMarginX = 5; // either side of the widest caption
    static constexpr int kMarginY = 2;
    // Until fitted, the base style's sizes.
    void fit(int tabWidth, int arrowWidth) {
        tabWidth_ = tabWidth;
        arrowWidth_ = arrowWidth;
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        // Tight tabs, as a single-line page control draws them: the caption and a small margin.
        if (type == CT_TabBarTab && tabWidth_ > 0 && widget)
            return {tabWidth_, widget->fontMetrics().height() + 2 * kMarginY};
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TabBarScrollButtonWidth && arrowWidth_ > 0) return arrowWidth_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        // No width, the outer edge kept: the bar scrolls its tabs right up to it.
        if (element == SE_TabBarTearIndicatorLeft) rect.setRight(rect.left() - 1);
        if (element == SE_TabBarTearIndicatorRight) rect.setLeft(rect.right() + 1);
        return rect;
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorTabTearLeft || element == PE_IndicatorTabTearRight) return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    int tabWidth_ = 0;
    int arrowWidth_ = 0;
};

Form1View::Form1View(TForm1& form) : form_(form) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(windowIcon());
    setAutoFillBackground(true);
    // The design font from the start: the children made below measure their texts in it, and
    // the default font is never loaded for them.
    setFont(designFont("Tahoma", kForm1FontPixels));
    buildStatusFrames();
    buildOptionsPane();
    applyFonts();
    bindWindow();
}

void Form1View::buildStatusFrames() {
    TForm1& f = form_;
    const Dispatcher& d = f.dispatcher;
    // Frames first, so that the controls they enclose are drawn over them.
    bindFrame(f.Bevel3, this);
    bindFrame(f.Bevel2, this);
    bindPicture(f.Image5, this);
    bindLabel(f.Label2, this, d, Qt::AlignHCenter);
    bindLabel(f.Label3, this, d, Qt::AlignRight);
    bindLabel(f.Label1, this, d, Qt::AlignHCenter);
    bindLabel(f.routeNote, this, d, Qt::AlignHCenter);
    bindPicture(f.Image2, this);
    bindPicture(f.Image1, this);
    bindButton(f.Button1, this, d);
    bindButton(f.Button3, this, d);
    bindButton(f.messagesButton, this, d);
}

void Form1View::buildOptionsPane() {
    TForm1& f = form_;
    pages_ = new QTabWidget(this);
    bindCommon(f.sPageControl1, pages_);
    // Ten tabs are far wider than the pane: one row of tight tabs that scrolls with arrow
    // buttons, the active tab always brought into view, as a single-line page control does.
    QTabBar* tabs = pages_->tabBar();
    tabs->setUsesScrollButtons(true);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setExpanding(false);
    tabsStyle_ = new TabsStyle;
    tabsStyle_->setParent(tabs);
    tabs->setStyle(tabsStyle_);
    new EventHook(tabs, [this](QEvent* event) {
        if (event->type() == QEvent::Resize) fitTabs();
        return false;
    });

    for (TabSheet* sheet : f.sPageControl1.pages) {
        auto* widget = new QWidget;
        widget->setObjectName(QString::fromStdString(sheet->name()));
        const int index = pages_->addTab(widget, QString());
        observe(*sheet, widget, [this, sheet, index] { pages_->setTabText(index, fromCore(sheet->text())); });
        pageWidgets_.push_back(widget);
    }
    pageBuilt_.assign(pageWidgets_.size(), false);
    observe(f.sPageControl1, pages_, [this] {
        buildPage(form_.sPageControl1.activePage());
        if (pages_->currentIndex() != form_.sPageControl1.activePage())
            pages_->setCurrentIndex(form_.sPageControl1.activePage());
    });
    QObject::connect(pages_, &QTabWidget::currentChanged, pages_, [this](int index) {
        buildPage(index);
        if (index != form_.sPageControl1.activePage())
            form_.dispatcher.run([this, index] { form_.sPageControl1.setActivePage(index); });
    });
}

void Form1View::buildAllPages() {
    for (std::size_t i = 0; i < pageWidgets_.size(); ++i) buildPage(static_cast<int>(i));
}

// A page's controls are made when the page is first shown: most runs never open most pages,
// and a start holds less memory so.
void Form1View::buildPage(int index) {
    if (index < 0 || index >= static_cast<int>(pageWidgets_.size()) || pageBuilt_[index]) return;
    pageBuilt_[index] = true;
    TForm1& f = form_;
    const Dispatcher& d = f.dispatcher;
    const std::vector<QWidget*>& page = pageWidgets_;
    switch (index) {
    case 0: // "COM порт"
        put(bindLabel(f.Label10, page[0], d));
        put(bindEdit(f.Edit8, page[0], d));
        break;
    case 1: // "PIN код": the lock buttons share one place
        put(bindButton(f.Button6, page[1], d));
        put(bindButton(f.Button7, page[1], d));
        put(bindEdit(f.Edit6, page[1], d));
        put(bindButton(f.Button4, page[1], d));
        put(bindEdit(f.Edit1, page[1], d));
        break;
    case 2: // "USSD, APN"
        put(bindButton(f.Button2, page[2], d));
        put(bindEdit(f.Edit2, page[2], d));
        put(bindButton(f.Button5, page[2], d));
        put(bindComboBox(f.AdvComboBox1, page[2], d));
        put(bindButton(f.ussdCancel, page[2], d));
        {
            auto* notify = static_cast<QCheckBox*>(bindCheckBox(f.smsNotify, page[2], d));
            notify->setText(fromCore(f.smsNotify.text())); // its caption is its own, not a label beside it
            put(notify);
        }
        break;
    case 3: // "Подключение"
        put(bindLabel(f.Label5, page[3], d));
        put(bindEdit(f.Edit3, page[3], d));
        put(bindLabel(f.Label6, page[3], d));
        put(bindEdit(f.Edit4, page[3], d));
        put(bindCheckBox(f.CheckBox1, page[3], d));
        put(bindLabel(f.Label8, page[3], d));
        put(bindCheckBox(f.CheckBox2, page[3], d));
        put(bindLabel(f.Label11, page[3], d));
        break;
    case 4: // "Стоимость"
        put(bindLabel(f.Label7, page[4], d));
        put(bindEdit(f.Edit5, page[4], d));
        put(bindLabel(f.Label9, page[4], d));
        put(bindEdit(f.Edit7, page[4], d));
        put(bindCheckBox(f.dayLineCheck, page[4], d));
        put(bindLabel(f.dayLineLabel, page[4], d));
        break;
    case 5: // "Расписание"
        put(bindLabel(f.Label12, page[5], d));
        put(bindTimePicker(f.sTimeStart, page[5], d));
        put(bindLabel(f.Label13, page[5], d));
        put(bindTimePicker(f.sTimeStop, page[5], d));
        put(bindCheckBox(f.CheckBox3, page[5], d));
        put(bindLabel(f.Label14, page[5], d));
        break;
    case 6: // "Разное"
        put(bindLabel(f.lbl1, page[6], d, Qt::AlignHCenter));
        put(bindTrackBar(f.sTrackBar1, page[6], d));
        put(bindLabel(f.lbl5, page[6], d, Qt::AlignHCenter));
        break;
    case 7: // "Девайс": the theme's field colours, as an edit that can be typed into has them
        put(bindMemo(f.mmo1, page[7]));
        break;
    case 8: { // "О Программе"
        put(bindLabel(f.lbl2, page[8], d, Qt::AlignHCenter));
        QWidget* about = bindLabel(f.lbl3, page[8], d, Qt::AlignHCenter);
        static_cast<QLabel*>(about)->setWordWrap(true);
        put(about);
        put(bindLabel(f.lbl4, page[8], d, Qt::AlignHCenter));
        break;
    }
    case 9: // "Тариф"
        put(bindLabel(f.planAllowanceLabel, page[9], d));
        put(bindEdit(f.planAllowanceEdit, page[9], d));
        put(bindLabel(f.planRenewalLabel, page[9], d));
        put(bindEdit(f.planRenewalEdit, page[9], d));
        put(bindCheckBox(f.planHangUpCheck, page[9], d));
        put(bindLabel(f.planHangUpLabel, page[9], d));
        put(bindButton(f.statisticsButton, page[9], d));
        break;
    default:
        break;
    }
    if (appliedFontScale_ > 0) applyControlFonts(appliedFontScale_);
}

// The window's own font, and the children's at the screen font check's scale.
void Form1View::applyFonts() {
    const int scale = form_.fontScale;
    if (scale == appliedFontScale_) return;
    appliedFontScale_ = scale;
    setFont(designFont("Tahoma", kForm1FontPixels));
    const QFont childFont = designFont("Tahoma", kForm1FontPixels * scale); // looked up once for all
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->setFont(childFont);
    applyControlFonts(scale);
    fittedTabBarWidth_ = -1;
    fitTabs();
}

// Tabs of one width, as many as the bar shows whole beside its arrows, and no faded edge: the
// bar then scrolls by whole tabs and never shows one cut. Measured on the bar as laid out.
void Form1View::fitTabs() {
    QTabBar* tabs = pages_->tabBar();
    if (tabs->width() == fittedTabBarWidth_) return;
    fittedTabBarWidth_ = tabs->width();
    int widest = 0;
    const QFontMetrics metrics(tabs->font());
    for (int i = 0; i < tabs->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(tabs->tabText(i)));
    widest += 2 * TabsStyle::kMarginX;
    // The two arrows sit side by side at the right, overlapping by a little (their own width
    // is the base style's, whatever an earlier fit chose).
    const int arrow = tabsStyle_->baseStyle()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, tabs);
    const int overlap = tabsStyle_->baseStyle()->pixelMetric(QStyle::PM_TabBar_ScrollButtonOverlap, nullptr, tabs);
    const int room = tabs->width() - 2 * arrow + overlap;
    const int perView = std::max(1, room / std::max(1, widest));
    const int tab = room / perView;
    // The arrows take what the tabs leave (an odd pixel stays a gap before them).
    tabsStyle_->fit(tab, (tabs->width() - perView * tab + overlap) / 2);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(tabs, &changed);
}

// The controls with a design font of their own, among those made so far.
void Form1View::applyControlFonts(int scale) {
    for (const FontChoice& choice : kForm1Fonts) {
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(choice.control.data(), choice.control.size())))
            widget->setFont(designFont(choice.family, choice.pixels * scale, choice.bold));
    }
}

void Form1View::bindWindow() {
    setObjectName(QStringLiteral("Form1"));
    observe(form_.Form1, this, [this] {
        const Form& model = form_.Form1;
        setWindowTitle(fromCore(model.text()));
        setFixedSize(model.bounds().width, model.clientHeight()); // grows and shrinks downward
        if (model.visible() && !isVisible()) {
            applyFonts();
            if (!placed_) {
                // Centred on the desktop at the first showing.
                const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
                move(desk.center() - QPoint(width() / 2, height() / 2));
                placed_ = true;
            }
            showNormal();
            raise();
        }
        if (!model.visible() && isVisible()) hide();
        if (model.focusRequests() != focusRequests_) {
            focusRequests_ = model.focusRequests();
            if (isMinimized()) showNormal();
            raise();
            activateWindow();
        }
        if (model.minimizeRequests() != minimizeRequests_) {
            minimizeRequests_ = model.minimizeRequests();
            if (isVisible()) showMinimized();
        }
    });
}

// The title bar's close button and Alt+F4 (the window system's close request): the window
// menu's close command, which hides. A close from the application itself, when it quits, goes
// through.
void Form1View::closeEvent(QCloseEvent* event) {
    if (!event->spontaneous()) return;
    event->ignore();
    form_.dispatcher.run([this] { form_.SystemCommandClose(); });
}

// Minimising hides the window to the tray; without a tray host it stays minimised on the
// taskbar.
void Form1View::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) return;
    if (!form_.trayHostPresent()) return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    form_.dispatcher.run([this] { form_.WindowMinimized(); });
}

} // namespace korvelin
