/*
 * Turns clicks and edits in the sign-in forms into events for whoever controls the window. Showing
 * a view finds its buttons by name and subscribes their actions; hiding it drops those
 * subscriptions. A submit reads the fields and validates them, then either puts the message under
 * the field at fault or raises the view's event. Field subscriptions are separate and last as long
 * as the view, so an edit clears the error lines.
 */
#include "ui/auth/AuthViews.h"

#include "platform/host/Log.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace Kelvo3D::UI::AuthWindowComponent {

using Cloud::AuthDataValidator;
using Cloud::AuthValidation;

// Keeps references to widgets the layout has created and starts with the error line hidden.
// Binding again replaces the scoped subscription, which ends the previous one.
void AuthTextArea::Bind(Platform::Text& header, Platform::InputField& field, Platform::Text& attention) {
    _txtHeader = &header;
    _inputField = &field;
    _txtAttention = &attention;
    _changed = field.OnValueChanged.SubscribeScoped([this](const std::string&) { OnTextChanged.Raise(); });
    SetAttention("");
}

// Returns the typed text, or an empty string once the field is gone or before Bind has run.
std::string AuthTextArea::Title() const {
    const Platform::InputField* field = _inputField.Get();
    return field ? field->GetText() : std::string();
}

void AuthTextArea::SetTitle(const std::string& text) {
    if (auto* field = _inputField.Get()) field->SetText(text);
}

void AuthTextArea::SetAttention(const std::string& text) {
    Platform::Text* attention = _txtAttention.Get();
    if (!attention) return;
    attention->Content = text;
    // The line's object is switched off when there is no text, so an empty line is not merely
    // blank but inactive.
    attention->Object().SetActive(!text.empty());
}

std::string AuthTextArea::Attention() const {
    const Platform::Text* attention = _txtAttention.Get();
    return attention ? attention->Content : std::string();
}

void AuthViewBase::AddArea(AuthTextAreaType area, AuthTextArea& textArea) {
    // The map keeps one field per area: adding an area twice leaves the later field in place.
    _areas[area] = &textArea;
    // Any edit answers the error it was made to correct.
    _fieldSubscriptions.push_back(
        textArea.OnTextChanged.SubscribeScoped([this] { SetActiveAttention(AuthTextAreaType::None, ""); }));
}

AuthTextArea* AuthViewBase::Area(AuthTextAreaType area) const {
    auto it = _areas.find(area);
    return it == _areas.end() ? nullptr : it->second.Get();
}

// A message for Email on the sign-up form, for example, blanks the name and password lines in the
// same pass. An area without a field leaves all lines cleared and the message unseen.
void AuthViewBase::SetActiveAttention(AuthTextAreaType area, const std::string& text) {
    for (auto& [type, textArea] : _areas)
        if (AuthTextArea* live = textArea.Get()) live->SetAttention(type == area ? text : "");
}

