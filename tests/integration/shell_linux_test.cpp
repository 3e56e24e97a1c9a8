// The linux side of the shell against real OS objects: the single-instance file lock and SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "platform/linux/instance_lock.h"
#include "platform/linux/termination_signal.h"

namespace korvelin {
namespace {

TEST(InstanceLock, OneHolderAtATimeUntilItGoes) {
    QTemporaryDir scratch;
    const std::string folder = scratch.path().toStdString() + "/runtime/korvelin-demo";
    auto first = std::make_unique<FileInstanceLock>(folder);
    ASSERT_TRUE(first->acquire("Application.ExeName"));
    EXPECT_EQ(first->path("Application.ExeName"), folder + "/Application.ExeName.lock");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // made private to the user

    FileInstanceLock second(folder);
    EXPECT_FALSE(second.acquire("Application.ExeName"));
    EXPECT_TRUE(FileInstanceLock(folder).acquire("another name"));

    first.reset(); // the process holding it ends
    EXPECT_TRUE(second.acquire("Application.ExeName"));
}

TEST(InstanceLock, NoUsableFolderDoesNotKeepTheProgramFromStarting) {
    QTemporaryDir scratch;
    const std::string file = scratch.path().toStdString() + "/not-a-folder";
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileInstanceLock(file + "/sub").acquire("Application.ExeName"));
    EXPECT_TRUE(FileInstanceLock("").acquire("Application.ExeName"));
}

TEST(TerminationSignal, SigtermRunsTheHandlerOnTheEventLoop) {
    int calls = 0;
    TerminationSignal termination([&] { ++calls; });
    ASSERT_EQ(raise(SIGTERM), 0); // the process goes on: only a byte is written
    EXPECT_EQ(calls, 0);          // nothing runs inside the signal handler
    QElapsedTimer clock;
    clock.start();
    while (calls == 0 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(calls, 1);
}

#ifdef KORVELIN_PROGRAM
// A logout while the settings cannot be written (here a file stands where the settings folder
// would go, which stops root too): SIGTERM ends the program, with no box waiting for a click.
TEST(ProgramProcess, SigtermEndsItWhenItsSettingsCannotBeWritten) {
    QTemporaryDir scratch;
    const QString home = scratch.path();
    std::ofstream((home + "/config").toStdString()) << "x";
    ASSERT_TRUE(QDir().mkpath(home + "/runtime"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KORVELIN_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The single-instance lock is taken by the start-up; SIGTERM waits for the loop after it.
    QElapsedTimer clock;
    clock.start();
    while (QDir(home + "/runtime").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot) && clock.elapsed() < 20000)
        program.waitForFinished(50);
    program.terminate();
    const bool ended = program.waitForFinished(20000);
    if (!ended) program.kill();
    EXPECT_TRUE(ended) << "the program waited for a click";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
#endif

} // namespace
} // namespace korvelin
