#pragma once
// The full-screen sign-in window: a backdrop and six views, one shown at a time. What the views
// mean lives in AuthViews.h; which one shows is the AuthController's call (through AuthWindowLink).
// A window resource ("AuthWindow"), hidden until a view is opened.

#include <map>

#include "platform/host/Ref.h"
#include "ui/auth/AuthViews.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI::AuthWindowComponent {

// Turns its object about the depth axis by a fixed step every frame, whatever the frame's length.
class BackgroundRotator : public UIBase {
public:
    float _angle = 0.05f;

protected:
    void OnUpdate() override;
};

class AuthWindow : public PanelBase {
public:
    static constexpr UiWindow WINDOW_ID = UiWindow::AuthWindow;

    // The backdrop shows exactly when a view does; every view but `type`'s is hidden.
    void OpenView(AuthViewType type);
    void CloseAllViews() { OpenView(AuthViewType::None); }
    // The view shown, None when all are hidden.
    AuthViewType OpenedView();

    IntroView& Intro() const { return *_intro.Get(); }
    SignUpView& SignUp() const { return *_signUp.Get(); }
    SignInView& SignIn() const { return *_signIn.Get(); }
    PasswordView& Password() const { return *_password.Get(); }
    UserAgreementView& UserAgreement() const { return *_userAgreement.Get(); }
    GuestUserAgreementView& GuestUserAgreement() const { return *_guestUserAgreement.Get(); }

    // Set by the layout before the creation hook runs.
    Platform::Ref<Platform::SceneObject> _background;
    Platform::Ref<IntroView> _intro;
    Platform::Ref<SignUpView> _signUp;
    Platform::Ref<SignInView> _signIn;
    Platform::Ref<PasswordView> _password;
    Platform::Ref<UserAgreementView> _userAgreement;
    Platform::Ref<GuestUserAgreementView> _guestUserAgreement;

protected:
    void OnLateUpdate() override;

private:
    // Filled on first use: the layout sets the views after adding the window.
    const std::map<AuthViewType, Platform::Ref<AuthViewBase>>& Views();
    std::map<AuthViewType, Platform::Ref<AuthViewBase>> _views;
};

// Registers the "AuthWindow" resource, laid out for a 1080 × 1920 portrait reference.
void RegisterAuthWindowResource();

}  // namespace Kelvo3D::UI::AuthWindowComponent
