#pragma once
// Press and release of the first finger, for screens that only care about one touch.
namespace Kelvo3D::Platform {

class RichInput {
public:
    // The first touch began this frame.
    static bool TouchDown();
    // The first touch ended this frame (a cancelled touch is not a release).
    static bool TouchUp();
};

}  // namespace Kelvo3D::Platform
