// Accounts against the real backend core in a scratch folder, one host per device.

#include <gmock/gmock.h>
#include <httplib.h>

#include <thread>

#include "cloud/AuthController.h"
#include "cloud/CloudConnection.h"
#include "cloud/EmailProvider.h"
#include "cloud/KelvoAuth.h"
#include "platform/render/RgbaImage.h"
#include "tests/cloud/CloudClientFixture.h"

namespace Kelvo3D::Cloud {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using Testing::CloudClientTest;

// Adds account helpers to the device fixture. The credentials travel through the static
// EmailProvider, so they have to be set before KelvoAuth::SignIn reads them.
class KelvoAuthTest : public CloudClientTest {
protected:
    AuthResult SignInAs(const std::string& email, const std::string& password) {
        EmailProvider::SetEmail(email);
        EmailProvider::SetPassword(password);
        return Run(KelvoAuth::SignIn(AuthType::Email));
    }
    // Leaves a verified account and a running device with nobody signed in, so a test that follows
    // it begins without a session.
    void RegisterVerified(const std::string& email) {
        StartDevice("aa:00:00:00:00:01");
        EmailProvider::SetDisplayName("Ann");
        ASSERT_FALSE(Run(KelvoAuth::SignUpByEmailProvider(email, "secret-1")).Failed);
        // The link has to be followed before a later sign-in counts as verified. It goes straight
        // to the backend over a channel of its own, not through the device's session.
        VerifyNewestMail();
        Run(KelvoAuth::SignOut());
    }
};

TEST_F(KelvoAuthTest, SignUpVerifySignInSurvivesARestartAndSignOutEndsIt) {
    StartDevice("aa:00:00:00:00:01");
    // Sign-up takes only the address and password as arguments; the display name is picked up from
    // EmailProvider.
    EmailProvider::SetDisplayName("Ann");
    const AuthResult signUp = Run(KelvoAuth::SignUpByEmailProvider("ann@mail.com", "secret-1"));
    ASSERT_FALSE(signUp.Failed) << signUp.Message;
    // Signing up already leaves a user in place, so having a user is not enough to let someone in.
    // CanSignIn also looks at the verification.
    ASSERT_TRUE(KelvoAuth::User());
    EXPECT_EQ(KelvoAuth::User()->DisplayName, "Ann");
    EXPECT_FALSE(KelvoAuth::CanSignIn()) << "not verified yet";
    EXPECT_TRUE(KelvoAuth::IsPasswordProvider());

    // The same address again: the backend's words.
    const AuthResult again = Run(KelvoAuth::SignUpByEmailProvider("ann@mail.com", "secret-1"));
    EXPECT_TRUE(again.Failed);
    // Compares with the returned message and not with a fixed text, so the backend's wording may
    // change as long as the same words reach the log.
    EXPECT_THAT(Log.Lines(), Contains(KelvoAuth::LOG_PREFIX + again.Message));

    VerifyNewestMail();
    const AuthResult signIn = SignInAs("ann@mail.com", "secret-1");
    ASSERT_FALSE(signIn.Failed) << signIn.Message;
    EXPECT_TRUE(KelvoAuth::IsEmailVerificationDone());
    EXPECT_TRUE(KelvoAuth::CanSignIn());
    EXPECT_EQ(KelvoAuth::CurrentAuthType(), AuthType::Email);
    const std::string uid = KelvoAuth::GetUserID();
    EXPECT_THAT(Log.Lines(), Contains("Signed in " + uid));

    // A restart on the same device: the session comes back without a password.
    StartDevice("aa:00:00:00:00:01");
    // The session is restored over several frames after start-up. Checking User() before
    // IsRestoring turns false could see no user simply because the answer had not come yet.
    WaitFor([] { return !KelvoAuth::IsRestoring(); });
    ASSERT_TRUE(KelvoAuth::User());
    EXPECT_EQ(KelvoAuth::GetUserID(), uid);

    Run(KelvoAuth::SignOut());
    EXPECT_FALSE(KelvoAuth::User());
    EXPECT_EQ(KelvoAuth::CurrentAuthType(), AuthType::None);
    EXPECT_EQ(EmailProvider::Email(), "");
    // Restarting over the same data home shows that sign-out removed the stored session and did
    // not merely clear the user in memory.
    StartDevice("aa:00:00:00:00:01");
    WaitFor([] { return !KelvoAuth::IsRestoring(); });
    EXPECT_FALSE(KelvoAuth::User()) << "signed out stays signed out";
}

TEST(KelvoAuthAvatarTest, APhotoIsRescaledToFourHundredPixelsHighInProportion) {
    struct Case {
        // The width is the source width times 400 over the source height, rounded down: 800 * 400
        // / 600 = 533.3 gives 533, and 30 * 400 / 1000 gives 12. Small pictures are enlarged, so 1
        // x 1 becomes 400 x 400.
        int Width, Height, ScaledWidth;
    } cases[] = {{800, 600, 533}, {400, 400, 400}, {30, 1000, 12}, {1, 1, 400}};
    for (const auto& c : cases) {
        Platform::RgbaImage source(c.Width, c.Height);
        // The right half white: nearest-neighbour sampling keeps the edge where it was.
        for (int y = 0; y < c.Height; ++y)
            for (int x = c.Width / 2; x < c.Width; ++x) std::fill_n(source.Pixel(x, y), 4, 255);
        const auto scaled = KelvoAuth::ScaleAvatar(source);
        EXPECT_EQ(scaled.Height, KelvoAuth::AVATAR_HEIGHT);
        EXPECT_EQ(scaled.Width, c.ScaledWidth) << c.Width << "x" << c.Height;
        EXPECT_EQ(scaled.Pixel(scaled.Width - 1, 0)[0], 255);
        // With a width of 1 the white half starts at column 1 / 2 = 0 and covers the whole
        // picture, so there is no black left edge to look for.
        if (c.Width > 1) {
            EXPECT_EQ(scaled.Pixel(0, scaled.Height - 1)[0], 0);
        }
    }
}

TEST_F(KelvoAuthTest, AUserWithoutAPhotoAddressHasNoAvatarToLoad) {
    StartDevice("aa:00:00:00:00:07");
    EmailProvider::SetDisplayName("Ann");
    ASSERT_FALSE(Run(KelvoAuth::SignUpByEmailProvider("photo@mail.com", "secret-1")).Failed);
    ASSERT_TRUE(KelvoAuth::User());
    ASSERT_TRUE(KelvoAuth::User()->PhotoUrl.empty());
    auto load = KelvoAuth::LoadAvatar();
    // With no address the task is already finished when it is returned, without a single frame.
    // Having no avatar is an empty result, not a failure.
    ASSERT_TRUE(load.IsDone());
    EXPECT_FALSE(load.Result().has_value());
}

TEST_F(KelvoAuthTest, APhotoAddressIsFetchedDecodedAndRescaledAndABadOneGivesNone) {
    // Another service hosting pictures, on loopback.
    httplib::Server pictures;
    Platform::RgbaImage photo(800, 600);
    const auto png = Platform::EncodePng(photo);
    // The handler holds png by reference and runs on the serving thread, so png has to live until
    // that thread has been joined.
    pictures.Get("/me.png", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    pictures.Get("/text", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    // Binding before the thread starts makes the port known here, and letting the system choose a
    // free one avoids clashes between test runs.
    const int port = pictures.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { pictures.listen_after_bind(); });
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);

    StartDevice("aa:00:00:00:00:08");
    ASSERT_FALSE(Run(KelvoAuth::SignUpByEmailProvider("pics@mail.com", "secret-1")).Failed);
    // The three cases are a real picture, a reply that is not an image, and a path without a
    // handler, which the server answers with 404. The last two must both give an empty result.
    struct Case {
        std::string Address;
        bool Loaded;
    } cases[] = {{origin + "/me.png", true}, {origin + "/text", false}, {origin + "/gone", false}};
    for (const auto& c : cases) {
        // The address is set by a direct backend call, so the client's copy of the user is out of
        // date until RefreshUser fetches it.
        const auto update = Run(CloudConnection::Call(CloudConnection::Request(
            "POST", "/v1/auth/profile", KelvoAuth::SessionToken(), R"({"photoUrl":")" + c.Address + R"("})")));
        ASSERT_TRUE(update.Ok()) << update.Json;
        Run(KelvoAuth::RefreshUser());
        ASSERT_EQ(KelvoAuth::User()->PhotoUrl, c.Address);
        const auto avatar = Run(KelvoAuth::LoadAvatar());
        ASSERT_EQ(avatar.has_value(), c.Loaded) << c.Address;
        if (avatar) {
            EXPECT_EQ(avatar->Width, 533);
            EXPECT_EQ(avatar->Height, 400);
        }
    }
    // stop() makes listen_after_bind return; without it the join below would wait forever.
    pictures.stop();
    serving.join();
}

TEST_F(KelvoAuthTest, AWrongPasswordOrNoCredentialFailsWithoutASession) {
    RegisterVerified("bo@mail.com");
    EXPECT_TRUE(SignInAs("bo@mail.com", "wrong-password").Failed);
    EXPECT_FALSE(KelvoAuth::User());
    // Clears the address and password left by the attempt above, so this sign-in has no credential
    // at all and fails with a different message than a wrong password.
    EmailProvider::Reset();
    const AuthResult none = Run(KelvoAuth::SignIn(AuthType::Email));
    EXPECT_TRUE(none.Failed);
    EXPECT_EQ(none.Message, "Credential is null");
    EXPECT_EQ(Run(KelvoAuth::SignIn(AuthType::Google)).Message, "Credential is null");
}

TEST_F(KelvoAuthTest, AGuestCanSignInWithoutAnAccount) {
    StartDevice("aa:00:00:00:00:01");
    Run(KelvoAuth::SignInAnonymous());
    ASSERT_TRUE(KelvoAuth::User());
    EXPECT_TRUE(KelvoAuth::User()->IsAnonymous);
    // A guest has no address to confirm and may enter at once, unlike a newly registered user, who
    // has to verify first.
    EXPECT_TRUE(KelvoAuth::CanSignIn());
    EXPECT_FALSE(KelvoAuth::IsPasswordProvider());
}

TEST_F(KelvoAuthTest, AFourthDeviceIsRefusedAndIsNotSignedInAfterARestartUntilOneSignsOut) {
    RegisterVerified("cy@mail.com");
    // Starting the next device ends the host of the previous one without signing out, so each
    // account session keeps its place and three places are taken after the loop.
    for (const char* mac : {"aa:00:00:00:00:01", "aa:00:00:00:00:02", "aa:00:00:00:00:03"}) {
        StartDevice(mac);
        ASSERT_FALSE(SignInAs("cy@mail.com", "secret-1").Failed) << mac;
    }
    StartDevice("aa:00:00:00:00:04");
    // The password is correct here; the number of devices alone causes the refusal. The backend
    // learns who is asking before it can refuse, so the client has to undo the sign-in.
    const AuthResult refused = SignInAs("cy@mail.com", "secret-1");
    EXPECT_TRUE(refused.Failed);
    EXPECT_THAT(refused.Message, HasSubstr("3 devices"));
    EXPECT_FALSE(KelvoAuth::User()) << "a refused user is not left signed in";
    EXPECT_EQ(KelvoAuth::CurrentAuthType(), AuthType::None);

    // The same identifier opens the same data home, so a session stored by the refused attempt
    // would come back here.
    StartDevice("aa:00:00:00:00:04");
    WaitFor([] { return !KelvoAuth::IsRestoring(); });
    EXPECT_FALSE(KelvoAuth::User()) << "nor after a restart";

    // Signing out on one device frees its place.
    StartDevice("aa:00:00:00:00:02");
    // Device 2 has to get its session back first, because signing out needs the session that holds
    // the place. That leaves two places taken, and device 4 can have the third.
    WaitFor([] { return !KelvoAuth::IsRestoring(); });
    ASSERT_TRUE(KelvoAuth::User());
    Run(KelvoAuth::SignOut());
    StartDevice("aa:00:00:00:00:04");
    EXPECT_FALSE(SignInAs("cy@mail.com", "secret-1").Failed);
}

TEST_F(KelvoAuthTest, TheControllerOpensTheDashboardOnlyForAVerifiedOrGuestUser) {
    StartDevice("aa:00:00:00:00:01");
    AuthController controller;
    // The four events write into one list, so the final comparison checks their order and also
    // that no extra event was raised.
    std::vector<std::string> seen;
    auto dashboard = controller.OnShowDashboard.SubscribeScoped([&] { seen.push_back("dashboard"); });
    auto onboarding = controller.OnLoadOnboarding.SubscribeScoped([&] { seen.push_back("onboarding"); });
    auto dialog = controller.OnDialog.SubscribeScoped([&](const AuthDialog& d) { seen.push_back(d.Header + ": " + d.Body); });
    auto field = controller.OnSignInFieldError.SubscribeScoped(
        [&](AuthTextAreaType, const std::string& message) { seen.push_back("field: " + message); });

    // With no stored user this leads to the onboarding. After sign-up, the correct password still
    // brings the mail reminder, and the dashboard opens only once the link has been followed.
    Run(controller.TrySignIn());
    Run(controller.HandleOnSignUp("Dee", "dee@mail.com", "secret-1"));
    Run(controller.HandleOnSignIn("dee@mail.com", "wrong-one"));
    Run(controller.HandleOnSignIn("dee@mail.com", "secret-1"));
    EXPECT_EQ(EmailProvider::Password(), "") << "the password is not kept after the sign-in";
    // The address is confirmed outside the app, so the next sign-in must take the verified state
    // from the backend and not from what the client remembers.
    VerifyNewestMail();
    Run(controller.HandleOnSignIn("dee@mail.com", "secret-1"));
    EXPECT_THAT(seen, ::testing::ElementsAre("onboarding", "Register: Please check your mail and confirm registration",
                                             "field: Password is incorrect",
                                             "Register: Please check your mail and confirm registration", "dashboard"));
}

TEST_F(KelvoAuthTest, NothingConnectedFailsEveryAccountOperationCleanly) {
    // Bypasses StartDevice, which would connect a backend, but still provides a host because Run
    // needs one to step the tasks.
    Device = std::make_unique<Platform::Host>();  // start-up never connected a backend
    EmailProvider::SetEmail("ann@mail.com");
    EmailProvider::SetPassword("secret-1");
    EXPECT_TRUE(Run(KelvoAuth::SignIn(AuthType::Email)).Failed);
    EXPECT_TRUE(Run(KelvoAuth::SignUpByEmailProvider("ann@mail.com", "secret-1")).Failed);
    // The result is not looked at here; the check below that there is no user shows that the guest
    // sign-in did not take effect.
    Run(KelvoAuth::SignInAnonymous());
    EXPECT_FALSE(Run(KelvoAuth::SendPasswordResetEmail("ann@mail.com")));
    // Sign-out reports its failure as returned text and not by throwing, so a caller has to look
    // at the string.
    EXPECT_EQ(Run(KelvoAuth::SignOut()), "The cloud functions are not initialised.");
    EXPECT_FALSE(KelvoAuth::User());

    AuthController controller;
    std::vector<std::string> seen;
    auto dashboard = controller.OnShowDashboard.SubscribeScoped([&] { seen.push_back("dashboard"); });
    auto dialog = controller.OnDialog.SubscribeScoped([&](const AuthDialog& d) { seen.push_back(d.Header); });
    Run(controller.HandleOnContinue());
    Run(controller.HandleOnPassword("ann@mail.com"));
    // Both handlers answer with a dialog even when the backend call behind them cannot succeed,
    // and the failed guest sign-in must not open the dashboard.
    EXPECT_THAT(seen, ::testing::ElementsAre("Guest", "New password")) << "no dashboard without a user";
}

}  // namespace
}  // namespace Kelvo3D::Cloud
