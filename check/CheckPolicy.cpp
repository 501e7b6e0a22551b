/*
 * Turns the text of policy options into sets of checks and levels, then lays those sets over one
 * another to give the run's policy. Lists go through EachEntry, which cuts them at the commas, and
 * FindCheck and FindSeverity resolve the words. A failure comes back as a message, an empty string
 * meaning success; entries taken before the refused one stay recorded. Apply has to be called in
 * order of rising precedence, since a later source overwrites an earlier one.
 */
#include "check/CheckPolicy.h"

namespace {

// Calls add for each entry of a comma-separated list, stopping at the first it refuses.
template <typename Add>
std::string EachEntry(std::string_view list, Add add)
{
    // The <= lets start reach the size, where substr gives an empty entry; for "a,b" start goes 0,
    // 2, and 4 ends the loop.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view entry = list.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        if (std::string problem = add(entry); !problem.empty())
            return problem;
    }
    return {};
}

std::string AddIds(std::string_view list, std::bitset<CHECK_COUNT>& ids)
{
    return EachEntry(list, [&](std::string_view id) {
        const CheckInfo* info = FindCheck(id);
        if (!info)
            return NoSuchCheck(id);
        ids.set(info->check);
        return std::string();
    });
}

} // namespace

std::string NoSuchCheck(std::string_view id)
{
    std::string text = "no check is called '" + std::string(id) + "'; the checks are:";
    for (const CheckInfo& info : g_checks) {
        text += ' ';
        text += info.id;
        if (info.check + 1 < CHECK_COUNT)
            text += ',';
    }
    return text;
}

std::string LevelNames()
{
    std::string names;
    for (LPCTSTR name : g_severityNames)
        names += std::string(name) + ", ";
    return names + "off";
}

std::string PolicyWords::AddOnly(std::string_view list)
{
    // Set even when the list holds no id: only is then empty, and once applied, Reports is false
    // for every check.
    hasOnly = true;
    return AddIds(list, only);
}

std::string PolicyWords::AddIgnored(std::string_view list)
{
    return AddIds(list, ignored);
}

std::string PolicyWords::AddLevel(std::string_view id, std::string_view name)
{
    const CheckInfo* info = FindCheck(id);
    if (!info)
        return NoSuchCheck(id);
    Severity severity;
    if (name == "off")
        level[info->check] = OFF;
    else if (FindSeverity(name, severity))
        level[info->check] = severity;
    else
        return "'" + std::string(name) + "' is no level; a check's level is one of " + LevelNames();
    return {};
}

std::string PolicyWords::AddLevels(std::string_view assignments)
{
    return EachEntry(assignments, [&](std::string_view assignment) {
        const size_t equals = assignment.find('=');
        if (equals == std::string_view::npos)
            return "'" + std::string(assignment) + "' is not ID=LEVEL";
        // The first = splits, so "mirrored=error=x" asks for the level "error=x" and is refused.
        return AddLevel(assignment.substr(0, equals), assignment.substr(equals + 1));
    });
}

void CCheckPolicy::Apply(const PolicyWords& words)
{
    if (words.hasOnly) {
        m_hasOnly = true;
        m_only = words.only;
    }
    for (int check = 0; check < CHECK_COUNT; ++check) {
        // Ignoring is kept as the level OFF, so a later source's severity for the rule replaces
        // it; UNSAID leaves the earlier level standing.
        if (words.ignored.test(check))
            m_level[check] = PolicyWords::OFF;
        else if (words.level[check] != PolicyWords::UNSAID)
            m_level[check] = words.level[check];
    }
    if (words.hasMaxFindings)
        m_maxFindings = words.maxFindings;
    m_strict |= words.strict;
}
