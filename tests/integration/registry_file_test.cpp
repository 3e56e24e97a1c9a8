#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <functional>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/dispatch.h"
#include "app/registry_access.h"
#include "app/settings_store.h"
#include "app/text.h"
#include "platform/linux/files.h"
#include "platform/linux/reg_text.h"
#include "platform/linux/registry_file.h"
#include "tests/error_text.h"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test_support::errorText;

constexpr auto kUser = RegistryRoot::CurrentUser;
constexpr auto kMachine = RegistryRoot::LocalMachine;

struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/korvelin-registry-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        ::chmod(path.c_str(), 0700);
        fs::remove_all(path);
    }
    std::string file() const { return path + "/registry.reg"; }
};

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void put(Registry& r, RegistryRoot root, const std::string& path, const std::string& name, RegistryValue v) {
    auto key = r.openKey(root, path, kKeyAllAccess, true);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->setValue(name, v), RegistryStatus::Ok) << name;
}

// Runs `check` in a child process; its exit status is the result.
int runInChild(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(check());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Runs `check` in a child process without the rights of root (which would write into a
// read-only folder regardless).
int runUnprivileged(const std::function<int()>& check) {
    return runInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 90;
        return check();
    });
}

TEST(RegistryFile, EveryTypeComesBackFromTheFile) {
    TempFolder folder;
    RegistryTrees written;
    {
        FileRegistry r(folder.path);
        const std::string strKey = "Software\\Korvelin\\StrKey";
        put(r, kUser, strKey, "USSD", {RegistryType::Sz, std::string("*100#\0", 6)});
        put(r, kUser, strKey, "APN", {RegistryType::Sz, std::string("\0", 1)});
        put(r, kUser, strKey, ansi("Путь"), {RegistryType::Sz, ansi("C:\\Мои \"файлы\"") + '\0'});
        put(r, kUser, strKey, "Lines", {RegistryType::Sz, std::string("a\r\nb\0", 5)});
        put(r, kUser, strKey, "Odd", {RegistryType::Sz, std::string("\x98\x01", 2)});
        put(r, kUser, strKey, "Expand", {RegistryType::ExpandSz, ansi("%HOME%\\Ёж") + '\0'});
        put(r, kUser, "Software\\Korvelin", "Traffik",
            {RegistryType::Binary, std::string("\xA6\x02\0\0\x46\0\0\0\x5E\x03\0\0\x96\0\0\0", 16)});
        put(r, kUser, "Software\\Korvelin", "", {RegistryType::Binary, ""});
        put(r, kUser, "Software\\Korvelin", "Count", {RegistryType::Dword, std::string("\x2A\0\0\x80", 4)});
        put(r, kUser, "Software\\Korvelin", "Multi", {static_cast<RegistryType>(7), std::string("a\0b\0\0", 5)});
        put(r, kUser, "Software\\Korvelin", "ShortDword", {RegistryType::Dword, std::string("\x01", 1)});
        ASSERT_NE(r.openKey(kUser, "Software\\Korvelin\\StartHidden", kKeyRead, true), nullptr);
        put(r, kMachine, "SYSTEM\\Modem\\0000", "UserInit",
            {RegistryType::Sz, std::string("AT+CGDCONT=1,\"IP\",\"internet\"\0", 30)});
        written = r.trees();
    }
    FileRegistry reread(folder.path);
    EXPECT_EQ(reread.trees(), written);
    EXPECT_TRUE(reread.unreadableKeptAs().empty());

    const std::string text = contentsOf(folder.file());
    EXPECT_THAT(text, StartsWith("Windows Registry Editor Version 5.00\n"));
    for (const char* line : {"[HKEY_CURRENT_USER\\Software\\Korvelin\\StrKey]\n", "\"USSD\"=\"*100#\"\n",
                             "\"APN\"=\"\"\n", "\"Путь\"=\"C:\\\\Мои \\\"файлы\\\"\"\n",
                             "\"Count\"=dword:8000002a\n", "\"Traffik\"=hex:a6,02,00,00,46,00,00,00,5e,03,00,00,96,00,00,00\n",
                             "@=hex:\n", "\"Expand\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,5c,00,01,04,36,04,00,00\n",
                             "\"Multi\"=hex(7):61,00,62,00,00\n", "[HKEY_CURRENT_USER\\Software\\Korvelin\\StartHidden]\n",
                             "[HKEY_LOCAL_MACHINE\\SYSTEM\\Modem\\0000]\n"})
        EXPECT_THAT(text, HasSubstr(line));
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
}

