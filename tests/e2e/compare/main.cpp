// compare_documents REFERENCE OTHER...: whether the captured documents hold the same figures
// (see DocumentComparison.h). Prints the first difference and exits 1, or how many figures
// agree and exits 0; 2 for a file that cannot be read.

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <vector>

#include "document/KelvoSceneParser.h"
#include "tests/e2e/compare/DocumentComparison.h"

namespace {

std::optional<Kelvo3D::Document::KelvoScene> Read(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try {
        return Kelvo3D::Document::KelvoSceneParser::Deserialize(bytes);
    } catch (const std::exception& error) {
        std::cerr << path << ": " << error.what() << '\n';
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: compare_documents REFERENCE OTHER...\n";
        return 2;
    }
    const auto reference = Read(argv[1]);
    if (!reference) {
        std::cerr << argv[1] << ": not a readable scene document\n";
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const auto other = Read(argv[i]);
        if (!other) {
            std::cerr << argv[i] << ": not a readable scene document\n";
            return 2;
        }
        if (auto difference = Kelvo3D::Tests::FirstDifference(*reference, *other)) {
            std::cout << argv[i] << " differs from " << argv[1] << ": " << *difference << '\n';
            return 1;
        }
    }
    const auto count = reference->KelvoPrimitives.size() + reference->KelvoSketches.size() + reference->KelvoModels.size();
    std::cout << argc - 1 << " documents agree on " << count << " figures\n";
    return 0;
}
