// The traffic history and the data plan as the main window keeps them: every sample of the
// followed connection goes into the day's row, the file is written as the log asks, and the
// period's total is held against the plan's allowance.
#include <algorithm>

#include "app/form1.h"
#include "app/text.h"
#include "connection/amount.h"
#include "history/calendar.h"

namespace korvelin {
namespace {

constexpr const char* kAllowanceName = "Limit";
constexpr const char* kRenewalDayName = "LimitDay";
constexpr const char* kHangUpName = "LimitOff";
constexpr const char* kWarnedName = "LimitWarned";
constexpr const char* kDayLineName = "DayLine";

int renewalDayOf(const std::string& text) {
    std::int32_t day = 0;
    if (!IsInteger(text, &day) || day < 1 || day > 31) return 1;
    return day;
}

} // namespace

void TForm1::wireHistory() {
    planPage.setText(ansi("Тариф"));
    sPageControl1.pages.push_back(&planPage);
    planAllowanceLabel.setText(ansi("Трафик в месяц, МБайт"));
    planRenewalLabel.setText(ansi("День обновления"));
    planHangUpLabel.setText(ansi("Отключать при 100%"));
    dayLineLabel.setText(ansi("Трафик за день в окне \"Трафик\""));
    statisticsButton.setText(ansi("Статистика"));
    statisticsButton.onClick = [this] { statisticsClick(); };
    statisticsItem.setText(ansi(statisticsItem.text()));
    statisticsItem.onClick = [this] { statisticsClick(); };
    PopupMenu1.insert(std::find(PopupMenu1.begin(), PopupMenu1.end(), &N15) + 1, &statisticsItem);
    planAllowanceEdit.onKeyPress = [this](char key) { return planAllowanceKeyPress(key); };
    planRenewalEdit.onKeyPress = [this](char key) { return planRenewalKeyPress(key); };
    planHangUpCheck.onClick = [this] { planHangUpClick(); };
    planHangUpLabel.onClick = [this] { planHangUpCheck.setChecked(!planHangUpCheck.checked()); };
    dayLineCheck.onClick = [this] { dayLineClick(); };
    dayLineLabel.onClick = [this] { dayLineCheck.setChecked(!dayLineCheck.checked()); };
    planAllowanceEdit.setText("0");
    planRenewalEdit.setText("1");
    planAllowanceEdit.addObserver([this] { storePlanField(kAllowanceName, planAllowanceEdit, storedAllowance_); });
    planRenewalEdit.addObserver([this] { storePlanField(kRenewalDayName, planRenewalEdit, storedRenewalDay_); });
}

// The plan's fields are written as they change, so that the exit's save stays what it was.
void TForm1::storePlanField(const char* name, const Edit& field, std::string& stored) {
    if (field.text() == stored) return;
    stored = field.text();
    settingsStore().writeText(kSettingsSection, name, stored);
}

TrafficLog& TForm1::trafficLog() {
    if (!trafficLog_) {
        trafficLog_ = std::make_unique<TrafficLog>(platform.files);
        trafficLog_->history();
        tellTrafficLogNotices();
    }
    return *trafficLog_;
}

// Each notice in a balloon of its own: a damaged file and one that cannot be written are
// told at different moments, never together.
void TForm1::tellTrafficLogNotices() {
    for (const std::string& text : trafficLog_->takeNotices()) ShowTrayBalloon("", text);
}

void TForm1::statisticsClick() {
    if (showStatistics) showStatistics();
}

Statistics TForm1::statistics() {
    return makeStatistics(trafficLog().history(), today(), dataPlan(), DecimalSeparatorChar());
}

std::int64_t TForm1::today() const { return platform.loop.localTime().day; }

DataPlan TForm1::dataPlan() const {
    DataPlan plan;
    const std::optional<double> allowance = parseAmount(planAllowanceEdit.text());
    plan.allowanceMb = allowance && *allowance > 0 ? *allowance : 0;
    plan.renewalDay = renewalDayOf(planRenewalEdit.text());
    plan.hangUp = planHangUpCheck.checked();
    return plan;
}

// The money of each sample's bytes at the price the field holds then; a price that does not
// read is the sample's own report, and costs nothing here.
void TForm1::countTraffic(std::uint64_t sent, std::uint64_t received) {
    TrafficLog& log = trafficLog();
    log.count(today(), sent, received, parseAmount(Edit5.text()));
    log.saveIfDue(platform.loop.tickCount());
    tellTrafficLogNotices();
    checkPlan();
    if (dayLineCheck.checked()) showDayLine();
}

void TForm1::saveTrafficHistory() {
    if (!trafficLog_) return;
    trafficLog_->save(platform.loop.tickCount());
    tellTrafficLogNotices();
}

// The balloons of 80 % and 100 % come once a period; the hang-up at 100 % goes the way of
// "Отключить".
void TForm1::checkPlan() {
    const DataPlan plan = dataPlan();
    if (!(plan.allowanceMb > 0)) return;
    const std::int64_t day = today();
    const std::int64_t start = periodStart(day, plan.renewalDay);
    const std::uint64_t bytes = trafficLog().history().total(start, day).bytes();
    const int level = planWarnings_.check(plan, start, bytes);
    if (level == 0) return;
    settingsStore().writeText(kSettingsSection, kWarnedName, planWarnings_.text());
    const char separator = DecimalSeparatorChar();
    const std::string used = korvelin::FormatAmount(1, static_cast<double>(bytes) * 0.000001, separator);
    const std::string allowance = korvelin::FormatAmount(1, plan.allowanceMb, separator);
    const std::string figures = used + ansi(" из ") + allowance + ansi(" МБайт.");
    if (level == 80) {
        ShowTrayBalloon("", ansi("Израсходовано 80% трафика по тарифу: ") + figures);
        return;
    }
    if (!plan.hangUp) {
        ShowTrayBalloon("", ansi("Трафик по тарифу израсходован: ") + figures);
        return;
    }
    ShowTrayBalloon("", ansi("Трафик по тарифу израсходован, соединение разорвано: ") + figures);
    N20.click();
}

void TForm1::applyStoredPlan() {
    SettingsStore& store = settingsStore();
    // A stored text that does not read shows as no plan; it is written over only when edited.
    const std::string allowance = store.readText(kSettingsSection, kAllowanceName, "0");
    storedAllowance_ = parseAmount(allowance) ? allowance : "0";
    storedRenewalDay_ = std::to_string(renewalDayOf(store.readText(kSettingsSection, kRenewalDayName, "1")));
    planAllowanceEdit.setText(storedAllowance_);
    planRenewalEdit.setText(storedRenewalDay_);
    planWarnings_.restore(store.readText(kSettingsSection, kWarnedName, ""));
    planHangUpCheck.setChecked(store.readFlag(kHangUpName));
    dayLineCheck.setChecked(store.readFlag(kDayLineName));
}

char TForm1::planRenewalKeyPress(char key) { return filterKey(key, "0123456789"); }

void TForm1::planHangUpClick() { settingsStore().writeFlag(kHangUpName, planHangUpCheck.checked()); }

void TForm1::dayLineClick() {
    settingsStore().writeFlag(kDayLineName, dayLineCheck.checked());
    showDayLine();
}

// Off, the window is the one it always was: its own height, no second line.
void TForm1::showDayLine() {
    if (!Form2) return;
    const bool on = dayLineCheck.checked();
    const int height = TForm2::kDesignBounds.height + (on ? TForm2::kDayLineHeight : 0);
    Bounds window = Form2->Form2.bounds();
    window.height = height;
    Form2->Form2.setBounds(window);
    Bounds panel = Form2->Panel1.bounds();
    panel.height = height;
    Form2->Panel1.setBounds(panel);
    Form2->todayLine.setVisible(on);
    if (!on) return;
    const DataPlan plan = dataPlan();
    const std::int64_t day = today();
    const TrafficHistory& history = trafficLog().history();
    std::string text = ansi("Сегодня: ") +
                       korvelin::FormatAmount(3, static_cast<double>(history.dayTotal(day).bytes()) * 0.000001,
                                              DecimalSeparatorChar()) + ansi(" МБайт");
    if (plan.allowanceMb > 0) {
        const std::uint64_t period = history.total(periodStart(day, plan.renewalDay), day).bytes();
        text += ansi(", тариф: ") + std::to_string(static_cast<long long>(planPercent(plan, period))) + "%";
    }
    Form2->todayLine.setText(text);
}

} // namespace korvelin
