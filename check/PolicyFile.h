// A policy file (kivrel-check --config FILE), so that a pipeline keeps what it checks in its
// repository beside the models: the same words as the command line, in TOML.
//
//     only = ["face-vertex", "non-finite"]   # or leave it out: every rule
//     ignore = ["map-missing", "map-case"]
//     max-findings = 100
//     strict = true
//     [severity]
//     mirrored = "error"
//     degenerate-face = "off"
//
// TOML because its values are typed and nothing is guessed (YAML takes a bare off or no for
// false, and off is a level here), it is what build and lint tools keep in repositories, and
// toml++ (Debian's libtomlplusplus-dev) gives the line of every key and value, so that a fault
// is named where it stands; used as a header alone, it adds no library that the command needs
// where it is installed.
#pragma once

#include "check/CheckPolicy.h"

#include <string>
#include <string_view>

// Reads the policy of path into words. Returns an empty string, or the fault as a usage error
// says it: "FILE:LINE: KEY: why" (the file as given, the key as a dotted path).
std::string ReadPolicyFile(const std::string& path, PolicyWords& words);
// The same over a document already read, named path in what it says.
std::string ParsePolicy(std::string_view document, const std::string& path, PolicyWords& words);
