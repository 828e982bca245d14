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

// Whether text has the given shape: '#' stands for a decimal digit, '%' for an upper-case
// hexadecimal digit, every other character for itself.
inline bool matchesShape(const std::string& text, const std::string& shape)
{
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        if (shape[i] == '#' ? !digit : shape[i] == '%' ? !(digit || (c >= 'A' && c <= 'F')) : c != shape[i])
            return false;
    }
    return true;
}
