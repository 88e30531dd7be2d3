#pragma once
// The host's touch screen: the fingers on it this frame, the way a phone reports them, and the
// injection side through which the desktop app (mouse and multi-touch) and the script runner put
// fingers down. Not a gesture recognizer: it reports raw touches; recognizers listen to
// OnTouchesUpdated and read the touches from here.
//
// Injected changes wait for the next frame's input stage and are applied there in call order,
// so a run is the same however the calls fall between frames. Each touch changes phase at most
// once per frame: Began on the frame its press is applied, then Moved or Stationary, then Ended
// (or Canceled) for exactly one frame, after which it is gone. A press and release made between
// two frames therefore still shows as Began on one frame and Ended on the next. Touches on
// widgets reach them: the same stage feeds the UI event system with the touch's id.
//
// State is per host (a new host starts with no touches); frame thread only.

#include <vector>

#include "platform/events/Event.h"
#include "platform/math/Math.h"

namespace Kelvo3D::Platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

const char* ToString(TouchPhase phase);

struct Touch {
    int FingerId = 0;
    Vector2 Position{0.0f};       // screen pixels, origin bottom-left
    Vector2 DeltaPosition{0.0f};  // since the previous frame
    TouchPhase Phase = TouchPhase::Began;
    // 1 for a lone tap, 2 when it follows a tap close by within MULTI_TAP_INTERVAL, and so on.
    int TapCount = 1;
};

class Input {
public:
    // A press counts as a tap of a series when the previous tap ended at most this long before
    // it and within this distance; a tap is a touch held at most MAX_TAP_DURATION that stayed
    // within the distance of where it went down.
    static constexpr double MULTI_TAP_INTERVAL = 0.3;  // seconds of frame time
    static constexpr double MAX_TAP_DURATION = 0.5;
    static constexpr float MULTI_TAP_DISTANCE_INCHES = 0.25f;

    // In the order the fingers went down.
    static int TouchCount();
    // Throws std::out_of_range outside [0, TouchCount()).
    static const Touch& GetTouch(int index);
    static const std::vector<Touch>& Touches();

    // Injection. False (and nothing queued) when the request contradicts the fingers as they
    // will be once everything queued is applied: pressing a finger that is down, moving or
    // lifting one that is not.
    static bool PressTouch(int fingerId, Vector2 position);
    static bool MoveTouch(int fingerId, Vector2 position);
    static bool ReleaseTouch(int fingerId);
    // The system took the touch away (focus lost): no click follows. The UI event system has no
    // per-pointer cancel, so it forgets all its pointers.
    static bool CancelTouch(int fingerId);
    // Whether the finger is down once everything queued is applied, and where it will be.
    static bool IsFingerDown(int fingerId);
    static Vector2 FingerPosition(int fingerId);

    // Raised after every input stage, touches or not, once the touches of the frame are final.
    static Event<>& OnTouchesUpdated();
};

}  // namespace Kelvo3D::Platform
