// The version of each command's JSON, one beside another, each named after the schema that
// describes it (dist/kivrel-*.schema.json, whose format_version holds the same number): it
// changes only when a key changes its meaning or goes away, never for a key added.
#pragma once

constexpr int DUMP_FORMAT_VERSION = 1;    // kivrel-dump --json and --json-lines
constexpr int SCENE_FORMAT_VERSION = 1;   // kivrel-dump --scene --json and --json-lines
constexpr int CHECK_FORMAT_VERSION = 1;   // kivrel-check --json
constexpr int DIFF_FORMAT_VERSION = 1;    // kivrel-diff --json
constexpr int REPAIR_FORMAT_VERSION = 1;  // kivrel-repair --json
