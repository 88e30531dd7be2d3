/*
 * Runs the user menu: each entry click, feedback send and avatar event arrives through a
 * subscription made in the constructor, and the longer jobs continue as detached coroutines. A
 * coroutine that needs the controller after waiting copies _alive first and tests it on resuming,
 * since the controller may be gone by then. _avatarOwner records whose picture is on screen, so
 * that a change of user can clear it. Picking a picture goes through the desktop dialog or the
 * in-app list, and both end in ChooseAvatar.
 */
#include "ui/controllers/UserMenuController.h"

#include "appservices/FeedbackApi.h"
#include "cloud/KelvoAuth.h"
#include "cloud/KelvoStorage.h"
#include "platform/desktop/NativeFileDialog.h"
#include "platform/host/Resources.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/host/SceneObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/WidgetBuilder.h"
#include "platform/util/DeploymentSettings.h"
#include "ui/Theme.h"
#include "ui/auth/AuthWindow.h"
#include "ui/controllers/MailFailureText.h"
#include "ui/controllers/SignedOutScreen.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/icons/IconCanvas.h"
#include "ui/navigation_drawer/AvatarButton.h"
#include "ui/user_menu/AvatarFile.h"
#include "ui/user_menu/AvatarPickerView.h"
#include "ui/user_menu/UserMenuView.h"
#include "ui/webview/WebViewApi.h"
#include "ui/windows/AppWindows.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {
namespace {

constexpr const char* LOG_PREFIX = "user menu: ";

ModalWindow& Dialog() { return UiManager::Get<ModalWindow>(); }

// Only the apply button is given settings, since these messages ask for no decision.
void CloseOnlyDialog(std::string header, std::string body, ButtonStyleType style) {
    ModalWindowSettings settings{.HeaderText = std::move(header), .BodyText = std::move(body)};
    settings.ApplyBtn = ButtonSettings{.Text = "Close", .Style = style};
    Dialog().Create(std::move(settings));
}

// The feedback entry carries a dot while no feedback was ever sent, and the last send's state.
void AddFeedbackStatus(UserMenuView& view) {
    Platform::SceneObject* entry = view.Root() ? view.Root()->Find("Drawer/Entries/Feedback") : nullptr;
    // An existing Status child means an earlier controller has already decorated this view;
    // without the check a second one would stack another text and dot on the entry.
    if (!entry || entry->Find("Status")) return;
    Platform::SceneObject& status = Platform::WidgetBuilder::Create("Status", *entry);
    Platform::WidgetBuilder::Place(status, {1.0f, 0.5f}, {1.0f, 0.5f}, {-28.0f, 0.0f}, {220.0f, 60.0f});
    auto& text = Platform::WidgetBuilder::AddText(status, 32.0f, Platform::Vector4{0.75f, 0.78f, 0.84f, 1.0f},
                                                  Platform::HorizontalAlignment::Right);
    text.Wrap = false;
    Platform::SceneObject& dot = Platform::WidgetBuilder::Create("NewDot", *entry);
    Platform::WidgetBuilder::Place(dot, {0.0f, 0.5f}, {0.5f, 0.5f}, {100.0f, 26.0f}, {22.0f, 22.0f});
    // The canvas matches the 22 by 22 rectangle placed above, and a radius of 10 around 11 leaves
    // a margin of one pixel for the edge.
    IconCanvas disc(22, 22);
    disc.FillCircle({11.0f, 11.0f}, 10.0f, Theme::ACCENT);
    Platform::WidgetBuilder::AddImage(dot, disc.ToTexture("feedback-dot"), Theme::WHITE, false);
    // Keeps the dot and the text together, so SendFeedback can report progress through the static
    // SetSendState without knowing this view.
    auto& element = entry->AddComponent<FeedbackStatusElement>();
    element._target = &dot;
    element._txtStatus = &text;
}

// Reuses a picker already in the host and builds one from its resource only when none is found, so
// repeated openings share one view.
AvatarPickerView& Picker() {
    if (auto* picker = Platform::Host::Current().FindObjectOfType<AvatarPickerView>(true)) return *picker;
    return *Platform::Resources::Instantiate(AvatarPickerView::RESOURCE).GetComponent<AvatarPickerView>();
}

void ShowAvatar(std::optional<Platform::RgbaImage> image) {
    if (auto* avatar = UiManager::Get<UserMenuView>().Avatar()) avatar->SetAvatar(std::move(image));
}

}  // namespace

