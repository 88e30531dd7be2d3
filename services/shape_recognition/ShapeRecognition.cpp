// The native contour finder: given a screen image and a point, it keeps the outline of the closed
// region around that point. The Designer loads it at run time by file name and calls its three C
// entry points; nothing else of it is visible outside.
//
// How: the image is turned to grey, its edges found (Canny) and thickened by one pixel so that a
// hand-drawn stroke with small gaps still closes. The region around the target is the connected
// area of non-edge pixels it lies in (a flood fill), which is exactly the smallest closed outline
// enclosing the point; a region that reaches the image border is not closed and gives nothing.
// The region's outer boundary is then simplified with a tolerance of `quality` pixels.
//
// Rows arrive from the bottom of the screen image upward and the caller's origin is bottom-left,
// so image row r is the caller's y = r and no flipping is needed in either direction.
//
// State lives in this library between the calls (the caller copies it right away); it is not
// thread-safe by contract. Every entry point survives bad input: null pointers, empty or
// oversized images, targets outside the image, NaNs; none lets an exception escape into C.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#define KELVO_SHAPE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The same bounds the host's image decoders accept; more than that is not a screen.
constexpr int MAX_SIDE = 16384;
constexpr std::int64_t MAX_PIXELS = 64ll * 1024 * 1024;
// The simplification tolerance is `quality` pixels, kept to a range that still leaves a shape.
constexpr float MAX_TOLERANCE = 16.0f;
constexpr double CANNY_LOW = 40.0;
constexpr double CANNY_HIGH = 120.0;
// Pixels between a region and the edge it stops at: the edge pixel plus the one-pixel thickening.
constexpr int WALL_WIDTH = 2;

struct RecognitionState {
    std::vector<int> Contour;  // x, y pairs
    std::vector<unsigned char> DrawImage;
    int DrawWidth = 0;
    int DrawHeight = 0;

    void Clear() {
        Contour.clear();
        DrawImage.clear();
        DrawWidth = 0;
        DrawHeight = 0;
    }
};

RecognitionState& State() {
    static RecognitionState state;
    return state;
}

bool AcceptableSize(int width, int height) {
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
           static_cast<std::int64_t>(width) * height <= MAX_PIXELS;
}

// The outline of the closed non-edge region holding `target`, or nothing.
std::vector<cv::Point> FindRegionOutline(const cv::Mat& rgb, cv::Point target, float quality) {
    cv::Mat gray;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::GaussianBlur(gray, gray, cv::Size(3, 3), 0.0);
    cv::Mat edges;
    cv::Canny(gray, edges, CANNY_LOW, CANNY_HIGH);
    cv::dilate(edges, edges, cv::Mat());
    if (edges.at<unsigned char>(target) != 0) return {};  // on a stroke, not inside one

    // floodFill wants a mask two pixels larger; edges become walls in it.
    cv::Mat mask(edges.rows + 2, edges.cols + 2, CV_8UC1, cv::Scalar(0));
    edges.copyTo(mask(cv::Rect(1, 1, edges.cols, edges.rows)));
    cv::Rect box;
    constexpr int FILLED = 2;
    // Mask only: the edge image itself is left as it is.
    cv::floodFill(edges, mask, target, cv::Scalar(0), &box, cv::Scalar(0), cv::Scalar(0),
                  4 | cv::FLOODFILL_MASK_ONLY | (FILLED << 8));
    if (box.x <= 0 || box.y <= 0 || box.x + box.width >= rgb.cols || box.y + box.height >= rgb.rows) return {};

    cv::Mat region;
    cv::compare(mask(cv::Rect(1, 1, edges.cols, edges.rows)), FILLED, region, cv::CMP_EQ);
    // The walls took the edge pixel and the thickening around it out of the region; giving that
    // back puts the outline on the drawn edge instead of a few pixels inside it.
    cv::dilate(region, region, cv::Mat(), cv::Point(-1, -1), WALL_WIDTH);
    std::vector<std::vector<cv::Point>> outlines;
    cv::findContours(region, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    const auto best = std::max_element(outlines.begin(), outlines.end(), [](const auto& a, const auto& b) {
        return std::abs(cv::contourArea(a)) < std::abs(cv::contourArea(b));
    });
    if (best == outlines.end()) return {};

    const double tolerance = std::isfinite(quality) ? std::clamp(quality, 0.0f, MAX_TOLERANCE) : 0.0f;
    std::vector<cv::Point> simplified;
    cv::approxPolyDP(*best, simplified, tolerance, true);
    if (simplified.size() < 3 || std::abs(cv::contourArea(simplified)) <= 0.0) return {};
    return simplified;
}

void Analyse(int width, int height, const unsigned char* pixels, float targetX, float targetY, float quality) {
    auto& state = State();
    state.Clear();
    if (pixels == nullptr || !AcceptableSize(width, height)) return;

    // The caller's memory is only read; OpenCV's header wants it non-const.
    const cv::Mat rgb(height, width, CV_8UC3, const_cast<unsigned char*>(pixels));
    state.DrawImage.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
    state.DrawWidth = width;
    state.DrawHeight = height;

    if (!std::isfinite(targetX) || !std::isfinite(targetY)) return;
    const int x = static_cast<int>(std::floor(targetX));
    const int y = static_cast<int>(std::floor(targetY));
    if (x < 0 || y < 0 || x >= width || y >= height) return;

    const auto outline = FindRegionOutline(rgb, cv::Point(x, y), quality);
    state.Contour.reserve(outline.size() * 2);
    for (const auto& p : outline) {
        state.Contour.push_back(p.x);
        state.Contour.push_back(p.y);
    }
    if (!outline.empty()) {
        cv::Mat drawn(height, width, CV_8UC3, state.DrawImage.data());
        cv::polylines(drawn, std::vector<std::vector<cv::Point>>{outline}, true, cv::Scalar(255, 0, 0), 2);
    }
}

}  // namespace

KELVO_SHAPE_EXPORT void SetImageAndFindTargetContour(int width, int height, const unsigned char* pixels,
                                                     float targetPointXpos, float targetPointYpos, float quality) {
    try {
        Analyse(width, height, pixels, targetPointXpos, targetPointYpos, quality);
    } catch (...) {
        // Out of memory or an OpenCV assertion: no contour is the answer the caller understands.
        State().Clear();
    }
}

KELVO_SHAPE_EXPORT const int* GetTargetContour(int* arrayLength) {
    const auto& contour = State().Contour;
    if (arrayLength == nullptr) return nullptr;
    *arrayLength = static_cast<int>(contour.size());
    return contour.empty() ? nullptr : contour.data();
}

// The analysed image with the kept contour drawn on it in red, same row order as given.
KELVO_SHAPE_EXPORT const unsigned char* GetDrawImage(int* width, int* height, int* byteSize) {
    const auto& state = State();
    const bool any = !state.DrawImage.empty();
    if (width) *width = any ? state.DrawWidth : 0;
    if (height) *height = any ? state.DrawHeight : 0;
    if (byteSize) *byteSize = any ? static_cast<int>(state.DrawImage.size()) : 0;
    return any ? state.DrawImage.data() : nullptr;
}
