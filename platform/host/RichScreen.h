#pragma once
// The two orientation modes the application uses: portrait while signing in and on the
// dashboard, free rotation in the Designer.
namespace Kelvo3D::Platform {

class RichScreen {
public:
    static void SetPortraitOrientation();
    static void SetAutoOrientation();
};

}  // namespace Kelvo3D::Platform