TEST(RegistryFile, ReadsWhatRegeditWrites) {
    const std::string exported = "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
                                 "; exported by hand\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Korvelin]\r\n"
                                 "\"Traffik\"=hex:A6,02,00,00,46,00,00,00,\\\r\n"
                                 "  5E,03,00,00,96,00,00,00\r\n"
                                 "[hkey_current_user\\software\\korvelin\\StrKey]  \r\n"
                                 "\"Cena\"=\"2,5\"\r\n"
                                 "\"Value\"=dword:2a\r\n"
                                 "\"Bytes\"=hex(3):01,02\r\n";
    const auto trees = parseRegText(exported);
    ASSERT_TRUE(trees.has_value());
    const RegistryNode& korvelin = trees->currentUser.subkeys.at("Software").subkeys.at("Korvelin");
    EXPECT_EQ(korvelin.values.at("Traffik").data.size(), 16u);
    EXPECT_EQ(korvelin.subkeys.at("strkey").values.at("Cena"), (RegistryValue{RegistryType::Sz, std::string("2,5\0", 4)}));
    EXPECT_EQ(korvelin.subkeys.at("StrKey").values.at("Value").data, std::string("\x2A\0\0\0", 4));
    EXPECT_EQ(korvelin.subkeys.at("StrKey").values.at("Bytes"), (RegistryValue{RegistryType::Binary, "\x01\x02"}));
}

// A hand-edited name the reader takes must not make every later save fail.
TEST(RegistryFile, EveryNameTheReaderTakesIsWrittenBackTheSame) {
    const std::string names[] = {
        "tab\there", std::string("nul\0inside", 11), "cr\rinside", "esc\x1b\x7f", "bracket]inside", "ends]",
        " blanks\t", "Ёж", "\xC2\x98", "\x98", "@", ";semi", "=hex", "quote\\\"d",
    };
    for (const std::string& name : names) {
        const std::string text = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\" + name +
                                 "]\n\"" + name + "\"=\"v\"\n";
        const auto read = parseRegText(text);
        ASSERT_TRUE(read.has_value()) << name;
        const auto written = formatRegText(*read);
        ASSERT_TRUE(written.has_value()) << name;
        EXPECT_EQ(parseRegText(*written), read) << name;
    }
}

// 0x98, the byte the code page leaves unused, would read back as '?': such a name is
// refused when it is set, and the saves after it go on.
TEST(RegistryFile, ANameThatWouldComeBackChangedIsRefusedWhenSet) {
    TempFolder folder;
    FileRegistry r(folder.path);
    auto key = r.openKey(kUser, "Software\\Korvelin", kKeyAllAccess, true);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->setValue("a\x98", {RegistryType::Sz, std::string("v\0", 2)}), RegistryStatus::Ok);
    EXPECT_EQ(r.openKey(kUser, "Software\\b\x98", kKeyAllAccess, true), nullptr);
    put(r, kUser, "Software\\Korvelin", "a", {RegistryType::Sz, std::string("v\0", 2)});
    EXPECT_EQ(FileRegistry(folder.path).trees(), r.trees());
    EXPECT_EQ(r.trees().currentUser.subkeys.at("Software").subkeys.size(), 1u);
}

