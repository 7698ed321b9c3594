#pragma once
// File operations of the launcher. None of them throws: success is kSuccess (-1),
// anything else is an errno value. platform/ honours the read-only attribute the way
// the launcher's users know it (a read-only file is not deleted, overwritten or
// appended to) and a rename never replaces an existing file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ost {

class Dialogs;

inline constexpr int kSuccess = -1;

int CopyFileReturnErrorCodeOnFailure(std::string_view source, std::string_view target);
bool DetectIfAFileExistsTrueFalseAbs(std::string_view path);  // file or folder
int KillFileWithoutErrorIfNotExistTermOnFailureAbs(std::string_view path);
int MakeDirIfDoesNotExistReturnErrorCodeAbs(std::string_view path);  // one level
int RenameFile(std::string_view oldPath, std::string_view newPath);
std::string StringFromFile(std::string_view path);  // empty on any failure
int StringToFile(std::string_view text, std::string_view path);
int SetCHDriveCHDir(std::string_view path);
void AppendLineToFile(std::string_view path, std::string_view text);  // text + CR LF
bool IsReadOnly(std::string_view path);
bool SetReadOnly(std::string_view path);
bool ClearAttributes(std::string_view path);
void CopyFilesBetweenFolders(std::string_view sourceFolder, std::string_view targetFolder,
                             const std::vector<std::string>& names);
// The first of path, path with 1, 2, ... 99999 before the extension that does not
// exist; empty when every candidate exists.
std::string UniqueFileName(std::string_view path);
// The temporary folder + eight random digits + extension, a name that does not exist.
std::string UniqueTempFileName(std::string_view extension);
void SeedRandomFromClock();

std::uint16_t Crc16OfFile(std::string_view path);
// "yyyymmdd-CRC: length" (CRC in upper-case hex without leading zeros); empty when the
// file does not exist.
std::string FileSignature(std::string_view path);
// The same with the file's CRC already known: for a caller that has made sure the file is
// still in the state that CRC was taken from.
std::string FileSignatureWithCrc(std::string_view path, std::uint16_t crc);

// Starts argv hidden (no shell, stdout and stderr into stdoutPath when given) in
// workingFolder and lets pending events run until it ends. kSuccess when the program
// ran to its end, else the errno of the failed start; its exit code is not reported,
// except into exitCode when given (-1 when unknown).
int RunProgramAndWait(Dialogs& dialogs, const std::vector<std::string>& argv, std::string_view workingFolder,
                      std::string_view stdoutPath, int* exitCode = nullptr);
bool IsProcessRunning(int pid);
// Opens a file, folder or address with the desktop's default action, not waiting for
// it; kSuccess when the opener started, else an errno value.
int OpenWithShell(std::string_view target);

}  // namespace ost
