// kivrel-repair's temporary files: the copy while it is written, and standard input spooled.
// Where the file system can, they have no name at all (O_TMPFILE), so that nothing is left
// however the program ends. A named one (a file system without unnamed files, no /proc to link
// an unnamed one by, the moment before a rename over OUT) is hidden in one pattern,
// ".kivrel-repair-XXXXXX.tmp", locked for as long as its run holds it open, and removed on
// every way out that the program sees: its own failure and the ending signals (SIGINT,
// SIGTERM, SIGHUP). SIGKILL or a crash of the machine cannot be seen; so each run removes, in
// the folder where it makes one, the files in that pattern that are its user's, older than the
// run, and that no live run holds locked.
#pragma once

#include <string>

#include <sys/types.h>

namespace temp_files {

// Notes when this run began, for "older than the run", and installs the signal handlers that
// remove a named temporary file before the signal ends the program.
void Start();

// Makes a named temporary file in folder, exclusively, with a random name in the pattern, mode
// 0600, locked; the signal handlers remove it until Forget. The descriptor, or -1 with errno.
int CreateNamed(const std::string& folder, std::string& path);
// Makes a file in folder that has no name left: named in the pattern and removed at once, with
// the ending signals held in between, for where the file system cannot make an unnamed one.
// The descriptor, or -1 with errno.
int CreateHidden(const std::string& folder);
// Gives fd, an open file without a name, a name in the pattern in folder (through
// /proc/self/fd), locked and noted as CreateNamed's are. False with errno.
bool LinkNamed(int fd, const std::string& folder, std::string& path);
// Whether an unnamed file's descriptor can be linked by its /proc/self/fd name.
bool CanLink(int fd);
// The named file is no longer the handlers' to remove (renamed, linked or removed).
void Forget();
// Removes path, made by CreateNamed or LinkNamed, and forgets it.
void Remove(const std::string& path);

// Removes the stale temporary files in folder.
void RemoveStale(const std::string& folder);

// Whether name is in the pattern.
bool IsTempName(const std::string& name);

// TMPDIR, or /tmp.
std::string SpoolFolder();

} // namespace temp_files