TEST(RegistryFile, AFileThatDoesNotParseIsKeptAsideAndTheStoreStartsEmpty) {
    const char* damaged[] = {
        "garbage",
        "",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CLASSES_ROOT\\x]\n",
        "Windows Registry Editor Version 5.00\n\"a\"=\"value before any key\"\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=bogus\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"unterminated\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex:zz\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=dword:123456789\n",
        "Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\x]\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=\"bad \\q escape\"\n",
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\x]\n\"a\"=hex(2):41\n",
    };
    // A key deeper than a registry can hold: writing such a tree back would take a header line
    // per level, each as long as its path (20 000 levels made a 400 MB file).
    std::string deep = "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER";
    for (std::size_t level = 0; level <= kMaxKeyDepth; ++level) deep += "\\k";
    deep += "]\n";
    std::vector<std::string> texts(std::begin(damaged), std::end(damaged));
    texts.push_back(deep);
    for (const std::string& text : texts) {
        TempFolder folder;
        writeFile(folder.file(), text);
        FileRegistry r(folder.path);
        EXPECT_EQ(r.trees(), RegistryTrees{}) << text;
        const auto files = filesIn(folder.path);
        ASSERT_EQ(files.size(), 1u) << text;
        EXPECT_THAT(files[0], ::testing::MatchesRegex("registry\\.reg\\.corrupt-[0-9]{8}-[0-9]{6}")) << text;
        EXPECT_EQ(contentsOf(folder.path + "/" + files[0]), text);
        EXPECT_EQ(r.unreadableKeptAs(), folder.path + "/" + files[0]);

        SettingsStore store(&r, nullptr); // the user is told, and the defaults are used
        EXPECT_THAT(store.takeNotices(), ::testing::ElementsAre(HasSubstr(files[0])));
        EXPECT_EQ(store.readText(kSettingsSection, "Cena", "3"), "3");
        store.writeText(kSettingsSection, "Cena", "4");
        EXPECT_EQ(filesIn(folder.path).size(), 2u);
    }
}

