#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

// QSerialPort, QTimer and the message loop need one application object for the whole run.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[32] = "korvelin_integration_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

const auto* const qtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

} // namespace
