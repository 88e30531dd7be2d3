#pragma once
// Whole-file reads and writes for tests that look at what a writer left on disk.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Kelvo3D::Platform::Testing {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace Kelvo3D::Platform::Testing