TEST(RegistryFile, AFileThatCannotBeReadStaysInPlaceAndIsNeverWrittenOver) {
    TempFolder folder;
    fs::create_directories(folder.file() + "/inside"); // reading it fails with EISDIR
    {
        FileRegistry r(folder.path);
        EXPECT_EQ(r.trees(), RegistryTrees{});
        EXPECT_TRUE(r.unreadableKeptAs().empty());
        SettingsStore store(&r, nullptr);
        EXPECT_THAT(store.takeNotices(),
                    ::testing::ElementsAre(ansi("Файл настроек недоступен для чтения; настройки не будут сохранены.")));
        EXPECT_THAT(store.takeNotices(), ::testing::IsEmpty());
        EXPECT_EQ(store.readText(kSettingsSection, "Cena", "3"), "3");
        EXPECT_THROW(store.writeText(kSettingsSection, "Cena", "4"), KorvelinError);
    }
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
    EXPECT_TRUE(fs::is_directory(folder.file() + "/inside"));

    // A file the user may not read, in a folder the user may write: the case a write could
    // otherwise replace.
    fs::remove_all(folder.file());
    writeFile(folder.file(), "kept");
    ::chmod(folder.file().c_str(), 0);
    ::chmod(folder.path.c_str(), 0777);
    const int result = runUnprivileged([&] {
        FileRegistry r(folder.path);
        SettingsStore store(&r, nullptr);
        if (errorText([&] { store.writeText(kSettingsSection, "Cena", "4"); }).empty()) return 2;
        return r.unreadableLeftInPlace() ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
    EXPECT_EQ(contentsOf(folder.file()), "kept");
}

TEST(RegistryFile, AWriterStoppedBeforeTheRenameLeavesTheOldFileWhole) {
    TempFolder folder;
    {
        FileRegistry r(folder.path);
        put(r, kUser, "Software\\Korvelin\\StrKey", "USSD", {RegistryType::Sz, std::string("*100#\0", 6)});
    }
    const std::string before = contentsOf(folder.file());
    const pid_t child = ::fork();
    if (child == 0) {
        FileRegistry r(folder.path);
        RegistryTrees changed = r.trees();
        changed.currentUser.subkeys["Software"].subkeys["Korvelin"].subkeys["StrKey"].values["USSD"] = {
            RegistryType::Sz, std::string("*102#\0", 6)};
        writeFileAtomically(folder.file(), *formatRegText(changed), 0600, [] { ::_exit(0); });
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contentsOf(folder.file()), before);
    const auto files = filesIn(folder.path);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_THAT(files[1], StartsWith("registry.reg.tmp"));
    EXPECT_THAT(contentsOf(folder.path + "/" + files[1]), HasSubstr("*102#")); // the abandoned copy

    FileRegistry r(folder.path);
    SettingsStore store(&r, nullptr);
    EXPECT_EQ(store.readText(kSettingsSection, "USSD", ""), "*100#");
    store.writeText(kSettingsSection, "USSD", "*105#");
    // The writer that left the copy is gone, so the start removed it.
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
    EXPECT_EQ(FileRegistry(folder.path).trees(), r.trees());
}

TEST(RegistryFile, TwoWritersAtOnceEachPutTheirWholeFileInPlace) {
    TempFolder folder;
    const std::string first(100000, 'a');
    bool second = false;
    // The second writer runs its whole save while the first stands before its rename.
    EXPECT_TRUE(writeFileAtomically(folder.file(), first, 0600, [&] {
        second = writeFileAtomically(folder.file(), "b");
        EXPECT_EQ(contentsOf(folder.file()), "b");
    }));
    EXPECT_TRUE(second);
    EXPECT_EQ(contentsOf(folder.file()), first);
    struct stat st {};
    ASSERT_EQ(::stat(folder.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A save that cannot be put in place leaves no copy behind.
    fs::remove(folder.file());
    fs::create_directories(folder.file() + "/in-the-way");
    EXPECT_FALSE(writeFileAtomically(folder.file(), "c"));
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
}

TEST(RegistryFile, AReadOnlyFolderRefusesTheWriteAndLosesNothing) {
    TempFolder folder;
    {
        FileRegistry r(folder.path);
        put(r, kUser, "Software\\Korvelin\\StrKey", "USSD", {RegistryType::Sz, std::string("*100#\0", 6)});
    }
    const std::string before = contentsOf(folder.file());
    ::chmod(folder.file().c_str(), 0644);
    ::chmod(folder.path.c_str(), 0555);

    const int result = runUnprivileged([&] {
        FileRegistry r(folder.path);
        SettingsStore store(&r, nullptr);
        const std::string error = errorText([&] { store.writeText(kSettingsSection, "USSD", "*102#"); });
        if (error.empty()) return 1;
        if (error != "Failed to set data for 'USSD'") return 2;
        // The refused value is not kept in memory either: what is read is what the file says.
        if (store.readText(kSettingsSection, "USSD", "") != "*100#") return 3;
        store.writeText(kSettingsSection, "USSD", "*100#"); // the same text needs no write
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contentsOf(folder.file()), before);
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
}

TEST(RegistryFile, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
    TempFolder folder;
    writeFile(folder.file(), "damaged");
    ::chmod(folder.file().c_str(), 0666);
    ::chmod(folder.path.c_str(), 0555);
    const int result = runUnprivileged([&] {
        FileRegistry r(folder.path);
        if (r.unreadableKeptAs() != folder.file()) return 1;
        SettingsStore store(&r, nullptr);
        return errorText([&] { store.writeText(kSettingsSection, "USSD", "*102#"); }).empty() ? 2 : 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contentsOf(folder.file()), "damaged");
}

// The disc fills up in the middle of a save. A file-size limit on the saving process fails its
// write part way, as a full disc does, without root, a mount or a disc to fill; the limit
// lets the old file be but not the larger new one.
TEST(RegistryFile, ADiscFullAtSaveKeepsTheOldFileWholeAndReportsTheError) {
    TempFolder folder;
    {
        FileRegistry r(folder.path);
        put(r, kUser, "Software\\Korvelin\\StrKey", "USSD", {RegistryType::Sz, std::string("*100#\0", 6)});
    }
    const std::string before = contentsOf(folder.file());
    const int result = runInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
        const rlimit limit{before.size(), before.size()};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        FileRegistry r(folder.path);
        SettingsStore store(&r, nullptr);
        const std::string error = errorText([&] { store.writeText(kSettingsSection, "APN", std::string(8192, 'a')); });
        if (error != "Failed to set data for 'APN'") return 1;
        if (!store.readText(kSettingsSection, "APN", "").empty()) return 2; // not kept in memory either
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contentsOf(folder.file()), before);
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"}); // no copy left
}

// The deepest key a registry holds reads and is written back; one level more is refused.
// The file holds a section for the deepest key only, so that it grows with the path and not
// with the depth times the path (a header per level made 13 MB of this 50 KB path).
TEST(RegistryFile, AKeyAsDeepAsARegistryHoldsComesBackAndADeeperOneIsRefused) {
    TempFolder folder;
    std::string path = "Software";
    for (std::size_t level = 1; level < kMaxKeyDepth; ++level) path += "\\" + std::string(100, 'k');
    {
        FileRegistry r(folder.path);
        ASSERT_NE(r.openKey(kUser, path, kKeyAllAccess, true), nullptr);
        EXPECT_EQ(r.openKey(kUser, path + "\\k", kKeyAllAccess, true), nullptr);
    }
    EXPECT_LT(contentsOf(folder.file()).size(), 2 * path.size());
    FileRegistry again(folder.path);
    EXPECT_TRUE(again.unreadableKeptAs().empty()) << contentsOf(again.unreadableKeptAs()).substr(0, 300);
    EXPECT_NE(again.openKey(kUser, path, kKeyRead, false), nullptr);
}

// Copies that killed writers left beside the file go at the next start; one that a writer
// still holds, and files that only look alike, stay.
TEST(RegistryFile, CopiesLeftByKilledWritersAreRemovedAtStart) {
    TempFolder folder;
    const std::string held = folder.file() + ".tmp-0000beef";
    const char* const left[] = {".tmp-00000001", ".tmp-deadbeef"};
    const char* const alike[] = {".tmp-1", ".tmp-DEADBEEF", ".tmp-0000000g", ".corrupt-20261212-213000"};
    for (const char* suffix : left) writeFile(folder.file() + suffix, "left");
    for (const char* suffix : alike) writeFile(folder.file() + suffix, "alike");
    writeFile(folder.path + "/dialup.ini.tmp-00000001", "another file's");
    writeFile(held, "being written");
    const int writer = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    FileRegistry r(folder.path);
    ::close(writer);
    std::vector<std::string> expected{"dialup.ini.tmp-00000001", "registry.reg.tmp-0000beef"};
    for (const char* suffix : alike) expected.push_back(std::string("registry.reg") + suffix);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(folder.path), expected);
}

// A program killed at any moment of its saves, many times over: the file that is left always
// reads, and holds each value either as it was or as it was being saved.
TEST(RegistryFile, KilledDuringSavesTheFileIsAlwaysTheOldOrTheNewOne) {
    TempFolder folder;
    const std::string old(20000, 'o');
    const std::string texts[] = {std::string(20000, 'a'), std::string(30000, 'b')};
    {
        FileRegistry r(folder.path);
        SettingsStore store(&r, nullptr);
        store.writeText(kSettingsSection, "APN", old);
        store.writeText(kSettingsSection, "USSD", "*100#");
    }
    int roundsWithNewText = 0;
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            FileRegistry r(folder.path);
            SettingsStore store(&r, nullptr);
            ::close(ready[1]); // the file is read: the saves begin
            for (int i = 0;; ++i) {
                store.writeText(kSettingsSection, "APN", texts[i % 2]);
                store.writeText(kSettingsSection, "USSD", i % 2 ? "*102#" : "*105#");
            }
        }
        ::close(ready[1]);
        char byte;
        (void)::read(ready[0], &byte, 1); // returns when the child has closed its end
        ::close(ready[0]);
        // Anywhere in the first few saves.
        ::usleep(static_cast<useconds_t>(round * 7919 % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        FileRegistry r(folder.path);
        ASSERT_TRUE(r.unreadableKeptAs().empty()) << "round " << round;
        SettingsStore store(&r, nullptr);
        const std::string apn = store.readText(kSettingsSection, "APN", "");
        EXPECT_TRUE(apn == old || apn == texts[0] || apn == texts[1]) << "round " << round << ": " << apn.size();
        roundsWithNewText += apn != old;
        EXPECT_THAT(store.readText(kSettingsSection, "USSD", ""), ::testing::AnyOf("*100#", "*102#", "*105#"))
            << "round " << round;
    }
    EXPECT_GT(roundsWithNewText, 0) << "no child got as far as a save";
    // Each start removed the copy the killed saver left: none piles up.
    EXPECT_EQ(filesIn(folder.path), std::vector<std::string>{"registry.reg"});
}

} // namespace
} // namespace korvelin
