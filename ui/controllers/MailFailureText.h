#pragma once
// A mail layer's reason ("mail: the relay refused ...") as a sentence a dialog can show
// ("The relay refused ...."), cut to a length that fits its body.

#include <string>

namespace Kelvo3D::UI {

std::string MailFailureSentence(std::string error);

}  // namespace Kelvo3D::UI
