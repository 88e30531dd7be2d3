/*
 * Turns pointer, touch and key input into finger positions, finger ids, phone poses and window
 * sizes, and picks where screenshots are written. Most functions here compute a new value from
 * their arguments alone; the pose functions copy the pose they are given and return the changed
 * copy. State lives only in the finger id table and in the two flags of the duplicating drag, so
 * those depend on paired calls: an acquired id stays taken until released, and a begun drag lasts
 * until it is ended. The screenshot helpers also read the environment and the file system.
 */
#include "apps/designer/DesktopControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace Kelvo3D::Desktop {

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

}  // namespace

std::vector<Vector2> GestureFingers(MouseGesture gesture, Vector2 press, Vector2 mouse,
                                    const GestureGeometry& geometry) {
    const Vector2 drag = mouse - press;
    switch (gesture) {
        case MouseGesture::OneFinger: return {mouse};
        case MouseGesture::Pinch: {
            // Only the horizontal part counts, so the centre stays put and nothing turns: a pure
            // change of distance, as a pinch recognizer wants to see it.
            const float spread = std::max(geometry.MinSpread, geometry.Spread + drag.x);
            // The spread is measured from the centre, so the fingers are twice that apart: with
            // the defaults, 30 pixels right gives 90 and a gap of 180, while 100 pixels left stops
            // at 4 and a gap of 8.
            return {press - Vector2(spread, 0.0f), press + Vector2(spread, 0.0f)};
        }
        case MouseGesture::Twist: {
            // Clockwise on screen is a negative angle with y up.
            const float angle = -drag.x * geometry.TwistDegreesPerPixel * DEGREES_TO_RADIANS;
            // With the defaults, dragging 180 pixels right gives -90 degrees, so the arm swings
            // from (60, 0) to (0, -60) and the right-hand finger ends below the press point.
            // Vertical motion is ignored.
            const Vector2 arm = geometry.Spread * Vector2(std::cos(angle), std::sin(angle));
            return {press - arm, press + arm};
        }
        case MouseGesture::TwoFingerPan:
            return {mouse - Vector2(geometry.Spread, 0.0f), mouse + Vector2(geometry.Spread, 0.0f)};
    }
    return {mouse};
}

std::vector<Vector2> TapFingers(int fingerCount, Vector2 point, float spacing) {
    std::vector<Vector2> fingers;
    // Offsets are symmetric about the point: three fingers 40 apart sit at -40, 0 and 40, two at
    // -20 and 20. A count of zero or less gives no fingers.
    for (int i = 0; i < fingerCount; ++i)
        fingers.push_back(point + Vector2((static_cast<float>(i) - static_cast<float>(fingerCount - 1) * 0.5f) * spacing,
                                          0.0f));
    return fingers;
}

int FingerIds::Acquire(Source source, std::int64_t key) {
    // Asking again for a held pair returns the same id, so a repeated press does not use up a
    // second one.
    if (auto known = Find(source, key)) return *known;
    // The search covers both sources, so a mouse finger and a touch never share an id. With 0 and
    // 2 taken, the next is 1.
    int id = 0;
    while (std::any_of(_ids.begin(), _ids.end(), [id](const auto& entry) { return entry.second == id; })) ++id;
    _ids.emplace(std::make_pair(source, key), id);
    return id;
}

std::optional<int> FingerIds::Find(Source source, std::int64_t key) const {
    const auto found = _ids.find({source, key});
    if (found == _ids.end()) return std::nullopt;
    return found->second;
}

std::optional<int> FingerIds::Release(Source source, std::int64_t key) {
    const auto found = _ids.find({source, key});
    if (found == _ids.end()) return std::nullopt;
    // Copied before the erase, which invalidates the iterator.
    const int id = found->second;
    _ids.erase(found);
    return id;
}

std::vector<int> FingerIds::ReleaseAll(Source source) {
    std::vector<int> released;
    for (auto it = _ids.begin(); it != _ids.end();) {
        if (it->first.first == source) {
            released.push_back(it->second);
            // Erasing invalidates this iterator, so the loop goes on from the one erase returns.
            // The ids come out in order of their keys, not sorted by id.
            it = _ids.erase(it);
        } else {
            ++it;
        }
    }
    return released;
}

DevicePose DevicePose::Looking(const Vector3& position, const Vector3& forward) {
    DevicePose pose;
    pose.Position = position;
    const float length = glm::length(forward);
    // A zero vector has no direction and cannot be normalised; the pose keeps its position and
    // looks level along +z.
    if (length <= 0.0f) return pose;
    const Vector3 direction = forward / length;
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    // Straight up or down has no heading of its own; 0 keeps the screen's top along +z.
    if (horizontal > 1e-6f) pose.YawDegrees = std::atan2(direction.x, direction.z) / DEGREES_TO_RADIANS;
    // Forward (1, 1, 0) gives yaw 90 and pitch 45. Straight up is held at 89, so Forward() then
    // returns a slightly tilted direction.
    pose.PitchDegrees = std::clamp(std::atan2(direction.y, horizontal) / DEGREES_TO_RADIANS, -MAX_PITCH_DEGREES,
                                   MAX_PITCH_DEGREES);
    return pose;
}

