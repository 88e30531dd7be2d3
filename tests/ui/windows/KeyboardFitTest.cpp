/*
 * Checks that a card is moved and shrunk to fit between the on-screen keyboard and the top of the
 * screen, and that it regains its size once the keyboard is gone. One card goes through the whole
 * sequence: no keyboard, keyboard, a margin, and no keyboard again.
 */
#include "ui/windows/KeyboardFit.h"

#include <gtest/gtest.h>

#include "platform/host/Host.h"
#include "platform/host/Screen.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SystemKeyboard.h"
#include "platform/ui/WidgetBuilder.h"

namespace Kelvo3D::UI {
namespace {

using Platform::WidgetBuilder;

TEST(KeyboardFit, ACardTallerThanTheRoomLeftShrinksIntoItAndStaysSoFrameAfterFrame) {
    Platform::Host host;
    // The expected scale divides pixels by the card's 800 units, so this size has to keep one unit
    // equal to one pixel.
    Platform::Screen::SetSize(1920, 1080);
    Platform::SceneObject& root = Platform::SceneObject::Create("Window");
    WidgetBuilder::Stretch(root);
    root.AddComponent<Platform::Canvas>();
    root.AddComponent<Platform::CanvasScaler>();
    Platform::SceneObject& card = WidgetBuilder::Create("Card", root);
    WidgetBuilder::Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 800.0f});
    Platform::SceneObject& fieldObject = WidgetBuilder::Create("Field", card);
    auto& field = fieldObject.AddComponent<Platform::InputField>();
    host.Tick(1.0 / 60.0);

    FitAboveKeyboard(card);
    EXPECT_FLOAT_EQ(card.GetTransform().LocalScale().y, 1.0f) << "no keyboard: as laid out";
    Platform::SystemKeyboard::Show(field);
    const float keyboard = Platform::SystemKeyboard::VisibleHeight();
    // The figures below need a visible keyboard, so the test stops here without one.
    ASSERT_GT(keyboard, 0.0f);
    // The fit runs again on a card it has already shrunk. Measuring the shrunk card instead of its
    // laid-out height would make the scale drift from frame to frame.
    for (int frame = 0; frame < 3; ++frame) {
        FitAboveKeyboard(card);
        const Platform::UiRect rect = Platform::RectTransform::PlacementOf(card).Screen();
        EXPECT_NEAR(rect.Y, keyboard, 0.5f) << "frame " << frame;
        EXPECT_NEAR(rect.Y + rect.Height, 1080.0f, 0.5f) << "frame " << frame;
        // With a keyboard of 480, for example, 600 remain and the scale is 600 / 800 = 0.75.
        EXPECT_NEAR(card.GetTransform().LocalScale().y, (1080.0f - keyboard) / 800.0f, 1e-4f) << "frame " << frame;
    }
    // A margin keeps that share of the room clear above and below.
    FitAboveKeyboard(card, 0.05f);
    const Platform::UiRect rect = Platform::RectTransform::PlacementOf(card).Screen();
    // With the same 480, the margin is 0.05 × 600 = 30 and the card's lower edge lies at 510.
    EXPECT_NEAR(rect.Y, keyboard + 0.05f * (1080.0f - keyboard), 0.5f);
    Platform::SystemKeyboard::Hide();
    FitAboveKeyboard(card);
    EXPECT_FLOAT_EQ(card.GetTransform().LocalScale().y, 1.0f);
}

}  // namespace
}  // namespace Kelvo3D::UI
