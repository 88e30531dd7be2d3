#pragma once
// The one failure type of the document layer: a container or JSON text that cannot be read, or a
// record that cannot be written faithfully. The message names the document kind, the place and
// what was wrong, e.g. "scene document: entry x.json inflates past 256 MiB".

#include <stdexcept>
#include <string>

namespace Kelvo3D::Document {

class DocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Kelvo3D::Document
