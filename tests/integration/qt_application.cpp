#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace {

// QSerialPort, QTimer and the message loop need one application object for the whole run.
class QtApplication : public ::testing::Environment {
public:
    // A child run of this program that tests life without an application object asks for none.
    void SetUp() override {
        if (!std::getenv("KORVELIN_NO_APPLICATION")) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[32] = "korvelin_integration_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

const auto* const qtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
