/*
 * Drives the sign-in window through its buttons and text fields and checks which view is open,
 * which field carries an error text and which events the views raise. A fixture joins one window
 * to one controller through a link, so the tests work in both directions: they click in the window
 * and watch its events, or raise the controller's events and watch the window. Views are opened
 * through a helper that runs frames before anything is clicked or checked, while the effects of
 * clicks on forms and of raised events are checked at once.
 */
#include "ui/auth/AuthWindow.h"

#include <gtest/gtest.h>

#include "cloud/AuthController.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"
#include "platform/host/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiDriver.h"
#include "ui/controllers/AuthWindowLink.h"
#include "ui/dialog/ModalWindow.h"
#include "ui/windows/AppWindows.h"

namespace Kelvo3D::UI::AuthWindowComponent {
namespace {

using Platform::UiDriver;

// The window with the controller and its link, as start-up joins them; nothing here reaches the
// cloud (closing, switching views and checking forms never do).
class AuthWindowTest : public ::testing::Test {
protected:
    // The host and the controller are members and so exist before this body runs. The window
    // resources are registered before UiManager is asked for the window, and the link joins the
    // controller last, before the first frames.
    AuthWindowTest() {
        Platform::Log::SetConsoleEnabled(false);
        Platform::Screen::SetSize(1080, 1920);
        RegisterAppWindowResources();
        RegisterModalWindowResource();
        RegisterAuthWindowResource();
        window = &UiManager::Get<AuthWindow>();
        link = std::make_unique<AuthWindowLink>(controller, [] {});
        Step();
    }

    void Step(int frames = 2) {
        for (int i = 0; i < frames; ++i) host.Tick(1.0 / 60.0);
    }
    // Goes straight to the window instead of through a button, so a test can start from whichever
    // view it needs.
    void Open(AuthViewType view) {
        window->OpenView(view);
        Step();
    }
    // An empty string means that the area carries no mark. The view must own the area asked for,
    // since the pointer is used without a check.
    std::string Attention(AuthViewBase& view, AuthTextAreaType area) { return view.Area(area)->Attention(); }