// onAvatar may be null; the menu then works without incoming pictures. The event must outlive this
// call, as it is subscribed to by address.
UserMenuController::UserMenuController(Platform::Event<std::vector<std::uint8_t>>* onAvatar) {
    UserMenuView& view = UiManager::Get<UserMenuView>();
    view.Initialize(MenuEntries());
    AddFeedbackStatus(view);
    _subscriptions.push_back(view.OnActionClick.SubscribeScoped([this](NavigationDrawerActionType type) {
        Platform::Forget(HandleActionClick(type), "user menu");
    }));
    _subscriptions.push_back(UiManager::Get<FeedbackView>().OnSend.SubscribeScoped(
        [this](const std::string& subject, const std::string& text) {
            Platform::Forget(SendFeedback(subject, text), "feedback");
        }));
    if (onAvatar)
        _subscriptions.push_back(onAvatar->SubscribeScoped([this](std::vector<std::uint8_t> bytes) {
            if (auto* avatar = UiManager::Get<UserMenuView>().Avatar()) avatar->SetAvatar(bytes);
            // Recorded with the picture so the OnUserChanged handler below can tell whose it is.
            _avatarOwner = Cloud::KelvoAuth::GetUserID();
        }));
    // Another user (or none) must never see the last one's picture.
    _subscriptions.push_back(Cloud::KelvoAuth::OnUserChanged().SubscribeScoped([this] {
        // The event can fire while the same account stays signed in. With the owner "u1", an id of
        // "u1" keeps the picture, while "u2" or an empty id clears it.
        if (Cloud::KelvoAuth::GetUserID() == _avatarOwner) return;
        _avatarOwner.clear();
        if (auto* avatar = UiManager::Get<UserMenuView>().Avatar()) avatar->SetAvatar(std::optional<Platform::RgbaImage>{});
    }));
}

// Coroutines still waiting hold a copy of _alive and see false when they resume, so they stop
// before touching members that no longer exist.
UserMenuController::~UserMenuController() { *_alive = false; }

std::vector<NavigationDrawerSettings> UserMenuController::MenuEntries() {
    return {{NavigationDrawerActionType::ChangePassword, "Change Password", "Key", false},
            {NavigationDrawerActionType::MessageUs, "Message Us", "feedback_icon", true},
            // The feedback form's way in: the form and its mail are the menu's, but no entry reached them.
            {NavigationDrawerActionType::Feedback, "Feedback", "Mail", true},
            {NavigationDrawerActionType::PrivacyPolicy, "Privacy Policy", "Shield", true}};
}

Platform::Task<void> UserMenuController::HandleActionClick(NavigationDrawerActionType actionType) {
    switch (actionType) {
        case NavigationDrawerActionType::PrivacyPolicy:
            if (const auto link = Platform::DeploymentSettings::Get(PRIVACY_POLICY_LINK))
                WebViewApi::Open("Privacy Policy", *link, true);
            else
                Platform::Log::Warning(std::string(LOG_PREFIX) + PRIVACY_POLICY_LINK + " is not set; no page to open");
            break;
        case NavigationDrawerActionType::MessageUs: WebViewApi::OpenHelp(true); break;
        case NavigationDrawerActionType::Feedback: UiManager::Get<FeedbackView>().SetActive(true); break;
        case NavigationDrawerActionType::Avatar: OpenAvatarPicker(); break;
        case NavigationDrawerActionType::SignOut: {
            auto signOut = SignOut();
            co_await signOut;
            break;
        }
        default: break;
    }
}

