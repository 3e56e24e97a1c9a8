/*
 * Answers the Drives interface through Win32 calls: the bitmask of present drives, a drive's type,
 * its volume label, and opening a CD door by MCI command strings. Every call that takes a drive
 * name first passes it through checkedDrive and returns its failure result (NoRootDir, nullopt or
 * false) when that comes back empty.
 */
#include "platform/win32/win32_drives.h"

#include <windows.h>
#include <mmsystem.h>

#include "platform/win32/wide_text.h"

namespace korvelin::win32 {

namespace {

constexpr wchar_t kDoorAlias[] = L"korvelin_cd_door";

// The drive's root folder, "X:\".
std::wstring rootOf(const std::string& drive) { return wideFromAnsi(drive) + L"\\"; }

// Windows asks the user to insert a disk when an empty drive is read, unless the thread says
// it handles such errors itself; this holds that for one call.
class NoCriticalErrorBoxes {
public:
    // The thread's previous mode is saved into previous_ and restored by the destructor, so the
    // change lasts only while the object lives.
    NoCriticalErrorBoxes() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
    ~NoCriticalErrorBoxes() { SetThreadErrorMode(previous_, nullptr); }

private:
    DWORD previous_ = 0;
};

} // namespace

std::string checkedDrive(const std::string& drive) {
    if (drive.size() != 2 || drive[1] != ':') return {};
    const char letter = drive[0];
    // A lower-case letter is raised, so "d:" gives "D:".
    if (letter >= 'a' && letter <= 'z') return {static_cast<char>(letter - 'a' + 'A'), ':'};
    if (letter >= 'A' && letter <= 'Z') return drive;
    return {};
}

std::uint32_t Win32Drives::presentDrives() { return static_cast<std::uint32_t>(GetLogicalDrives()); }

Drives::DriveType Win32Drives::driveType(const std::string& drive) {
    const std::string checked = checkedDrive(drive);
    if (checked.empty()) return DriveType::NoRootDir;
    const UINT type = GetDriveTypeW(rootOf(checked).c_str());
    // Windows' type numbers up to RamDisk are taken as the same DriveType values; any larger
    // number becomes Unknown.
    return type <= static_cast<UINT>(DriveType::RamDisk) ? static_cast<DriveType>(type) : DriveType::Unknown;
}

std::optional<std::string> Win32Drives::volumeLabel(const std::string& drive) {
    const std::string checked = checkedDrive(drive);
    if (checked.empty()) return std::nullopt;
    NoCriticalErrorBoxes quiet;
    wchar_t label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationW(rootOf(checked).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return ansiFromWide(label);
}

bool Win32Drives::openDoor(const std::string& drive) {
    const std::string checked = checkedDrive(drive);
    if (checked.empty()) return false;
    const std::wstring alias = kDoorAlias;
    const std::wstring open = L"open " + wideFromAnsi(checked) + L" type cdaudio alias " + alias;
    if (mciSendStringW(open.c_str(), nullptr, 0, nullptr) != 0) return false;
    // With "wait" the command returns only once the door has opened; the alias is closed whatever
    // the result, so the next call can open it again.
    const bool opened = mciSendStringW((L"set " + alias + L" door open wait").c_str(), nullptr, 0, nullptr) == 0;
    mciSendStringW((L"close " + alias).c_str(), nullptr, 0, nullptr);
    return opened;
}

} // namespace korvelin::win32
