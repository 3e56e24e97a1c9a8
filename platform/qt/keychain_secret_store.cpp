#include "platform/qt/keychain_secret_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "app/text.h"

namespace korvelin {
namespace {

QString fromAnsi(const std::string& text) { return QString::fromStdString(toUtf8(text)); }

// Starts `job` and waits for it at most `timeoutMs`; a read job's text goes to `text`. A
// job that times out finishes (and deletes itself) later on its own: its connection to
// this wait ends with the local loop, so nothing of ours is touched then.
SecretStatus run(QKeychain::Job* job, int timeoutMs, QString* text = nullptr) {
    if (!QCoreApplication::instance()) {
        delete job;
        return SecretStatus::Unavailable;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    QKeychain::Error error = QKeychain::OtherError;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done); read && text) *text = read->textData();
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The user's clicks wait; timers and the serial line go on, as in any other wait.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) return SecretStatus::Unavailable;
    if (error == QKeychain::NoError) return SecretStatus::Ok;
    return error == QKeychain::EntryNotFound ? SecretStatus::NotFound : SecretStatus::Unavailable;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : service_(std::move(service)), timeoutMs_(timeoutMs) {}

SecretStatus KeychainSecretStore::read(const std::string& key, std::string& secret) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(fromAnsi(key));
    QString text;
    const SecretStatus status = run(job, timeoutMs_, &text);
    if (status == SecretStatus::Ok) secret = ansi(text.toStdString());
    return status;
}

SecretStatus KeychainSecretStore::write(const std::string& key, const std::string& secret) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(fromAnsi(key));
    job->setTextData(fromAnsi(secret));
    return run(job, timeoutMs_);
}

SecretStatus KeychainSecretStore::remove(const std::string& key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(fromAnsi(key));
    const SecretStatus status = run(job, timeoutMs_);
    return status == SecretStatus::NotFound ? SecretStatus::Ok : status;
}

} // namespace korvelin
