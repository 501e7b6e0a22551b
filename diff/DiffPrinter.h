// kivrel-diff's output: text in the manner of `diff -u` over the tree (both offsets in the
// margin, the kind and path of each change, then a `-` and a `+` line for each field that
// differs), or JSON Lines (an object per change, then a summary).
#pragma once

#include "diff/Change.h"

#include <cstdio>
#include <string>
#include <vector>

struct DiffCounts {
    uint64_t added = 0, removed = 0, changed = 0, moved = 0;
    uint64_t Total() const { return added + removed + changed + moved; }
    void Count(Change::Kind kind);
};

class CDiffPrinter {
public:
    virtual ~CDiffPrinter() = default;
    virtual void AddChange(const Change& change) = 0;
    // A level matched by position, said where it stands.
    virtual void AddNotice(const std::vector<std::string>& path, size_t oldCount, size_t newCount) = 0;
    virtual void End(const DiffCounts& counts) = 0;
};

class CTextDiffPrinter final : public CDiffPrinter {
public:
    // oldName, newName: as shown (escaped already).
    CTextDiffPrinter(std::string& out, const std::string& oldName, const std::string& newName);
    void AddChange(const Change& change) override;
    void AddNotice(const std::vector<std::string>& path, size_t oldCount, size_t newCount) override;
    void End(const DiffCounts&) override {}

private:
    std::string& m_out;
    std::string m_header;
};

class CJsonDiffPrinter final : public CDiffPrinter {
public:
    // The names as given, bytes meant as UTF-8.
    CJsonDiffPrinter(std::string& out, const std::string& oldName, const std::string& newName, bool changes = true);
    void AddChange(const Change& change) override;
    void AddNotice(const std::vector<std::string>& path, size_t oldCount, size_t newCount) override;
    void End(const DiffCounts& counts) override;
    // The scene's summary, as JSON, for the summary line.
    void SetSceneSummary(std::string json) { m_scene = std::move(json); }

private:
    std::string& m_out;
    std::string m_scene;
    std::string m_oldName;
    std::string m_newName;
    bool m_changes;
    std::vector<std::string> m_byPosition;  // the JSON of each level matched by position
};

// The path as text, its parts parted by " / " (the root left out below it), shown for a terminal.
std::string PathText(const std::vector<std::string>& path);
// The path as a JSON array of its parts.
std::string PathJson(const std::vector<std::string>& path);
