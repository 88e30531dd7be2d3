#include "ui/controllers/SignedOutScreen.h"

#include "platform/ui/InputField.h"
#include "ui/auth/AuthViews.h"
#include "ui/auth/AuthWindow.h"
#include "ui/dashboard/DashboardView.h"
#include "ui/feedback/FeedbackView.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::UI {

void ForgetUserOnScreen() {
    auto& window = UiManager::Get<AuthWindowComponent::AuthWindow>();
    window.SignUp().ResetData();
    window.SignIn().SetEmail("");
    window.SignIn().SetPassword("");
    UiManager::Get<DashboardView>().SetActive(false);
    auto& feedback = UiManager::Get<FeedbackView>();
    feedback.SetActive(false);
    for (auto* field : {feedback._inptfldTitle.Get(), feedback._inptfldForm.Get()})
        if (field) field->SetText("");
}

}  // namespace Kelvo3D::UI
