#pragma once
// What the tests that run a built program as a user does keep of a run, and how they read its files.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Kelvo3D::Testing {

struct Result {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace Kelvo3D::Testing
