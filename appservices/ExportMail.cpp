/*
 * Writes the meshes to a temporary OBJ file, starts the mail through EmailUtility, deletes the
 * file and only then waits for the relay's answer.
 */
#include "appservices/ExportMail.h"

#include <cstdio>

#include "export/ObjectExporter.h"

namespace Kelvo3D::AppServices {

// Day comes before month, and only the month is unpadded: 5 March 2024, 14:07:09 gives
// "2024-05-3--14-07-09", with tm_mon 2 becoming 3.
std::string ExportMail::ExportFileName(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char name[48];
    std::snprintf(name, sizeof name, "%04d-%02d-%d--%02d-%02d-%02d", local.tm_year + 1900, local.tm_mday,
                  local.tm_mon + 1, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

Platform::Task<MailOutcome> ExportMail::SendObjToEmail(std::string emailAddress,
                                                       std::vector<Platform::MeshFilter*> meshFilters,
                                                       MailSettings settings) {
    const std::filesystem::path path = Export::ObjectExporter::MeshesToFile(meshFilters, ExportFileName());
    // SendMail has read the file by the time it returns; the send goes on without it.
    auto sending = EmailUtility::SendMail(std::move(emailAddress), path, std::move(settings));
    Export::ObjectExporter::DeleteLocal(path);
    co_return co_await sending;
}

}  // namespace Kelvo3D::AppServices
