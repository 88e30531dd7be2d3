#pragma once
// The desktop's stand-in for a phone's gallery picker: a card listing the pictures of the user's
// picture folder. A tap on one raises OnPicked with its path; Cancel or a tap beside the card
// raises OnCancelled. Either hides the card.
//
// A window resource ("AvatarPickerView"). Widget paths below it:
//   AvatarPickerView/Backdrop
//   AvatarPickerView/Card/TxtTitle                   "Select a PNG image"
//   AvatarPickerView/Card/TxtFolder                  the folder listed
//   AvatarPickerView/Card/List/Viewport/Content/Item[i]   one per picture, by name
//   AvatarPickerView/Card/TxtEmpty                   shown when the folder holds none
//   AvatarPickerView/Card/BtnCancel

#include <filesystem>
#include <vector>

#include "platform/events/Event.h"
#include "platform/host/Ref.h"
#include "ui/windows/PanelBase.h"
#include "ui/windows/UiManager.h"

namespace Kelvo3D::Platform {
class Button;
class ScrollRect;
class Text;
}  // namespace Kelvo3D::Platform

namespace Kelvo3D::UI {

class AvatarPickerView : public PanelBase {
public:
    static constexpr const char* RESOURCE = "AvatarPickerView";
    static constexpr const char* TITLE = "Select a PNG image";

    Platform::Event<const std::filesystem::path&> OnPicked;
    Platform::Event<> OnCancelled;

    void Show(const std::filesystem::path& folder, std::vector<std::filesystem::path> files);
    const std::vector<std::filesystem::path>& Files() const { return _files; }

    void EnableRoot() override;
    void DisableRoot() override;

    Platform::Ref<Platform::ScrollRect> _list;
    Platform::Ref<Platform::Text> _txtFolder;
    Platform::Ref<Platform::SceneObject> _txtEmpty;
    Platform::Ref<Platform::SceneObject> _card;
    Platform::Ref<Platform::Button> _btnCancel;
    Platform::Ref<Platform::Button> _btnBackdrop;

protected:
    void OnUpdate() override;

private:
    void Pick(std::size_t index);
    void Cancel();

    std::vector<std::filesystem::path> _files;
    std::vector<Platform::ScopedSubscription> _subscriptions;
    int _laidOutLandscape = -1;
};

// Registers the "AvatarPickerView" resource.
void RegisterAvatarPickerViewResource();

}  // namespace Kelvo3D::UI