    // Declared first and so destroyed last: the link goes before the controller it was built with,
    // and the host outlives both.
    Platform::Host host;
    AuthWindow* window = nullptr;
    Cloud::AuthController controller;
    std::unique_ptr<AuthWindowLink> link;
};

TEST_F(AuthWindowTest, OpenViewShowsOneViewWithTheBackdropAndNoneHidesAll) {
    for (AuthViewType type : {AuthViewType::Intro, AuthViewType::SignUp, AuthViewType::SignIn, AuthViewType::Password,
                              AuthViewType::UserAgreement, AuthViewType::GuestUserAgreement}) {
        Open(type);
        EXPECT_EQ(window->OpenedView(), type);
        EXPECT_TRUE(UiDriver::Require("AuthWindow/Background").ActiveInHierarchy());
        // OpenedView() names just one view, so the active ones are counted as well: a former view
        // left on would make the count 2. The list spells out its element type because the views
        // are of different classes and a common one would not be deduced.
        int shown = 0;
        for (AuthViewBase* view : std::initializer_list<AuthViewBase*>{&window->Intro(), &window->SignUp(), &window->SignIn(),
                                                                        &window->Password(), &window->UserAgreement(),
                                                                        &window->GuestUserAgreement()})
            shown += view->Object().ActiveInHierarchy() ? 1 : 0;
        EXPECT_EQ(shown, 1);
    }
    window->CloseAllViews();
    Step();
    EXPECT_EQ(window->OpenedView(), AuthViewType::None);
    EXPECT_FALSE(UiDriver::Require("AuthWindow/Background").ActiveSelf());
}

// Each close button leads where its view belongs; the agreements hide themselves first.
TEST_F(AuthWindowTest, CloseButtonsReturnToTheirViews) {
    // One click and the view it must lead to. "password reset", for example, opens Password,
    // clicks its cross and expects SignIn, not Intro. The table also covers buttons that lead
    // onward, such as "forgot password" from SignIn to Password.
    struct Case {
        const char* name;
        AuthViewType from;
        const char* button;
        AuthViewType to;
    };
    const Case cases[] = {
        {"sign-up cross", AuthViewType::SignUp, "AuthWindow/SignUpView/Card/BtnClose", AuthViewType::Intro},
        {"sign-in cross", AuthViewType::SignIn, "AuthWindow/SignInView/Card/BtnClose", AuthViewType::Intro},
        {"password reset", AuthViewType::Password, "AuthWindow/PasswordView/Card/BtnClose", AuthViewType::SignIn},
        {"agreement cross", AuthViewType::UserAgreement, "AuthWindow/UserAgreementView/Card/BtnClose", AuthViewType::SignUp},
        {"agreement back", AuthViewType::UserAgreement, "AuthWindow/UserAgreementView/Card/BtnClose2", AuthViewType::SignUp},
        {"guest agreement", AuthViewType::GuestUserAgreement, "AuthWindow/GuestUserAgreementView/Card/BtnClose",
         AuthViewType::Intro},
        {"guest back", AuthViewType::GuestUserAgreement, "AuthWindow/GuestUserAgreementView/Card/BtnClose2",
         AuthViewType::Intro},
        {"intro sign-up", AuthViewType::Intro, "AuthWindow/IntroView/Card/BtnSignUp", AuthViewType::SignUp},
        {"intro guest", AuthViewType::Intro, "AuthWindow/IntroView/Card/BtnGuest", AuthViewType::GuestUserAgreement},
        {"forgot password", AuthViewType::SignIn, "AuthWindow/SignInView/Card/BtnPassword", AuthViewType::Password},
        {"agreement link", AuthViewType::SignUp, "AuthWindow/SignUpView/Card/BtnPrivacyPolicy", AuthViewType::UserAgreement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own starting view, so it does not depend on where the case before it
        // ended.
        Open(c.from);
        UiDriver::Click(c.button);
        Step();
        EXPECT_EQ(window->OpenedView(), c.to);
    }
}

TEST_F(AuthWindowTest, AnEmptySignUpMarksOnlyTheNameAndAnyEditClearsEveryLine) {
    Open(AuthViewType::SignUp);
    bool submitted = false;
    // Declared after the flag it writes to, so the subscription ends before the flag goes out of
    // scope.
    auto subscription = window->SignUp().OnSignUp.SubscribeScoped([&] { submitted = true; });
    UiDriver::Click("AuthWindow/SignUpView/Card/BtnSignUp");
    EXPECT_FALSE(submitted);
    // All three fields are empty, yet only the first may be marked: the user is shown one problem
    // at a time.
    EXPECT_FALSE(Attention(window->SignUp(), AuthTextAreaType::NickName).empty());
    EXPECT_EQ(Attention(window->SignUp(), AuthTextAreaType::Email), "");
    EXPECT_EQ(Attention(window->SignUp(), AuthTextAreaType::Password), "");
    EXPECT_TRUE(UiDriver::Require("AuthWindow/SignUpView/Card/Container/NickName/TxtAttention").ActiveSelf());

    // An edit of another field than the marked one clears the mark too.
    UiDriver::Type("AuthWindow/SignUpView/Card/Container/Email/InputField", "a");
    EXPECT_EQ(Attention(window->SignUp(), AuthTextAreaType::NickName), "");
    EXPECT_FALSE(UiDriver::Require("AuthWindow/SignUpView/Card/Container/NickName/TxtAttention").ActiveSelf());
}

TEST_F(AuthWindowTest, ValidFormsRaiseTheirIntentsAndInvalidOnesMarkTheirField) {
    Open(AuthViewType::SignIn);
    int signIns = 0;
    auto signIn = window->SignIn().OnSignIn.SubscribeScoped([&] { ++signIns; });
    window->SignIn().SetEmail("not an address");
    // The password stays in the form for both clicks and only the e-mail is replaced between them,
    // so the e-mail alone decides: the count stays 0 with "not an address" and becomes 1 with a
    // proper one.
    window->SignIn().SetPassword("secret12");
    UiDriver::Click("AuthWindow/SignInView/Card/BtnSignIn");
    EXPECT_EQ(signIns, 0);
    EXPECT_FALSE(Attention(window->SignIn(), AuthTextAreaType::Email).empty());
    window->SignIn().SetEmail("ada@example.com");
    UiDriver::Click("AuthWindow/SignInView/Card/BtnSignIn");
    EXPECT_EQ(signIns, 1);

    Open(AuthViewType::Password);
    // Collects the addresses instead of counting, so the final comparison proves both that the
    // refused click sent nothing and that the accepted one sent the typed address once.
    std::vector<std::string> resets;
    auto reset = window->Password().OnPassword.SubscribeScoped([&](std::string email) { resets.push_back(email); });
    UiDriver::Click("AuthWindow/PasswordView/Card/BtnPassword");
    EXPECT_TRUE(resets.empty());
    EXPECT_FALSE(Attention(window->Password(), AuthTextAreaType::Email).empty());
    UiDriver::Type("AuthWindow/PasswordView/Card/Container/Email/InputField", "ada@example.com");
    UiDriver::Click("AuthWindow/PasswordView/Card/BtnPassword");
    EXPECT_EQ(resets, std::vector<std::string>{"ada@example.com"});
}

// A hidden view does not answer its buttons.
TEST_F(AuthWindowTest, AViewListensToItsButtonsOnlyWhileShown) {
    // The count goes 1 after the click, still 1 when the hidden button's event is raised, and 2
    // once the view is open again. A listener left over from the first opening would make the last
    // value 3.
    int signUps = 0;
    auto subscription = window->Intro().OnSignUpSelect.SubscribeScoped([&] { ++signUps; });
    Open(AuthViewType::Intro);
    UiDriver::Click("AuthWindow/IntroView/Card/BtnSignUp");
    EXPECT_EQ(signUps, 1);
    Open(AuthViewType::SignIn);
    // No finger reaches a hidden button; its event raised by hand finds nobody listening.
    UiDriver::Require("AuthWindow/IntroView/Card/BtnSignUp").GetComponent<Platform::Button>()->OnClick.Raise();
    EXPECT_EQ(signUps, 1);
    Open(AuthViewType::Intro);
    UiDriver::Require("AuthWindow/IntroView/Card/BtnSignUp").GetComponent<Platform::Button>()->OnClick.Raise();
    EXPECT_EQ(signUps, 2);
}

// After a sign-in the forms are emptied: the sign-up's e-mail and password, and the sign-in's
// password too, which would otherwise wait on screen for the next user of the device.
TEST_F(AuthWindowTest, ResettingTheFormsLeavesNoPasswordOnScreen) {
    window->SignUp().Area(AuthTextAreaType::NickName)->SetTitle("Ada");
    window->SignUp().Area(AuthTextAreaType::Email)->SetTitle("ada@example.com");
    window->SignUp().Area(AuthTextAreaType::Password)->SetTitle("secret12");
    controller.OnFillSignIn.Raise("ada@example.com", "secret12");
    // Shows that the password really reached the form, so finding it empty after the reset means
    // something.
    EXPECT_EQ(window->SignIn().Password(), "secret12");

    controller.OnResetForms.Raise();
    // The reset is selective: the nickname and the sign-in e-mail stay, while both passwords and
    // the sign-up e-mail go.
    EXPECT_EQ(window->SignUp().NickName(), "Ada");
    EXPECT_EQ(window->SignUp().Email(), "");
    EXPECT_EQ(window->SignUp().Password(), "");
    EXPECT_EQ(window->SignIn().Email(), "ada@example.com");
    EXPECT_EQ(window->SignIn().Password(), "");
}

TEST_F(AuthWindowTest, TheControllersFieldErrorMarksTheSignInForm) {
    Open(AuthViewType::SignIn);
    // The area picks the field and the text is shown unchanged; the e-mail line, which was not
    // named, has to stay empty.
    controller.OnSignInFieldError.Raise(AuthTextAreaType::Password, "Password is incorrect");
    EXPECT_EQ(Attention(window->SignIn(), AuthTextAreaType::Password), "Password is incorrect");
    EXPECT_EQ(Attention(window->SignIn(), AuthTextAreaType::Email), "");
}

}  // namespace
}  // namespace Kelvo3D::UI::AuthWindowComponent
