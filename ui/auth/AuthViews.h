#pragma once
// The six views of the sign-in window and the labelled field its forms are made of. Views check
// their forms with AuthDataValidator and raise intents; they never talk to the cloud (the
// AuthController does, through AuthWindowLink). Each view listens to its buttons only while it
// is shown; a form listens to its fields from creation to destruction.
//
// Widget paths below the window's root ("AuthWindow"):
//   <View>/TxtTitle                      the view's heading
//   <View>/Container/<Field>/InputField  a form field (NickName, Email, Password)
//   <View>/Container/<Field>/TxtHeader   its label; <Field>/TxtAttention its error line
//   <View>/<Button>                      BtnSignUp, BtnSignIn, BtnGuest, BtnClose, BtnPassword, ...
// with <View> one of IntroView, SignUpView, SignInView, PasswordView, UserAgreementView,
// GuestUserAgreementView.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloud/AuthController.h"
#include "cloud/AuthDataValidator.h"
#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/windows/PanelBase.h"

namespace Kelvo3D::Platform {
class Button;
class InputField;
class Text;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI::AuthWindowComponent {

using Cloud::AuthTextAreaType;
using Cloud::AuthViewType;

class AuthTextArea : public UIBase {
public:
    Platform::Event<> OnTextChanged;

    void Bind(Platform::Text& header, Platform::InputField& field, Platform::Text& attention);
    std::string Title() const;
    void SetTitle(const std::string& text);
    // Empty hides the line.
    void SetAttention(const std::string& text);
    std::string Attention() const;
    Platform::InputField* Field() const { return _inputField.Get(); }

protected:
    void OnDestroy() override { _changed = {}; }

private:
    Platform::Ref<Platform::Text> _txtHeader;
    Platform::Ref<Platform::InputField> _inputField;
    Platform::Ref<Platform::Text> _txtAttention;
    Platform::ScopedSubscription _changed;
};

// Buttons are found by name below the view's object when it is shown.
class AuthViewBase : public PanelBase {
public:
    void EnableRoot() override;
    void DisableRoot() override;
    // A form's field by its area; null for an area the view has no field for.
    AuthTextArea* Area(AuthTextAreaType area) const;
    // Clears every attention line, then shows `text` under `area` (None: all stay cleared).
    void SetActiveAttention(AuthTextAreaType area, const std::string& text);
    // Called by the layout for each field, in order.
    void AddArea(AuthTextAreaType area, AuthTextArea& textArea);

protected:
    // Button name below the view → what it does.
    virtual std::vector<std::pair<std::string, std::function<void()>>> Buttons() = 0;

private:
    std::map<AuthTextAreaType, Platform::Ref<AuthTextArea>> _areas;
    std::vector<Platform::ScopedSubscription> _fieldSubscriptions;
    std::vector<Platform::ScopedSubscription> _buttonSubscriptions;
};

class IntroView : public AuthViewBase {
public:
    Platform::Event<> OnSignUpSelect;
    Platform::Event<> OnSignInSelect;
    Platform::Event<> OnGuestClick;

protected:
    std::vector<std::pair<std::string, std::function<void()>>> Buttons() override;
};

class SignUpView : public AuthViewBase {
public:
    Platform::Event<AuthViewType> OnClose;
    Platform::Event<> OnSignUp;
    Platform::Event<> OnClickPrivacyPolicy;
    Platform::Event<> OnTermsAndConditions;

    std::string NickName() const;
    std::string Email() const;
    std::string Password() const;
    // The e-mail and password go; the name stays for the next registration.
    void ResetData();
    void Submit();

protected:
    std::vector<std::pair<std::string, std::function<void()>>> Buttons() override;
};

class SignInView : public AuthViewBase {
public:
    Platform::Event<AuthViewType> OnClose;
    Platform::Event<> OnSignIn;
    Platform::Event<> OnPassword;

    std::string Email() const;
    std::string Password() const;
    void SetEmail(const std::string& text);
    void SetPassword(const std::string& text);
    void Submit();

protected:
    std::vector<std::pair<std::string, std::function<void()>>> Buttons() override;
};

class PasswordView : public AuthViewBase {
public:
    Platform::Event<AuthViewType> OnClose;
    Platform::Event<std::string> OnPassword;

    void Submit();

protected:
    std::vector<std::pair<std::string, std::function<void()>>> Buttons() override;
};

// The agreement views hide themselves when closed, then say where to go.
class UserAgreementView : public AuthViewBase {
public:
    Platform::Event<AuthViewType> OnClose;
    Platform::Event<> OnPrivacyPolicy;

protected:
    std::vector<std::pair<std::string, std::function<void()>>> Buttons() override;
};

class GuestUserAgreementView : public AuthViewBase {
public:
    Platform::Event<AuthViewType> OnClose;
    Platform::Event<> OnPrivacyPolicy;
    Platform::Event<> OnTermsAndConditions;
    Platform::Event<> OnContinue;

protected:
    std::vector<std::pair<std::string, std::function<void()>>> Buttons() override;
};

}  // namespace Kelvo3D::UI::AuthWindowComponent
