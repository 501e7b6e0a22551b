// What a run reports of the rule book: which rules, at which severity, how many findings of a
// file it shows, and whether warnings fail it. Two sources give it, a policy file (--config,
// check/PolicyFile.h) and the command line, each as a set of words; the command line's come
// after the file's, so that its word on a rule wins.
#pragma once

#include "check/Checks.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// One source's words. A rule's level is unsaid, a severity, or off.
struct PolicyWords {
    static constexpr int UNSAID = -1;
    static constexpr int OFF = SEVERITY_COUNT;

    bool hasOnly = false;
    std::bitset<CHECK_COUNT> only;
    std::bitset<CHECK_COUNT> ignored;
    std::array<int, CHECK_COUNT> level = Unsaid();
    bool hasMaxFindings = false;
    uint64_t maxFindings = 0;
    bool strict = false;

    // Each adds what a value says, or returns why it cannot (the id that names no check, with
    // the list of those that do): a list of ids ("face-vertex,mirrored"; empty entries, as a
    // list's last comma makes, are none) and a rule's level ("mirrored=error").
    std::string AddOnly(std::string_view list);
    std::string AddIgnored(std::string_view list);
    std::string AddLevel(std::string_view id, std::string_view level);
    std::string AddLevels(std::string_view assignments);  // "ID=LEVEL[,ID=LEVEL...]"

private:
    static std::array<int, CHECK_COUNT> Unsaid()
    {
        std::array<int, CHECK_COUNT> level;
        level.fill(UNSAID);
        return level;
    }
};

// Why id names no check: its name, then every check's.
std::string NoSuchCheck(std::string_view id);
// The levels a rule may be given, for messages: "error, warning, info, hint, off".
std::string LevelNames();

class CCheckPolicy {
public:
    static constexpr uint64_t UNLIMITED = std::numeric_limits<uint64_t>::max();

    // Every rule at its own severity, every finding shown.
    CCheckPolicy() { m_level.fill(PolicyWords::UNSAID); }
    // Takes a source's words over what the earlier ones said: its --only in place of theirs,
    // its level of a rule in place of theirs (an ignored rule is off, whatever level the same
    // source gives it), its --max-findings; --strict from any.
    void Apply(const PolicyWords& words);

    bool Reports(CheckId check) const { return (!m_hasOnly || m_only.test(check)) && m_level[check] != PolicyWords::OFF; }
    // A finding's severity in this run: the level the policy gives its check, else its own (its
    // rule's, or graver where the finding says so).
    Severity Grade(CheckId check, Severity own) const
    {
        return m_level[check] == PolicyWords::UNSAID ? own : static_cast<Severity>(m_level[check]);
    }
    // The findings of one file that are shown; past them they are counted only.
    uint64_t MaxFindings() const { return m_maxFindings; }
    bool Strict() const { return m_strict; }

private:
    bool m_hasOnly = false;
    std::bitset<CHECK_COUNT> m_only;
    std::array<int, CHECK_COUNT> m_level;
    uint64_t m_maxFindings = UNLIMITED;
    bool m_strict = false;
};
