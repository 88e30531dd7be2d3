/*
 * Maps a button style to fixed text; the views point at string literals, so they stay valid.
 */
#include "ui/dialog/ModalWindowSettings.h"

namespace Kelvo3D::UI {

std::string_view ToString(ButtonStyleType style) {
    switch (style) {
        case ButtonStyleType::Type1:
            return "Type1";
        case ButtonStyleType::Type2:
            return "Type2";
        case ButtonStyleType::Type3:
            return "Type3";
        case ButtonStyleType::Type4:
            return "Type4";
        case ButtonStyleType::Type5:
            return "Type5";
        case ButtonStyleType::Type6:
            return "Type6";
        case ButtonStyleType::Type7:
            return "Type7";
    }
    // Reached only by a value outside the enumerators, such as 7 cast to the type.
    return "unknown";
}

}  // namespace Kelvo3D::UI
