/*
 * Maps each emoji answer to its fixed analytics name through one switch; the two kinds leave the
 * switch and return an empty view, as would a value outside the enum.
 */
#include "ui/emoji/EmojiType.h"

namespace Kelvo3D::UI {

std::string_view EmojiAnalyticsEvent(EmojiType type) {
    switch (type) {
        case EmojiType::Happy: return "kelvo_emoji_happy";
        case EmojiType::Glad: return "kelvo_emoji_glad";
        case EmojiType::Excited: return "kelvo_emoji_excited";
        case EmojiType::Bored: return "kelvo_emoji_bored";
        case EmojiType::Angry: return "kelvo_emoji_angry";
        case EmojiType::Frustrated: return "kelvo_emoji_frustrated";
        case EmojiType::Positive:
        case EmojiType::Negative: break;
    }
    return {};
}

}  // namespace Kelvo3D::UI
