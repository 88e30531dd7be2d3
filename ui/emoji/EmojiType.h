#pragma once
// The answers of the mood survey: two kinds (Positive, Negative) and the three emojis of each.
// The values are stable: they name answers in analytics and must not be renumbered.

#include <cstdint>
#include <string_view>

namespace Kelvo3D::UI {

enum class EmojiType : std::int32_t {
    Positive = 1,
    Happy = 2,
    Glad = 3,
    Excited = 4,
    Negative = 5,
    Bored = 6,
    Angry = 7,
    Frustrated = 8,
};

// The analytics event recorded when the user picks `type`; empty for the two kinds, which are
// a step of the question, not an answer.
std::string_view EmojiAnalyticsEvent(EmojiType type);

}  // namespace Kelvo3D::UI