namespace {

// Buttons sit on the view's card or beside it; the first of the name, depth first.
Platform::SceneObject* FindNamed(Platform::SceneObject& object, const std::string& name) {
    // A child is compared before its own descendants, and those before the next sibling. The
    // starting object itself is not compared.
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        Platform::SceneObject& child = object.Child(i);
        if (child.Name() == name) return &child;
        if (Platform::SceneObject* found = FindNamed(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

// Runs when the panel changes from hidden to shown, so repeated SetActive(true) calls do not
// subscribe a button twice.
void AuthViewBase::EnableRoot() {
    Platform::SceneObject* root = Root();
    if (!root) return;
    // Buttons() returns a temporary list that the loop keeps alive until it ends.
    for (auto& [name, action] : Buttons()) {
        Platform::SceneObject* object = FindNamed(*root, name);
        auto* button = object ? object->GetComponent<Platform::Button>() : nullptr;
        // A name missing from the layout costs that one button its action; the rest are still
        // connected.
        if (!button) {
            Platform::Log::Warning("sign-in window: " + root->Name() + " has no button '" + name + "'");
            continue;
        }
        _buttonSubscriptions.push_back(button->OnClick.SubscribeScoped(action));
    }
}

// Destroying the scoped subscriptions is what disconnects the buttons; the next showing looks them
// up afresh.
void AuthViewBase::DisableRoot() { _buttonSubscriptions.clear(); }

namespace {

// An area the view has no field for reads as empty text, which lets the getters below go without
// null checks.
std::string Text(const AuthViewBase& view, AuthTextAreaType area) {
    const AuthTextArea* textArea = view.Area(area);
    return textArea ? textArea->Title() : std::string();
}

// Does nothing when the view has no field for the area.
void SetText(const AuthViewBase& view, AuthTextAreaType area, const std::string& text) {
    if (AuthTextArea* textArea = view.Area(area)) textArea->SetTitle(text);
}

}  // namespace

// These names must match the ones the layout gives its buttons; a mismatch shows up as a warning
// when the view is shown.
std::vector<std::pair<std::string, std::function<void()>>> IntroView::Buttons() {
    return {{"BtnSignUp", [this] { OnSignUpSelect.Raise(); }},
            {"BtnSignIn", [this] { OnSignInSelect.Raise(); }},
            {"BtnGuest", [this] { OnGuestClick.Raise(); }}};
}

std::string SignUpView::NickName() const { return Text(*this, AuthTextAreaType::NickName); }
std::string SignUpView::Email() const { return Text(*this, AuthTextAreaType::Email); }
std::string SignUpView::Password() const { return Text(*this, AuthTextAreaType::Password); }

void SignUpView::ResetData() {
    SetText(*this, AuthTextAreaType::Email, "");
    SetText(*this, AuthTextAreaType::Password, "");
}

// The validator names the area at fault, and the message goes under that field. On success the
// event carries no data, so a listener takes the values from the getters while the form still
// holds them.
void SignUpView::Submit() {
    const AuthValidation result = AuthDataValidator::Validate(NickName(), Email(), Password());
    if (!result.Valid) {
        SetActiveAttention(result.Area, result.Message);
        return;
    }
    OnSignUp.Raise();
}

std::vector<std::pair<std::string, std::function<void()>>> SignUpView::Buttons() {
    // The event's value names the view to go to next; this view does not hide itself.
    return {{"BtnClose", [this] { OnClose.Raise(AuthViewType::Intro); }},
            {"BtnSignUp", [this] { Submit(); }},
            {"BtnPrivacyPolicy", [this] { OnClickPrivacyPolicy.Raise(); }},
            {"BtnTermsAndConditions", [this] { OnTermsAndConditions.Raise(); }}};
}

std::string SignInView::Email() const { return Text(*this, AuthTextAreaType::Email); }
std::string SignInView::Password() const { return Text(*this, AuthTextAreaType::Password); }
void SignInView::SetEmail(const std::string& text) { SetText(*this, AuthTextAreaType::Email, text); }
void SignInView::SetPassword(const std::string& text) { SetText(*this, AuthTextAreaType::Password, text); }

// Same path as the sign-up form, without a name to validate.
void SignInView::Submit() {
    const AuthValidation result = AuthDataValidator::Validate(Email(), Password());
    if (!result.Valid) {
        SetActiveAttention(result.Area, result.Message);
        return;
    }
    OnSignIn.Raise();
}

std::vector<std::pair<std::string, std::function<void()>>> SignInView::Buttons() {
    return {{"BtnClose", [this] { OnClose.Raise(AuthViewType::Intro); }},
            {"BtnSignIn", [this] { Submit(); }},
            {"BtnPassword", [this] { OnPassword.Raise(); }}};
}

// The address is read once, so the text that was validated is exactly the text sent with the
// event. The message goes under Email, the one field of this form.
void PasswordView::Submit() {
    const std::string email = Text(*this, AuthTextAreaType::Email);
    const AuthValidation result = AuthDataValidator::Validate(email);
    if (!result.Valid) {
        SetActiveAttention(AuthTextAreaType::Email, result.Message);
        return;
    }
    OnPassword.Raise(email);
}

std::vector<std::pair<std::string, std::function<void()>>> PasswordView::Buttons() {
    // Closing leads back to the sign-in form, from which a forgotten password is reported, and not
    // to the intro.
    return {{"BtnClose", [this] { OnClose.Raise(AuthViewType::SignIn); }}, {"BtnPassword", [this] { Submit(); }}};
}

std::vector<std::pair<std::string, std::function<void()>>> UserAgreementView::Buttons() {
    // Three widgets share this action: the cross, the Back button and the area beside the card.
    // The view is hidden first, so listeners of OnClose already find it closed.
    auto close = [this] {
        SetActive(false);
        OnClose.Raise(AuthViewType::SignUp);
    };
    return {{"BtnClose", close}, {"BtnClose2", close}, {"BtnClose3", close},
            {"BtnPrivacyPolicy", [this] { OnPrivacyPolicy.Raise(); }}};
}

std::vector<std::pair<std::string, std::function<void()>>> GuestUserAgreementView::Buttons() {
    // Closes like the user agreement but leads to the intro, where the guest button is.
    auto close = [this] {
        SetActive(false);
        OnClose.Raise(AuthViewType::Intro);
    };
    return {{"BtnClose", close},
            {"BtnClose2", close},
            {"BtnClose3", close},
            {"BtnPrivacyPolicy", [this] { OnPrivacyPolicy.Raise(); }},
            {"BtnTermsAndConditions", [this] { OnTermsAndConditions.Raise(); }},
            {"BtnContinue", [this] { OnContinue.Raise(); }}};
}

}  // namespace Kelvo3D::UI::AuthWindowComponent
