// Traffic, speed and cost of the followed connection, counted by the status tick from the
// connection's byte counters, shown in the traffic window, and the balance carried over.
#include <algorithm>

#include "app/form1.h"
#include "app/text.h"
#include "connection/amount.h"
#include "traffic_window/form2.h"

namespace korvelin {
namespace {

// The key filters take a digit behind the separator only while at most this many characters
// follow it: two decimals.
constexpr int kDecimalsLimit = 1;

// The text of a conversion that failed, as the runtime words it.
std::string notANumberText(const std::string& text) { return "'" + text + "' is not a valid floating point value"; }

char filterAmountKey(const Edit& edit, char key, char separator) {
    const int length = static_cast<int>(edit.text().size());
    const int caret = edit.selStart < 0 || edit.selStart > length ? length : edit.selStart;
    return amountKeyFilter(edit.text(), caret, key, separator, kDecimalsLimit);
}

} // namespace

char TForm1::DecimalSeparatorChar() const { return korvelin::DecimalSeparatorChar(platform.locale); }

std::string TForm1::FormatAmount(int decimals, double value) const {
    return korvelin::FormatAmount(decimals, value, DecimalSeparatorChar());
}

char TForm1::Edit5KeyPress(char key) { return filterAmountKey(Edit5, key, DecimalSeparatorChar()); }

char TForm1::Edit7KeyPress(char key) { return filterAmountKey(Edit7, key, DecimalSeparatorChar()); }

// The plan's allowance is typed as the price is.
char TForm1::planAllowanceKeyPress(char key) { return filterAmountKey(planAllowanceEdit, key, DecimalSeparatorChar()); }

// A price or balance that reads with neither separator is reported once, not every second; the
// sample stops at it, as no money is counted at a price or balance the user does not see.
std::optional<double> TForm1::readAmount(const Edit& edit, AmountField& field, std::vector<std::string>& reports) {
    if (const std::optional<double> value = parseAmount(edit.text())) {
        field.reportedBadText.clear();
        return value;
    }
    if (field.reportedBadText != edit.text()) {
        field.reportedBadText = edit.text();
        reports.push_back(notANumberText(edit.text()));
    }
    return std::nullopt;
}

// The counting starts over for `handle`: its first sample measures from now, or, for a
// connection followed before and still listed since, from where its count was left.
void TForm1::restartStatistics(ConnectionHandle handle) {
    balanceRecomputed = false;
    std::optional<ConnectionCount> count;
    const auto kept = std::find_if(keptCounts.begin(), keptCounts.end(), [handle](const auto& k) { return k.first == handle; });
    if (kept != keptCounts.end()) {
        count = kept->second;
        keptCounts.erase(kept);
    }
    countedSpent = carriedSpent = count ? count->carriedSpent : 0;
    if (!platform.dialup) return;
    ConnectionStatistics& statistics = platform.dialup->statistics();
    statistics.reset();
    statistics.bind(handle);
    SentBase = count ? count->sent : statistics.totalSent();
    RecvBase = count ? count->received : statistics.totalReceived();
    TickBase = platform.loop.tickCount();
    const bool upBeforeStart = !count && connectionsAtStart &&
                               std::find(connectionsAtStart->begin(), connectionsAtStart->end(), handle) != connectionsAtStart->end();
    if (upBeforeStart)
        trafficLog().followFromNextTotals();
    else
        trafficLog().follow(SentBase, RecvBase);
}

// Another connection takes the first place of the list from the followed one, which may be
// still up behind it: its count so far is kept for the time it is followed again.
void TForm1::keepCount(ConnectionHandle handle) {
    keptCounts.emplace_back(handle, ConnectionCount{SentBase, RecvBase, carriedSpent});
}

// A kept count goes with its connection's place in the list.
void TForm1::forgetCountsNotListed(const std::vector<ConnectionRecord>& connections) {
    std::erase_if(keptCounts, [&connections](const auto& k) {
        return std::none_of(connections.begin(), connections.end(), [&k](const ConnectionRecord& c) { return c.handle == k.first; });
    });
}

// Counters, their differences and products are 64-bit: at 32 bits the totals wrap at 4 GiB,
// and the rate's product already above about 43 MB a sample, and the spending would go down.
void TForm1::sampleStatistics() {
    ConnectionStatistics& statistics = platform.dialup->statistics();
    statistics.refresh();
    countTraffic(statistics.totalSent(), statistics.totalReceived());
    const std::uint32_t now = platform.loop.tickCount();
    if (now == TickBase) return;
    const std::uint32_t elapsed = now - TickBase;
    SentRate = (statistics.totalSent() - SentBase) * 100 / elapsed;
    RecvRate = (statistics.totalReceived() - RecvBase) * 100 / elapsed;
    SentBase = statistics.totalSent();
    RecvBase = statistics.totalReceived();
    TickBase = platform.loop.tickCount();
    if (Edit5.text().empty()) Edit5.setText("0");
    if (Edit7.text().empty()) Edit7.setText("0");

    std::vector<std::string> reports;
    // Whatever goes wrong below is told once the figures are out, so that a report's own wait
    // does not meet a half-done sample.
    const auto reportProblems = [this, &reports] {
        for (const std::string& text : reports) dispatcher.run([&text] { throw KorvelinError(text); });
    };

    TrafficMb = static_cast<double>(SentBase) * 0.000001 + static_cast<double>(RecvBase) * 0.000001;
    const std::optional<double> price = readAmount(Edit5, priceField_, reports);
    if (!price) return reportProblems();
    Spent = *price * 0.9765625 * TrafficMb;
    SpeedKbs = static_cast<double>(SentRate) * 0.01 + static_cast<double>(RecvRate) * 0.01;
    const std::string trafficText = FormatAmount(3, TrafficMb);
    const std::string speedText = FormatAmount(2, SpeedKbs);
    const std::string spentText = FormatAmount(2, Spent);

    if (lbl6.text() != "0" && Form2) {
        Form2->Label3.setText(trafficText);
        Form2->Label4.setText(speedText);
        Form2->Label6.setText(spentText);
        const std::optional<double> balanceBefore = readAmount(Edit7, balanceField_, reports);
        if (!balanceBefore) return reportProblems();
        // A balance at 0 or below is not counted down any further. What Edit7 took off already
        // (a connection followed again) is not taken off twice.
        if (*balanceBefore > 0) {
            countedSpent = parseAmount(spentText).value_or(Spent);
            Balance = *balanceBefore - (countedSpent - carriedSpent);
            balanceRecomputed = true;
        }
        Form2->Label9.setText(FormatAmount(2, Balance));
    }
    reportProblems();
}

// START: the balance before the next connection, when there is one to count down.
void TForm1::showBalanceOnTrafficWindow() {
    std::vector<std::string> reports;
    const std::optional<double> balance = readAmount(Edit7, balanceField_, reports);
    if (balance && *balance > 0 && Form2) Form2->Label9.setText(FormatAmount(2, *balance));
    for (const std::string& text : reports) dispatcher.run([&text] { throw KorvelinError(text); });
}

// The followed connection has ended: the balance it left becomes the balance before the next
// one. Only a balance that its samples counted down is taken; otherwise the field keeps what
// the user entered.
void TForm1::connectionEnded() {
    saveTrafficHistory();
    if (!balanceRecomputed || !Form2) return;
    balanceRecomputed = false;
    Edit7.setText(Form2->Label9.text());
    carriedSpent = countedSpent;
}

} // namespace korvelin
