#pragma once
// Joins the sign-in window to the AuthController, which lives below the user interface and knows
// no widget: the views' intents become the controller's flows (started, not awaited), and the
// controller's events become views opened, fields filled or cleared, dialogs, the loading
// overlay, the onboarding and the dashboard. One per AuthController, for as long as it lives.

#include <functional>
#include <vector>

#include "cloud/AuthController.h"
#include "platform/events/Event.h"

namespace Kelvo3D::UI {

class AuthWindowLink {
public:
    // `showDashboard` is what a sign-in ends with (the dashboard's show flow).
    AuthWindowLink(Cloud::AuthController& controller, std::function<void()> showDashboard);
    AuthWindowLink(const AuthWindowLink&) = delete;
    AuthWindowLink& operator=(const AuthWindowLink&) = delete;

private:
    void SubscribeViews();
    void SubscribeController();

    Cloud::AuthController& _controller;
    std::function<void()> _showDashboard;
    std::vector<Platform::ScopedSubscription> _subscriptions;
};

}  // namespace Kelvo3D::UI
