// The file system, addressed by CP932 names. Both '\' and '/' separate
// folders in a name; the conversion to the native name happens here only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace fs932 {

// The native (UTF-8, '/'-separated) form of a CP932 path, and back.
std::string ToNative(std::string_view cp932Path);
std::string FromNative(std::string_view nativePath);
// The CP932 form of a native name that turns back into the same native bytes:
// every character maps, and nothing (a '\\' read as a separator, a character
// of two spellings) would make it name another entry. False, with cp932 set
// to the form with substitutes (for messages only), when there is none.
bool FromNativeExact(std::string_view nativePath, std::string& cp932Path);
// True when a CP932 name has a native form: every byte is part of a character
// CP932 maps, and no NUL byte would cut it short.
bool IsUsableName(std::string_view cp932Path);
// The message that refuses a name CP932 cannot hold, with the name as far as
// it can be shown ("?" for what cannot).
std::string UnusableNameMessage(std::string_view cp932Path);

bool FileExists(std::string_view path);        // an existing entry that is not a folder
bool DirectoryExists(std::string_view path);
// An existing entry that is neither a regular file nor a folder (a FIFO, a
// device, a socket), a link followed: what no read or write may reach.
bool IsSpecialFile(std::string_view path);

// How a read of a named file ended.
enum class ReadResult { Ok, Missing, NotRegular, Failed };
// The one way a named file is opened for reading. Only a regular file (a link
// followed) is opened; anything else (a folder, a FIFO, a device, a socket) is
// refused as NotRegular without being opened for reading or waited on, so no
// read ever blocks. fd is the open descriptor for Ok, -1 otherwise; the caller
// closes it.
ReadResult OpenRegularFile(std::string_view path, int& fd);
// The most a read of a whole file takes: the size the file has (st) when it is
// opened; a file the system gives no size (0, as the files of /proc do, which
// yet hold text) is read to its end, up to kUnsizedReadLimit bytes.
constexpr size_t kUnsizedReadLimit = size_t(64) << 20;
size_t ReadLimit(const struct stat& st);
// How a whole file is read (ReadRegularFile).
struct TWholeReadRules {
    // A file larger than this is refused without being read: Failed, errno EFBIG.
    size_t MaxSize = SIZE_MAX;
    // Whether a version read whole looks whole to its reader (not emptied, not
    // cut inside a record). A file another tool rewrites in place (cp, rsync
    // --inplace, a sync client) is emptied or cut for a moment: such a read
    // counts as a try and the file is read again after the pause. When every
    // try gives such a read, the last of them is the result (Ok): its reader
    // then calls the file damaged, and what it keeps aside is what it read.
    std::function<bool(std::string_view bytes)> LooksWhole;
};
// Reads a regular file whole through OpenRegularFile: never more than the
// size it has when it is opened (ReadLimit), into memory no byte of which is
// written before the file's bytes. A file that grows, shrinks or is written
// while it is read (its size or its time of change differs afterwards), or a
// read that rules.LooksWhole refuses, is read again from the start after a
// pause (kWholeReadPauseMs, doubled each time: about 600 ms in all), at most
// kWholeReadAttempts times in all; one that kept changing is given up as
// Failed with errno EAGAIN: the bytes are always one version of the file,
// whole. Memory that cannot be had for the file is Failed with errno ENOMEM,
// never an exception.
constexpr int kWholeReadAttempts = 7;
constexpr int kWholeReadPauseMs = 10;
ReadResult ReadRegularFile(std::string_view path, std::string& bytes, const TWholeReadRules& rules = {});
// The most a file the program keeps for its settings, connections or a UDL
// file may hold: a larger one is none this program wrote, and is refused.
constexpr size_t kSettingsFileLimit = size_t(64) << 20;
// Why a read of path failed, errno err, in words: "ファイル <name> を開けません"
// followed by the reason in parentheses where one is known (busy, too large,
// no memory, no permission).
std::string ReadFailureMessage(std::string_view path, int err);
// ReadRegularFile, true only for Ok. A caller that fails on false reports
// "ファイル <name> を開けません".
bool ReadFile(std::string_view path, std::string& bytes);
// Writes the bytes to a new file beside the target, made exclusively and
// named ".<target name>.<process id>.<16 random hex digits>.tmp", then renames
// it over the target and makes the new name durable. Before it writes, the
// temporary files of the same target left by a process that no longer exists
// (a kill during an earlier save) are removed; those of a running process
// stay. A symbolic link in the target's place is replaced itself, as a new
// file would be made, and never written through: the file it names stays as
// it was (the one rule for every file the program saves). A replaced file
// keeps its mode (and its owner and group where the process may set them); a
// new file gets newFileMode less the umask. False, with nothing changed and
// no temporary file left, when the target is neither a plain file nor a
// link, when this process may not write it or its folder (a file or
// folder without any write permission counts as read-only for everybody), or
// when writing fails.
bool WriteFileAtomic(std::string_view path, std::string_view bytes, unsigned newFileMode = 0666);
// Whether WriteFileAtomic may put a file at path: its folder may be written,
// and nothing stands there, or a symbolic link, or a plain file this process
// may write.
bool MayReplace(std::string_view path);
// Why WriteFileAtomic may not put a file at path, in words between
// parentheses ("（読み取り専用です）", "（フォルダ … がありません）", ...):
// the folder is missing, is no folder or may not be written, or a folder,
// a FIFO or a device stands there, or a file this process may not write.
// Empty when it may.
std::string WriteRefusal(std::string_view path);
// The name itself is a symbolic link (not followed).
bool IsSymbolicLink(std::string_view path);
// The prefix of the temporary files WriteFileAtomic makes for a target: "."
// followed by the target's name (cut short when very long) and ".". A native
// name, without the folder.
std::string TempFilePrefix(std::string_view nativeTargetName);
// Copies what a plain file holds now to copyName, a name that must not exist
// yet (a link standing there is not followed), with the file's mode (and
// owner and group where the process may): one whole version of it, copied
// block by block (a file of any size, without holding it in memory) and
// copied again when it changed meanwhile, as ReadRegularFile reads it.
// False, leaving nothing behind, when it cannot.
bool KeepCopy(std::string_view path, std::string_view copyName);
// Writes bytes (what was read of path) to copyName as KeepCopy would, with
// path's mode: the copy holds what its reader saw, not a second read.
bool KeepBytes(std::string_view path, std::string_view bytes, std::string_view copyName);
bool DeleteFile(std::string_view path);
bool RenameFile(std::string_view from, std::string_view to);
// RenameFile that never replaces what stands at to (a link included): false
// with errno EEXIST then.
bool RenameNoReplace(std::string_view from, std::string_view to);
bool CreateDir(std::string_view path);
bool ForceDirectories(std::string_view path);

struct DirEntry {
    std::string Name;  // CP932
    bool IsFolder = false;
};
// The entries of a folder except "." and "..", sorted case-insensitively by name.
// An entry whose name has no exact CP932 form (FromNativeExact) is left out:
// its name would open another file. False when the folder cannot be read.
bool ListDirectory(std::string_view folder, std::vector<DirEntry>& entries);

// Case-insensitive wildcard match of a file name ('*' and '?'); "*.*" means "*".
bool MatchesMask(std::string_view name, std::string_view mask);

std::string GetCurrentDir();                   // CP932
bool SetCurrentDir(std::string_view path);

// The folder of the running program, with a trailing separator, and its base name without extension.
std::string ProgramFolder();
std::string ProgramBaseName();
// The running program's file name without its folder.
std::string ProgramFileName();

}  // namespace fs932
