#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The one shape of the messages window's exchanges with the stick: they run inside the
// session, own the SMS menu items and the signal poll while they wait, and end their wait
// when the reply has come to its end and gone quiet.
namespace korvelin {

class TForm1;

// The usual bound of a command's reply; a late one gets kLateReplyWaitMs more.
inline constexpr std::int32_t kCommandWaitMs = 2000;

inline constexpr const char* kSmsNoReply = "Модем не ответил";
inline constexpr const char* kSmsNoSession = "Модем не подключён: нажмите СТАРТ";
inline constexpr const char* kSmsBusy = "Модем занят: идёт обмен SMS";

class SmsExchange {
public:
    using Ended = std::function<bool(std::string_view received)>;

    // Takes the SMS items and the signal poll when a session runs and no other SMS exchange
    // does; otherwise ready() is false and failure() says why.
    explicit SmsExchange(TForm1& form);
    ~SmsExchange();
    SmsExchange(const SmsExchange&) = delete;
    SmsExchange& operator=(const SmsExchange&) = delete;

    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }

    // Writes the bytes and waits until `ended` holds for what came since and nothing more
    // has come for a moment, bounded by waitMs and the late wait. Answers what came; nullopt
    // when the write failed (the stick is gone: the session has ended) or the program ends.
    std::optional<std::string> ask(std::string_view bytes, std::int32_t waitMs, const Ended& ended);
    // Writes the bytes without forgetting what came before; false when the write failed.
    bool write(std::string_view bytes);
    // Waits as ask() does, over what came since the last ask().
    std::optional<std::string> await(std::int32_t waitMs, const Ended& ended);

private:
    TForm1& f_;
    bool ready_ = false;
    bool n11Enabled_ = false;
    bool n12Enabled_ = false;
    std::string failure_;
};

} // namespace korvelin
