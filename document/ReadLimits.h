#pragma once
// Bounds on what reading one document may cost. Documents come from other people's devices, so
// every size is enforced while reading, never taken from the document's own headers. Tests and
// fuzzers lower them; the defaults are far above any scene a person builds.

#include <cstddef>
#include <cstdint>

namespace Kelvo3D::Document {

struct ReadLimits {
    static constexpr std::size_t MIB = std::size_t{1} << 20;

    // Inflated bytes of one archive entry, and of all entries together.
    std::size_t MaxEntryBytes = 256 * MIB;
    std::size_t MaxTotalBytes = 256 * MIB;
    // An entry may inflate to at most MaxInflateRatio times its compressed size once it is larger
    // than RatioCheckAboveBytes; small entries are exempt because short, regular text legitimately
    // compresses very well.
    std::size_t RatioCheckAboveBytes = 4 * MIB;
    std::uint32_t MaxInflateRatio = 1000;
    // Objects and arrays nested inside each other; a scene needs 8.
    std::uint32_t MaxDepth = 64;
    // Elements of record arrays (figures, sub-meshes, materials, catalogue entries) in one
    // document. Three bytes of text ("{},") make a record of a few hundred bytes, so the size
    // bounds alone would let a small document claim gigabytes; a person's scene holds thousands.
    std::uint32_t MaxRecords = 100000;
    // Elements of any one array (vertices, indices, uvs, normals, sub-meshes, figures), and
    // numbers in all the number arrays of the document together. A number costs two bytes of text
    // ("0,") and compresses to almost nothing, but four bytes once read and several times that in
    // the mesh built from it; 4Mi numbers hold a mesh of 1.4 million vertices, far past what a
    // touch screen shapes, and 16Mi across the document keep opening one within a few hundred MiB.
    std::uint32_t MaxArrayElements = 4u << 20;
    std::uint32_t MaxTotalNumbers = 16u << 20;
    // The largest magnitude of a transform's numbers: position (metres), Euler angles (degrees)
    // and scale. Finite is not enough: a figure at 3e38 overflows once its mesh is placed, and its
    // state, its export and every later save of the scene turn to NaN. A thousand kilometres, and a
    // scale of a million, are beyond any room or model a person arranges.
    float MaxTransformMagnitude = 1e6f;
};

}  // namespace Kelvo3D::Document
