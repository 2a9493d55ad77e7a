// The outside programs that tests use as peers (mkfs.fat, mtools, archivers, tmux, ...):
// each is looked up on the PATH once, and a test that needs a missing one stops at its first
// use with the tool's name and the Debian package that brings it, instead of running on
// without it. CTest counts such a stop as a skip (see tests/CMakeLists.txt).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Thrown by the helpers that run an outside tool which is not installed; its text is
// "mkfs.fat is not installed (Debian package dosfstools)".
struct MissingTool : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The known outside tools that a shell command line names, in order.
std::vector<std::string> outside_tools_of(const std::string& command);
// Throws MissingTool when one of the command's outside tools is missing.
void require_tool_of(const std::string& command);
