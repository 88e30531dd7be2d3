#pragma once
// The Designer window's mood-survey part: a card in the upper middle of the screen, below the
// header and clear of the bottom strip and the joystick corner in both orientations. Hidden
// until a survey is shown.
//
// Widget paths below the window's canvas ("MainWindow/…"):
//   EmojiPanel                                   the card (EmojiPanel)
//   EmojiPanel/TxtHeader                         the question
//   EmojiPanel/BtnClose                          top right
//   EmojiPanel/BtnBack                           top left, on the three-emoji screen only
//   EmojiPanel/EmojiButtons                      the emoji row
//   EmojiPanel/EmojiButtons/EmojiButton[0..2]    each with the children Icon and Title
//   EmojiPanel/ActionButtons                     on the confirmation only
//   EmojiPanel/ActionButtons/BtnApply            "Yes" (caption child Label)
//   EmojiPanel/ActionButtons/BtnCancel           "No"

#include <memory>

#include "ui/emoji/EmojiType.h"

namespace Kelvo3D::Platform {
class Texture;
}

namespace Kelvo3D::UI {

inline constexpr int EMOJI_PART_ORDER = 50;

// Adds the part to Designer windows made from now on in this host run.
void AddEmojiPart();

// The icon the layout shows for `type`, drawn here (faces, and a heart and a thumb down for the
// two kinds), `size` pixels square.
std::shared_ptr<Platform::Texture> DrawEmojiIcon(EmojiType type, int size);

}  // namespace Kelvo3D::UI