// The loading window goes up first and comes down last, covering the moment when the forms still
// hold the old user's data. No member is used after the wait, so _alive is not tested here.
Platform::Task<void> UserMenuController::SignOut() {
    UiManager::LoadingWindow().SetActive(true);
    Platform::Screen::SetOrientation(Platform::ScreenOrientation::Portrait);
    UiManager::Get<UserMenuView>().SetActive(false);
    auto signOut = Cloud::KelvoAuth::SignOut();
    co_await signOut;
    UiManager::Get<AuthWindowComponent::AuthWindow>().OpenView(Cloud::AuthViewType::Intro);
    ForgetUserOnScreen();
    UiManager::LoadingWindow().SetActive(false);
}

// Only password accounts can change their picture here. A click while a dialog is open is ignored,
// and with no dialog program available the in-app list is used at once.
void UserMenuController::OpenAvatarPicker() {
    if (!Cloud::KelvoAuth::IsPasswordProvider()) return;
    if (Platform::NativeFileDialog::IsOpen()) return;
    if (Platform::NativeFileDialog::Program() == Platform::FileDialogProgram::None) {
        OpenPictureList();
        return;
    }
    Platform::Forget(ChooseWithDesktopDialog(), "avatar dialog");
}

Platform::Task<void> UserMenuController::ChooseWithDesktopDialog() {
    auto alive = _alive;
    Platform::FileDialogRequest request{AvatarPickerView::TITLE, AvatarFile::PicturesFolder(), "Pictures",
                                        AvatarFile::PicturePatterns()};
    auto open = Platform::NativeFileDialog::Open(std::move(request));
    const Platform::FileDialogResult result = co_await open;
    // The dialog can stay open for as long as the user likes, so the controller may have been
    // destroyed before the answer arrives.
    if (!*alive) co_return;
    switch (result.Outcome) {
        case Platform::FileDialogOutcome::Chosen: {
            auto choose = ChooseAvatar(result.Path);
            co_await choose;
            break;
        }
        case Platform::FileDialogOutcome::Cancelled: ShowAvatar(std::nullopt); break;
        // Both outcomes mean the user never got to choose, so the list is offered instead; a
        // deliberate cancel does not lead there.
        case Platform::FileDialogOutcome::Unavailable:
        case Platform::FileDialogOutcome::Failed:
            Platform::Log::Info(std::string(LOG_PREFIX) + "no desktop file dialog (" + result.Detail + "); the picture list instead");
            OpenPictureList();
            break;
        case Platform::FileDialogOutcome::Busy: break;
    }
}

void UserMenuController::OpenPictureList() {
    // Checked again because ChooseWithDesktopDialog can arrive here after a wait, when a different
    // account may be signed in.
    if (!Cloud::KelvoAuth::IsPasswordProvider()) return;
    AvatarPickerView& picker = Picker();
    // Drops the handlers of an earlier opening. The picker view is reused, so leftover ones would
    // answer the same pick twice and upload the picture twice.
    _pickerSubscriptions.clear();
    _pickerSubscriptions.push_back(picker.OnPicked.SubscribeScoped([this](const std::filesystem::path& path) {
        _pickerSubscriptions.clear();
        Platform::Forget(ChooseAvatar(path), "avatar");
    }));
    _pickerSubscriptions.push_back(picker.OnCancelled.SubscribeScoped([this] {
        _pickerSubscriptions.clear();
        ShowAvatar(std::nullopt);
    }));
    const std::filesystem::path folder = AvatarFile::PicturesFolder();
    picker.Show(folder, AvatarFile::ListPictures(folder));
}

