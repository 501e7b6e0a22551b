// A file sent through a text-mode transfer: every LF byte became CR LF (or every CR LF became
// LF). A binary file so changed keeps nothing in its place; what gives it away is its root's
// length, which counts the bytes before the transfer: the file holds exactly one byte more than it
// for each CR LF pair in it (or fewer, and breaks inside). Looked at only where the root's length
// and the file's size disagree (and, for a short file, where its walk breaks before its end),
// so that a sound or merely cut file costs nothing.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>

struct TextTransfer {
    enum Kind {
        NONE,
        ADDED,    // a CR put before each LF: removing them gives a file that walks whole
        REMOVED,  // a CR taken from before each LF: the file is short by that many bytes
    };
    Kind kind = NONE;
    LONGLONG count = 0;  // the CR LF pairs (ADDED), or the LF bytes (REMOVED)
    LONGLONG first = 0;  // where the first of them lies
    LONGLONG lf = 0;     // REMOVED: the LF bytes the file holds
};

// Whether what fd holds from base on, size bytes, may be a file whose LF bytes became CR LF: it
// is longer than its root. Reads the root's header alone.
bool MayHaveAddedCr(int fd, LONGLONG base, LONGLONG size);

// Where what fd (a regular file) holds from base on, size bytes, is longer than its root by the
// CR LF pairs in it, and the file without their CR bytes walks whole: that file is written into
// copy (a new, empty file) and ADDED returned. NONE otherwise (copy then holds whatever the
// search wrote), and where a read fails.
TextTransfer FindAddedCr(int fd, LONGLONG base, LONGLONG size, int copy);

// Where the file is short of its root's length and fits a transfer that took the CR from before
// each LF: no CR LF pair is left in it, it holds LF bytes enough for the bytes missing, and the
// walk's first fault, at fault, is a structure's after the first of them: REMOVED. Which LF
// bytes lost a CR is not known, and nothing is written. NONE otherwise.
TextTransfer FindRemovedCr(int fd, LONGLONG base, LONGLONG size, LONGLONG fault);

// The report's reason for it ("a text-mode transfer: the 39 bytes past the root's end are the 39
// CR bytes put before LF bytes, ..."), and for ADDED the action ("the 39 CR bytes before LF bytes
// removed").
std::string TransferReason(const TextTransfer& transfer);
std::string TransferAction(const TextTransfer& transfer);
