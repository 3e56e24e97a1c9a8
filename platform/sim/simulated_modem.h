#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::sim {

// A ZTE-like USB stick's AT port: an AT interpreter with state, framing its replies as the
// real device does. Time is handed in by the caller (virtual in tests and the demo, the real
// clock in korvelin-modem-sim), so the class itself never sleeps or reads a clock.
//
// Host side: receive() takes the bytes the host wrote; replies become output chunks due at
// a time; takeDue() hands out the chunks whose time has come, each one a separate read.
//
// Framing: the echo "CMD\r" when echo is on, each information text "\r\n<text>\r\n", then
// the result "\r\nOK\r\n", "\r\nERROR\r\n", "\r\n+CME ERROR: <n>\r\n" or
// "\r\n+CMS ERROR: <n>\r\n". Several commands may share one line after one "AT", joined by
// ";"; the first that fails ends the line with its error.
//
// Text fields of SMS (sender, body) and USSD answers are stored as UTF-8. USSD answers are
// sent as upper-case UCS-2 hex with dcs 72, as Russian operators send them. In text mode an
// SMS field that is plain ASCII is sent as it is; any other is sent as UCS-2 hex, as sticks
// show messages that arrived in the UCS-2 coding.
//
// The radio: AT+ZOPRT=6 takes it off the air (signal 99, no service) and AT+ZOPRT=5 puts it
// back; AT+ZSNT chooses the radio mode, and the network type reported follows it. After the
// radio comes back or the mode changes, the stick searches for about 1.5 s and reports no
// service meanwhile, as a real one does while it registers anew.
//
// Out of the box the stick is what the demo wants: a SIM without PIN lock (PIN "1234", PUK
// "12345678"), signal 17, "Beeline" on "HSDPA", echo on, three SMS (a Russian one from a
// 12-character number, an ASCII one, and an ASCII one with commas from a sender in Russian,
// which travels as UCS-2 hex) and Russian answers to *100#, *102# and any other code.
class SimulatedModem {
public:
    SimulatedModem();

    // --- host side ---
    void receive(std::string_view bytes, std::int64_t nowMs);
    // Earliest time at which an output chunk is due, if any is queued.
    std::optional<std::int64_t> nextDue() const;
    // The chunks due at nowMs, oldest first; each is delivered to the host as one read.
    std::vector<std::string> takeDue(std::int64_t nowMs);
    // Called whenever a chunk is queued, with its due time (lets a host schedule a wake-up).
    void setOutputScheduled(std::function<void(std::int64_t dueMs)> callback);

    // --- state ---
    // Blocked: the PUK is used up too; the SIM answers nothing but "+CME ERROR: 13".
    enum class SimState { Ready, AskingPin, AskingPuk, Absent, Blocked };
    void setPin(std::string pin);                 // also sets the SIM to ask for it when locked
    void setPuk(std::string puk);
    void setPinLock(bool on);                     // lock on: the SIM asks for the PIN at power-up
    void setSimState(SimState state);
    void setSignal(int rssi);                     // the first field of +CSQ
    void setOperator(std::string name);
    void setNetworkType(std::string type);        // "3G", "GPRS/EDGE", ...
    void setEcho(bool on);
    void setUssdAnswer(std::string code, std::string utf8Text);
    void setUssdDelay(int ms);                    // from the OK of AT+CUSD to its +CUSD line
    // *222# opens an operator's menu of two levels (+CUSD: 1), answered by AT+CUSD=1,"<n>";
    // the network ends it with "+CUSD: 2" at atMs, as one that waited too long does.
    void endUssdMenu(std::int64_t atMs);
    void addSms(std::string sender, std::string timestamp, std::string utf8Body, bool read);
    // A message in the slot `index` (0 to 19), as another program or a stick that numbers
    // from 1 leaves them, with gaps between.
    void addSmsAt(int index, std::string sender, std::string timestamp, std::string utf8Body, bool read);
    void clearSms();
    // A message arrives from the network: stored in the first free slot and, after
    // AT+CNMI=<mode>,1, announced with +CMTI at nowMs. False when the SIM is full.
    bool receiveSms(std::string sender, std::string timestamp, std::string utf8Body, std::int64_t nowMs);
    // Sending: AT+CMGS prompts "> " and takes the text up to Ctrl+Z (sent) or ESC (dropped);
    // with AT+CSCS="UCS2" number and text come as UCS-2 hex and are kept decoded.
    struct SentSms {
        std::string number; // UTF-8
        std::string text;   // UTF-8
        int coding;         // 0 the GSM alphabet, 8 UCS-2
    };
    const std::vector<SentSms>& sentSms() const;
    void setPromptDelay(int ms);                  // from AT+CMGS to its prompt; below 0 never
    void setSendFailure(int cmsError);            // a text sent gets this +CMS ERROR; 0 none
    std::string characterSet() const;             // AT+CSCS's value
    std::string textModeParameters() const;       // AT+CSMP's four values
    SimState simState() const;
    bool pinLock() const;
    int pinAttemptsLeft() const;
    int pukAttemptsLeft() const;
    int radioMode() const;                        // the first AT+ZSNT field: 0 auto, 1 GSM, 2 WCDMA
    bool online() const;                          // AT+ZOPRT=5 (on air) rather than 6 (off)
    std::size_t smsCount() const;