// Returns true once the picture is stored, even if it is then not shown because the user changed.
// A non-password account, a refused file, a failed upload or a controller destroyed meanwhile
// gives false.
Platform::Task<bool> UserMenuController::ChooseAvatar(std::filesystem::path path) {
    if (!Cloud::KelvoAuth::IsPasswordProvider()) co_return false;
    auto alive = _alive;
    UiManager::LoadingWindow().SetActive(true);
    PreparedAvatar prepared = AvatarFile::Prepare(path);
    // A non-empty Refusal is both the failure signal and the text shown to the user, so nothing is
    // uploaded in that case.
    if (!prepared.Refusal.empty()) {
        UiManager::LoadingWindow().SetActive(false);
        Platform::Log::Info(std::string(LOG_PREFIX) + "avatar refused: " + prepared.Refusal);
        CloseOnlyDialog("Avatar", prepared.Refusal, ButtonStyleType::Type2);
        co_return false;
    }
    // Read before the upload starts: afterwards the id may already belong to someone else, and the
    // comparison below would prove nothing.
    const std::string owner = Cloud::KelvoAuth::GetUserID();
    auto upload = Cloud::KelvoStorage::UploadAvatar(std::move(prepared.Jpeg));
    const bool stored = co_await upload;
    // Taken down before the _alive test, so the overlay does not stay up when the controller has
    // gone.
    UiManager::LoadingWindow().SetActive(false);
    if (!*alive) co_return false;
    if (!stored) {
        CloseOnlyDialog("Avatar", "Your picture could not be uploaded. Please try again.", ButtonStyleType::Type2);
        co_return false;
    }
    // Signed out meanwhile: the picture is the account's, not the next person's screen.
    if (Cloud::KelvoAuth::GetUserID() != owner) co_return true;
    ShowAvatar(std::move(prepared.Image));
    // Without this the OnUserChanged handler would compare against an outdated owner and could
    // clear or keep the wrong picture.
    _avatarOwner = owner;
    co_return true;
}

// The texts are taken by value because they are needed again after the wait, when a failed send
// puts them back into the form.
Platform::Task<void> UserMenuController::SendFeedback(std::string subject, std::string text) {
    auto alive = _alive;
    FeedbackStatusElement::SetSendState(FeedbackSendState::Sending);
    AppServices::FeedbackUser user;
    // For a guest or with nobody signed in, user keeps its default values and the feedback is
    // still sent.
    if (const auto& signedIn = Cloud::KelvoAuth::User(); signedIn && !signedIn->IsAnonymous) {
        user.DisplayName = signedIn->DisplayName;
        user.Email = signedIn->Email;
    }
    auto sending = AppServices::FeedbackApi::SendMail(subject, text, user);
    const AppServices::MailOutcome outcome = co_await sending;
    if (!*alive) co_return;
    if (outcome.Sent) {
        FeedbackStatusElement::SetSendState(FeedbackSendState::Sent);
        CloseOnlyDialog("Thank you!", "You are awesome!", ButtonStyleType::Type1);
        co_return;
    }
    FeedbackStatusElement::SetSendState(FeedbackSendState::Failed);
    Platform::Log::Warning(std::string(LOG_PREFIX) + "the feedback was not sent: " + outcome.Error);
    // The form emptied itself on Send; what the user wrote waits there for another try.
    auto& form = UiManager::Get<FeedbackView>();
    // Only empty fields are refilled, so anything typed while the mail was on its way is kept:
    // with a new title and an empty message, only the message is restored.
    if (auto* field = form._inptfldTitle.Get(); field && field->GetText().empty()) field->SetText(subject);
    if (auto* field = form._inptfldForm.Get(); field && field->GetText().empty()) field->SetText(text);
    // An error of "mail: the relay refused" appears on the dialog's second line as "The relay
    // refused."
    CloseOnlyDialog("Feedback", "Your feedback could not be sent.\n" + MailFailureSentence(outcome.Error),
                    ButtonStyleType::Type2);
}

}  // namespace Kelvo3D::UI
