#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/host/Host.h"
#include "platform/host/SceneObject.h"

namespace Kelvo3D::Platform {
namespace {

class CameraTest : public testing::Test {
protected:
    CameraTest() {
        host.GetScreen().Width = 1080;
        host.GetScreen().Height = 1920;
        SceneObject& object = SceneObject::Create("camera");
        camera = &object.AddComponent<Camera>();
        camera->IsMain = true;
    }

    static void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
        EXPECT_LT(glm::length(actual - expected), tolerance)
            << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
            << ", " << expected.z << ")";
    }

    Host host;
    Camera* camera = nullptr;
};

// Field of view 60° vertically: the top edge of the screen is tan 30° = 0.57735 up per unit
// forward; the aspect is 1080 / 1920 = 0.5625, so the right edge is 0.57735 × 0.5625 = 0.32476
// across. The ray starts on the near plane, 0.05 in front of the camera.
TEST_F(CameraTest, ScreenPointsBecomeRaysThroughTheFrustum) {
    camera->GetTransform().SetLocalPosition(Vector3(1, 2, 3));
    const float up = std::tan(glm::radians(30.0f)), across = up * 0.5625f;
    struct Case {
        Vector2 Screen;
        Vector3 Direction;
    };
    const Case cases[] = {
        {{540, 960}, {0, 0, 1}},
        {{540, 1920}, {0, up, 1}},
        {{1080, 960}, {across, 0, 1}},
        {{0, 0}, {-across, -up, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Screen.x << "," << c.Screen.y);
        const Ray ray = camera->ScreenPointToRay(Vector3(c.Screen, 0.0f));
        ExpectNear(ray.Direction, glm::normalize(c.Direction), 1e-5f);
        ExpectNear(ray.Origin, Vector3(1, 2, 3) + c.Direction * 0.05f, 1e-5f);
    }
}

TEST_F(CameraTest, WorldAndScreenPointsRoundTripUnderATurnedCamera) {
    camera->GetTransform().SetLocalPosition(Vector3(-2, 1.5f, 4));
    camera->GetTransform().SetLocalEulerAngles(Vector3(20, 135, 5));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(0, 1080), y(0, 1920), depth(0.1f, 20.0f);
    for (int i = 0; i < 50; ++i) {
        const Vector3 screen(x(random), y(random), depth(random));
        const Vector3 world = camera->ScreenToWorldPoint(screen);
        const Vector3 back = camera->WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, screen.x, 0.05f);
        EXPECT_NEAR(back.y, screen.y, 0.05f);
        EXPECT_NEAR(back.z, screen.z, 1e-4f);
        // The world point lies on the ray through the same pixel.
        const Ray ray = camera->ScreenPointToRay(screen);
        const Vector3 offset = world - ray.Origin;
        EXPECT_GT(glm::dot(offset, ray.Direction), 0.0f);
        EXPECT_LT(glm::length(offset - ray.Direction * glm::dot(offset, ray.Direction)), 1e-3f);
    }
    // The camera looks along its own +z.
    const Vector3 ahead = camera->GetTransform().Position() + camera->GetTransform().Forward() * 3.0f;
    ExpectNear(camera->WorldToScreenPoint(ahead), Vector3(540, 960, 3), 1e-2f);
}

// The renderer's matrices must put a point where WorldToScreenPoint says it is, with
// OpenGL's view depth negative in front of the camera.
TEST_F(CameraTest, MatricesAgreeWithTheScreenMapping) {
    camera->GetTransform().SetLocalPosition(Vector3(0.5f, -1, 2));
    camera->GetTransform().SetLocalEulerAngles(Vector3(-15, 40, 0));
    camera->SetTargetSize(std::pair{640, 480});
    const Matrix4 view = camera->WorldToCameraMatrix();
    const Matrix4 projection = camera->ProjectionMatrix();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, 640), y(0, 480), depth(0.2f, 50.0f);
    for (int i = 0; i < 30; ++i) {
        const Vector3 world = camera->ScreenToWorldPoint(Vector3(x(random), y(random), depth(random)));
        const Vector3 screen = camera->WorldToScreenPoint(world);
        const Vector4 eye = view * Vector4(world, 1.0f);
        EXPECT_NEAR(eye.z, -screen.z, 1e-3f);
        const Vector4 clip = projection * eye;
        const Vector3 ndc = Vector3(clip) / clip.w;
        EXPECT_NEAR((ndc.x + 1.0f) * 0.5f * 640.0f, screen.x, 0.05f);
        EXPECT_NEAR((ndc.y + 1.0f) * 0.5f * 480.0f, screen.y, 0.05f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
    }
}

TEST_F(CameraTest, TargetSizeReplacesTheScreen) {
    EXPECT_EQ(camera->PixelWidth(), 1080);
    EXPECT_FLOAT_EQ(camera->Aspect(), 0.5625f);
    camera->SetTargetSize(std::pair{800, 400});
    EXPECT_EQ(camera->PixelWidth(), 800);
    EXPECT_EQ(camera->PixelHeight(), 400);
    EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
    camera->SetTargetSize(std::nullopt);
    host.GetScreen().Width = 1920;
    host.GetScreen().Height = 1080;
    EXPECT_EQ(camera->PixelWidth(), 1920);
    EXPECT_EQ(camera->PixelHeight(), 1080);
}

TEST_F(CameraTest, MainIsTheFirstEnabledMainCamera) {
    Camera& other = SceneObject::Create("other").AddComponent<Camera>();
    Camera& notMain = SceneObject::Create("not main").AddComponent<Camera>();
    (void)notMain;
    other.IsMain = true;
    EXPECT_EQ(Camera::Main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &other);
    other.Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

// Main() keeps the cameras it found between calls; each of these changes must reach the next call.
TEST_F(CameraTest, MainFollowsCamerasThatComeGoAndMove) {
    EXPECT_EQ(Camera::Main(), camera);
    Camera& later = SceneObject::Create("later").AddComponent<Camera>();
    later.IsMain = true;
    EXPECT_EQ(Camera::Main(), camera);  // still first in the scene

    camera->IsMain = false;
    EXPECT_EQ(Camera::Main(), &later);
    camera->IsMain = true;
    EXPECT_EQ(Camera::Main(), camera);

    // Under the later camera, the first one comes after it in the scene.
    camera->Object().SetParent(&later.Object());
    EXPECT_EQ(Camera::Main(), &later);
    camera->Object().SetParent(nullptr);
    EXPECT_EQ(Camera::Main(), &later);  // a root again, but now the last one

    SceneObject::Destroy(later.Object());
    EXPECT_EQ(Camera::Main(), camera);  // destroying, before the frame ends
    host.Tick(1.0 / 60.0);
    EXPECT_EQ(Camera::Main(), camera);

    Camera& added = SceneObject::Create("added").AddComponent<Camera>();
    added.IsMain = true;
    camera->Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), &added);
    SceneObject::DestroyImmediate(added.Object());
    EXPECT_EQ(Camera::Main(), nullptr);
    camera->Object().SetActive(true);
    EXPECT_EQ(Camera::Main(), camera);
}

TEST_F(CameraTest, MainOfAnotherHostIsThatHostsCamera) {
    EXPECT_EQ(Camera::Main(), camera);
    {
        Host other;
        EXPECT_EQ(Camera::Main(), nullptr);
        Camera& own = SceneObject::Create("own").AddComponent<Camera>();
        own.IsMain = true;
        EXPECT_EQ(Camera::Main(), &own);
    }
    EXPECT_EQ(Camera::Main(), camera);
}

}  // namespace
}  // namespace Kelvo3D::Platform
