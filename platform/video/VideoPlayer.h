#pragma once
// A scene component that plays the picture of a video file into a texture, on the host's frame
// clock: the desktop stand-in for a phone's online video player. A URL resolver (set once per
// host run) turns the address the product knows into a local file; the player never fetches
// anything over the network and plays no sound.
//
// Playback follows unscaled time (a paused game clock does not freeze a tutorial video) while
// the player's object is active; hidden, it holds its position.
// Decoding happens on the frame thread, a few frames per tick at most; a player that falls far
// behind seeks instead of decoding its way forward. Files are treated as hostile: an address
// that does not resolve, a file that does not open or decode, or a picture larger than
// MAX_DIMENSION sets Error(), raises OnError and logs a warning — never more than that.
//
// Not a general media framework: WebM (VP8, VP9, AV1) video only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/events/Event.h"
#include "platform/host/Component.h"
#include "platform/render/Texture.h"

namespace Kelvo3D::Platform {

class VideoPlayer : public Component {
public:
    using UrlResolver = std::function<std::optional<std::filesystem::path>(std::string_view url)>;

    static constexpr int MAX_DIMENSION = 4096;
    // Frames decoded in one tick at most, while catching up.
    static constexpr int MAX_FRAMES_PER_TICK = 4;
    // Further behind than this after a tick's decoding, the player seeks.
    static constexpr double SEEK_BEHIND_SECONDS = 1.0;

    std::string Url;
    double StartSecond = 0.0;
    // When set, every Play() begins at StartSecond; otherwise Play() resumes where Pause() left
    // it (from the beginning after Stop() or the end).
    bool StartFromSecond = false;

    VideoPlayer();
    ~VideoPlayer() override;

    // Resolves and opens Url and decodes its first picture; OnPrepared or OnError follow
    // before it returns. Again after Url changed, a new file is opened.
    void Prepare();
    bool IsPrepared() const;
    // Prepares first when Url is not the prepared one.
    void Play();
    void Pause();
    // Pauses and returns to the beginning.
    void Stop();
    bool IsPlaying() const;

    // Playback position in seconds.
    double Time() const;
    // Duration in seconds; 0 when the file does not say (or nothing is prepared).
    double Length() const;
    // The picture at Time(), RGBA; the same texture object for one prepared file, updated in
    // place (its Version changes). Null before the first picture.
    std::shared_ptr<Texture> Frame() const;
    // Empty while nothing went wrong.
    std::string Error() const;

    Event<> OnPrepared;
    Event<const std::string&> OnError;
    Event<> OnFinished;

    // Per host run. Without one, a URL without a scheme, or "file://" followed by an absolute
    // path, names a local file; anything else does not resolve.
    static void SetUrlResolver(UrlResolver resolver);
    static std::optional<std::filesystem::path> ResolveUrl(std::string_view url);

protected:
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    struct Decoder;

    void Fail(const std::string& message);
    void StartAt(double seconds);
    void Advance(double seconds);
    bool ShowDue();

    std::unique_ptr<Decoder> _decoder;
    std::string _preparedUrl;
    std::string _error;
    std::shared_ptr<Texture> _frame;
    double _time = 0.0;
    double _shownPts = -1.0;
    double _lastRealtime = 0.0;
    bool _playing = false;
};

}  // namespace Kelvo3D::Platform
