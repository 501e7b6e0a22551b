/*
 * Turns a TOML policy into PolicyWords, or into one line of text that says what is wrong and
 * where. ReadPolicyFile loads the bytes up to a limit and hands them to ParsePolicy, which parses
 * them and sends each top-level key to its branch; ReadIds and ReadLevels take the keys that hold
 * several values. An empty string means success all the way up, and the first fault ends the work.
 * The caller's words change only once the whole document has passed.
 */
#include "check/PolicyFile.h"

// The parser returns its faults instead of throwing them, as the rest of the house does; nothing
// is written, so the formatters stay out.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A policy is a few lines; a file past this is not one (a device, a log given by mistake), and
// reading no further keeps such a mistake from hanging the run.
constexpr size_t MOST_BYTES = 1 << 20;

// Serves only the message for an unknown key, so it has to be kept in step with the branches in
// ParsePolicy.
const char* const g_keys = "only, ignore, severity, max-findings, strict";

std::string Where(const std::string& path, const toml::source_region& place, std::string_view key)
{
    std::string where = path + ":" + std::to_string(place.begin.line) + ": ";
    if (!key.empty())
        where += std::string(key) + ": ";
    return where;
}

// A list of check ids: an array of strings, each an id.
std::string ReadIds(const std::string& path, std::string_view key, const toml::node& node,
                    std::string (PolicyWords::*add)(std::string_view), PolicyWords& words)
{
    const toml::array* list = node.as_array();
    if (!list)
        return Where(path, node.source(), key) + "a list of check ids is wanted, as [\"map-missing\", \"map-case\"]";
    // A list of no check to report is a mistake, as on the command line; to report every check
    // the key is left out.
    if (key == "only" && list->empty())
        return Where(path, node.source(), key) + "name the checks to report, or leave the key out";
    for (const toml::node& entry : *list) {
        const toml::value<std::string>* id = entry.as_string();
        if (!id)
            return Where(path, entry.source(), key) + "a check id is a string, as \"map-missing\"";
        // An id such as "map-missing,map-case" in one string is refused here and never reaches
        // words.
        if (id->get().empty() || id->get().find(',') != std::string::npos)
            return Where(path, entry.source(), key) + NoSuchCheck(id->get());
        // The member pointer lets one reader serve both lists: AddOnly or AddIgnored, as
        // ParsePolicy chose.
        if (std::string problem = (words.*add)(id->get()); !problem.empty())
            return Where(path, entry.source(), key) + problem;
    }
    return {};
}

std::string ReadLevels(const std::string& path, const toml::node& node, PolicyWords& words)
{
    const toml::table* levels = node.as_table();
    if (!levels)
        return Where(path, node.source(), "severity") + "a table of levels is wanted, as [severity] and mirrored = \"error\"";
    // An empty table passes and adds no level.
    for (const auto& [id, level] : *levels) {
        const std::string key = "severity." + std::string(id.str());
        const toml::value<std::string>* name = level.as_string();
        if (!name)
            return Where(path, level.source(), key) + "a level is a string, one of " + LevelNames();
        // AddLevel gets the bare id; the dotted key, as severity.mirrored, is for messages only.
        if (std::string problem = words.AddLevel(id.str(), name->get()); !problem.empty())
            return Where(path, id.source(), key) + problem;
    }
    return {};
}

} // namespace

std::string ParsePolicy(std::string_view document, const std::string& path, PolicyWords& words)
{
    // A key given twice is already a fault here, since TOML forbids it.
    const toml::parse_result parsed = toml::parse(document, path);
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        return path + ":" + std::to_string(error.source().begin.line) + ":" +
               std::to_string(error.source().begin.column) + ": " + std::string(error.description());
    }
    // Filled apart from words, so that a fault in a later key leaves the caller's object
    // untouched.
    PolicyWords read;
    // toml++ keeps a table sorted by key, so of two faults the one named is first by key, not by
    // line.
    for (const auto& [key, node] : parsed.table()) {
        const std::string_view name = key.str();
        std::string problem;
        if (name == "only")
            problem = ReadIds(path, name, node, &PolicyWords::AddOnly, read);
        else if (name == "ignore")
            problem = ReadIds(path, name, node, &PolicyWords::AddIgnored, read);
        else if (name == "severity")
            problem = ReadLevels(path, node, read);
        else if (name == "max-findings") {
            // Null for any other type, 1.5 included. The sign is tested before the cast, which
            // would turn -1 into a huge count; 0 is accepted, and hasMaxFindings tells it from an
            // absent key.
            const toml::value<int64_t>* most = node.as_integer();
            if (!most || most->get() < 0)
                problem = Where(path, node.source(), name) + "a count of 0 or more is wanted, as 100";
            else
                read.hasMaxFindings = true, read.maxFindings = static_cast<uint64_t>(most->get());
        } else if (name == "strict") {
            const toml::value<bool>* strict = node.as_boolean();
            if (!strict)
                problem = Where(path, node.source(), name) + "true or false is wanted";
            else
                read.strict = strict->get();
        } else {
            problem = Where(path, key.source(), name) + "no such key; a policy's keys are " + g_keys;
        }
        if (!problem.empty())
            return problem;
    }
    // Replaces all that words held, also for keys the document leaves out.
    words = read;
    return {};
}

std::string ReadPolicyFile(const std::string& path, PolicyWords& words)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return path + ": cannot open it: " + std::strerror(errno);
    // The one byte over the limit tells a file of exactly 1048576 bytes, which is accepted, from a
    // longer one.
    std::string document(MOST_BYTES + 1, '\0');
    size_t got = 0;
    int error = 0;
    // A read may return less than was asked, so the pieces are added up until the end of the file
    // or a full buffer.
    while (got < document.size()) {
        const ssize_t n = read(fd, document.data() + got, document.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Saved at once, because close may change errno before the message is built.
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (error)
        return path + ": cannot read it: " + std::strerror(error);
    if (got > MOST_BYTES)
        return path + ": it is larger than 1 MiB, which no policy is";
    // Cuts off the unused zero bytes, which the parser would otherwise take as part of the text.
    document.resize(got);
    return ParsePolicy(document, path, words);
}
