#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Scratch files for tests of the file writers. Names carry the process id, since the test
// runner starts many test processes at once.

inline std::string scratchPath(const std::string& name)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    return path + "/qel_" + std::to_string(getpid()) + "_" + name;
}

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the file, without their line ends; a last line without line end counts too.
inline std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readText(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