Vector3 DevicePose::Forward() const {
    const float yaw = YawDegrees * DEGREES_TO_RADIANS;
    const float pitch = PitchDegrees * DEGREES_TO_RADIANS;
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

Vector3 DevicePose::Right() const {
    const float yaw = YawDegrees * DEGREES_TO_RADIANS;
    // Pitch is left out, so sideways movement stays level however far the view tilts.
    return {std::cos(yaw), 0.0f, -std::sin(yaw)};
}

DevicePose MoveDevice(const DevicePose& pose, const Vector3& move, double seconds, const DeviceSpeeds& speeds) {
    DevicePose moved = pose;
    const float distance = speeds.MetresPerSecond * static_cast<float>(seconds);
    // Forward includes the pitch, so moving ahead while looking up also climbs. The axes are
    // summed without normalising: at the default speed, 0.1 seconds covers 0.1 metres along one
    // axis and about 0.14 for right plus forward on a level view.
    moved.Position += (pose.Right() * move.x + Platform::VECTOR_UP * move.y + pose.Forward() * move.z) * distance;
    return moved;
}

DevicePose LookDevice(const DevicePose& pose, float dxPixels, float dyPixels, const DeviceSpeeds& speeds) {
    DevicePose turned = pose;
    // Wraps the heading into -180 to 180 so it cannot grow without bound: 170 plus an 80 pixel
    // drag at 0.25 degrees each is 190, stored as -170.
    turned.YawDegrees = std::remainder(pose.YawDegrees + dxPixels * speeds.DegreesPerPixel, 360.0f);
    // Subtracted because window y grows downwards while pitch is positive upwards.
    turned.PitchDegrees = std::clamp(pose.PitchDegrees - dyPixels * speeds.DegreesPerPixel,
                                     -DevicePose::MAX_PITCH_DEGREES, DevicePose::MAX_PITCH_DEGREES);
    return turned;
}

std::pair<int, int> WindowSizeFor(Platform::ScreenOrientation requested, int width, int height, bool userLandscape) {
    using Platform::ScreenOrientation;
    switch (requested) {
        case ScreenOrientation::Portrait:
        case ScreenOrientation::PortraitUpsideDown:
            if (width > height) return {height, width};
            break;
        case ScreenOrientation::LandscapeLeft:
        case ScreenOrientation::LandscapeRight:
            if (height > width) return {height, width};
            break;
        case ScreenOrientation::AutoRotation:
            // With a portrait choice, 960x540 becomes 540x960. Here as above the sides are only
            // swapped, never resized, and a square window is left alone.
            if (width != height && (width > height) != userLandscape) return {height, width};
            break;
    }
    return {width, height};
}

bool CanRotate(Platform::ScreenOrientation requested) {
    return requested == Platform::ScreenOrientation::AutoRotation;
}

double ClampFrameSeconds(double seconds) {
    if (!(seconds > 0.0)) return 0.0;  // also NaN: a clock that went backwards moves nothing
    // A stall of 2.5 seconds counts as 0.1, which at the default speed moves the phone 0.1 metres
    // along an axis.
    return std::min(seconds, MAX_FRAME_SECONDS);
}

std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text) {
    const auto separator = text.find_first_of("xX");
    if (separator == std::string_view::npos) return std::nullopt;
    const auto parseSide = [](std::string_view part) -> std::optional<int> {
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The whole part must be consumed, so "540x960x2" fails on its second side, "960x2".
        // Numbers too large for an int are reported through the error code.
        if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
        if (value < MIN_WINDOW_SIDE || value > MAX_WINDOW_SIDE) return std::nullopt;
        return value;
    };
    const auto width = parseSide(text.substr(0, separator));
    const auto height = parseSide(text.substr(separator + 1));
    if (!width || !height) return std::nullopt;
    return std::make_pair(*width, *height);
}

std::filesystem::path DefaultScreenshotFolder() {
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) {
        std::error_code error;
        // The error_code overload returns false instead of throwing when the path cannot be
        // examined, which leads to the current folder.
        if (std::filesystem::is_directory(pictures, error)) return pictures;
    }
    return std::filesystem::current_path();
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder, std::string_view stamp) {
    const std::string base = "kelvo3d-" + std::string(stamp);
    std::filesystem::path candidate = folder / (base + ".png");
    std::error_code error;
    // If the check itself fails, exists returns false and the loop ends with the current
    // candidate. Nothing is created here, so the name is only taken once the caller writes the
    // file.
    for (int suffix = 2; std::filesystem::exists(candidate, error); ++suffix)
        candidate = folder / (base + "-" + std::to_string(suffix) + ".png");
    return candidate;
}

bool DuplicateKey::BeginDrag(bool dHeld, bool onFigure) {
    // The choice is made once per drag, so pressing or releasing D midway changes nothing. A
    // repeated call returns false even while Duplicating() remains true.
    if (_dragging) return false;
    _dragging = true;
    _duplicating = dHeld && onFigure;
    return _duplicating;
}

// Needed after every drag: until it runs, BeginDrag refuses a new one and a duplicating drag keeps
// CameraMove at zero. Calling it with no drag under way is harmless.
void DuplicateKey::EndDrag() {
    _dragging = false;
    _duplicating = false;
}

}  // namespace Kelvo3D::Desktop