    // --- the maker's ways ---
    // How the stick talks, as real sticks of each maker do. Out of the box it talks as the
    // tests' ZTE stick always did: on time, in one read, unsolicited lines only when asked for.
    // A personality adds what real sticks do: replies late now and then and split at a random
    // point, and the maker's unsolicited lines at random moments (drawn from `seed`):
    //   Zte:      +ZUSIMR, +ZPASR, +ZDONR;
    //   Huawei:   ^RSSI, ^BOOT, ^MODE; Z-commands refused with COMMAND NOT SUPPORT, ATI as an
    //             E1550 gives it;
    //   Standard: no unsolicited lines of its own; Z-commands refused with ERROR.
    //   Huawei also keeps its messages in PDU mode until AT+CMGF=1 takes, and gives USSD answers
    //   in the default alphabet as packed septets in hex (E160 class).
    //   Standard: ATI names a maker of its own.
    enum class Personality { Zte, Huawei, Standard };
    void setPersonality(Personality personality, std::uint32_t seed = 1);
    // "zte", "huawei", "standard"; nullopt for any other name.
    static std::optional<Personality> personalityNamed(std::string_view name);

    // How the USSD answers travel: as UCS-2 hex (dcs 72, the default), or, when the answer is
    // in the GSM default alphabet, as its text with dcs 15 (line breaks of a menu inside the
    // quotes) or as packed septets in hex with dcs 15; other answers stay UCS-2.
    enum class UssdCoding { Ucs2, PlainText, PackedSeptets };
    void setUssdCoding(UssdCoding coding);

    // --- fault controls ---
    void setLatency(int ms);                      // delay from a command line to its reply
    // Where a reply is cut in two: in the middle; after the echo; after the first line of
    // the reply (a +CMGR header apart from its text). Unsolicited lines, and replies without
    // such a point, are cut in the middle.
    enum class SplitAt { Middle, AfterEcho, AfterFirstLine };
    void setSplitReplies(bool on, int gapMs = 20, SplitAt at = SplitAt::Middle); // each reply in two chunks, gapMs apart
    void injectUnsolicited(std::int64_t atMs, std::string line); // "\r\n<line>\r\n" at atMs
    void setSilent(bool on);                      // consumes commands, answers nothing
    // A line holding this command (e.g. "+ZPAS") is echoed but never answered.
    void setUnanswered(std::string commandName, bool on);
    void unplug();                                // the device is gone: writes fail
    void plugIn();                                // back, as after a power-up
    bool plugged() const;

    // Every command line received, without its CR, in order (for tests and the transcript).
    const std::vector<std::string>& commandLog() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace korvelin::sim
