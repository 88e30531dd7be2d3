#pragma once
// The work behind the designer menu's Export: the figures' meshes written as one OBJ file in the
// user's data folder, mailed to the address, and the file removed. The menu validates the
// address, shows the loading window and then tells the user what this answers: the relay's
// outcome, not a guess.

#include <ctime>
#include <string>
#include <vector>

#include "appservices/EmailUtility.h"
#include "platform/mesh/MeshFilter.h"
#include "platform/tasks/Task.h"

namespace Kelvo3D::AppServices {

class ExportMail {
public:
    // "yyyy-dd-M--HH-mm-ss" in local time: four-digit year, two-digit day, month without a
    // leading zero, two dashes, hours, minutes, seconds.
    static std::string ExportFileName(std::time_t time = std::time(nullptr));

    // The file is read into the message and deleted before the send starts, so nothing is left
    // behind whatever the relay does. A file that cannot be written throws (as ObjectExporter
    // does); every mail failure is the outcome.
    static Platform::Task<MailOutcome> SendObjToEmail(std::string emailAddress,
                                                      std::vector<Platform::MeshFilter*> meshFilters,
                                                      MailSettings settings = MailSettings::Configured());
};

}  // namespace Kelvo3D::AppServices
