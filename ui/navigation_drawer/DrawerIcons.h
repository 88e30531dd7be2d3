#pragma once
// The side menus' icons, drawn by the product itself and stored among the resources under
// "Icons/" + their id (Save, Home, Collaboration, Upload, Import, Key, feedback_icon, Mail, Shield),
// plus the default avatar figure ("Icons/avatar-default") and the account badge
// ("Icons/avatar-badge"). Registering again replaces them.

namespace Kelvo3D::UI {

void RegisterDrawerIcons();

}  // namespace Kelvo3D::UI
