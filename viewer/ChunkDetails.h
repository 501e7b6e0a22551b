// What the window shows of one item beyond its label: the tip of a chunk (its payload's first
// values and its findings) and the details pane's text (the header, every value, the findings
// and the bytes in hexadecimal). Each is made when it is asked for, from the file by its path
// through the reader's stream and the payload decoder; nothing is kept between two of them.
#pragma once

#include "platform/core/String.h"
#include "reader/ChunkRecord.h"

#include <string_view>

class CChunkFindings;

// Lines of values a tip shows; the rest are counted in its last line.
constexpr size_t TIP_VALUE_LINES = 12;
// Lines of values the pane shows, all there are up to this many.
constexpr size_t PANE_VALUE_LINES = 100000;
// Bytes of a body the pane shows in hexadecimal; a line says how many more there are.
constexpr LONGLONG PANE_BODY_BYTES = 64 * 1024;
// Bytes the pane shows where a diagnostic's fault lies.
constexpr LONGLONG PANE_FAULT_BYTES = 64;

// The chunk's payload values, at most maxLines of them and then a line that says how many more,
// each line ended by '\n'; empty when its payload is not one the decoder knows.
CString ChunkValueLines(LPCTSTR path, const ChunkRecord& record, size_t maxLines);
// The findings of the check at the chunk, a line each: "#174: error: message [check-id]".
CString ChunkFindingLines(const ChunkRecord& record, CChunkFindings& findings);

// A chunk item's tip: its values (TIP_VALUE_LINES) and its findings; empty when it has neither.
CString ChunkTip(LPCTSTR path, const ChunkRecord& record, CChunkFindings& findings);
// The pane for a chunk item: its header, every value, its findings, its bytes.
CString ChunkPane(LPCTSTR path, const ChunkRecord& record, CChunkFindings& findings);
// The pane for a diagnostic item: its line, its tip (the place and the reason) and the bytes
// where its fault lies, when the tip gives the place ("#1A2B: ...").
CString FaultPane(LPCTSTR path, std::string_view label, std::string_view tip);
