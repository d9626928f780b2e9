// The run-status file "TVO.stat" and the GPU calibration file
// "TVO.GPUcalibration": small one-line JSON objects in the user folders.
#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"
#include "core/system/LogManager.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace AppCore {

namespace {

bool Exists(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

void AppDataIO::WriteStatLine(const std::string& project, int32_t status, bool unsaved)
{
    std::ofstream out(UserFolder / "TVO.stat", std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    JsonWriter writer(out);
    writer.make_pair("Project", project);
    writer.make_pair("Status", status);
    writer.make_pair("Unsaved", unsaved);
    writer.make_pair("DebugMode", DebugMode);
}

void AppDataIO::WriteStatFile(int32_t status)
{
    WriteStatLine(Project->ProjectFolder(), status, Project->HasUnsavedChanges());
    m_statWritten = true;
    if (status == 0)
        LogManager::Global << "Closed Tarvo " + SavedSettings.Version;
}

void AppDataIO::WriteStatOfProjectLeft(const std::string& project, bool unsaved)
{
    WriteStatLine(project, 1, unsaved);
    m_statWritten = true;
}

void AppDataIO::WriteStatOfFailedStart()
{
    // The user never saw this start's project, so it is not one to recover;
    // the last run's project, if it was still on offer, stays on offer. A
    // start that ended before it wrote a status leaves the file as it was.
    if (!m_statWritten)
        return;
    if (CrashRecovery && !CrashProject.empty())
        WriteStatLine(CrashProject, 1, CrashUnsaved);
    else
        WriteStatLine(Project->ProjectFolder(), 0, false);
}

void AppDataIO::ReadStatFile(std::string& project, int32_t& status, bool& unsaved)
{
    const std::filesystem::path path = UserFolder / "TVO.stat";
    if (!Exists(path)) {
        project.clear();
        status = 0;
        return;
    }
    JsonReader reader(path.string());
    if (!reader.valid) {
        Report::Error(PrintfText("[ERROR] ReadStatFile - %s", simdjson::error_message(reader.error)));
        return;
    }
    reader.make_pair("Project", project);
    reader.make_pair("Status", status);
    reader.make_pair("Unsaved", unsaved);
    reader.make_pair("DebugMode", DebugMode);
    // The setting can only turn the traces on: TARVO_DEBUG may have already.
    if (DebugMode != 0)
        SetDebugTraces(true);
}

void AppDataIO::CheckStat()
{
    std::string project;
    int32_t status = 0;
    bool unsaved = false;
    ReadStatFile(project, status, unsaved);
    if (status != 0 && UserSettings.Count > 0 && !project.empty() && Exists(project)) {
        CrashRecovery = true;
        CrashProject = project;
        CrashUnsaved = unsaved;
    }
}

void AppDataIO::WriteCalibrationFile(const std::vector<std::string>& names, const std::vector<uint32_t>& values,
                                     const std::string& deviceName, uint32_t driverVersion, int32_t deviceLost)
{
    std::ofstream out(VersionFolder / "TVO.GPUcalibration", std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    JsonWriter writer(out);
    writer.make_pair("GPU Device Name", deviceName);
    writer.make_pair("GPU Driver Version", driverVersion);
    writer.make_pair("GPU Device Lost", deviceLost);
    // A name without a value is written as 0 rather than reading past the list.
    for (size_t i = 0; i < names.size(); ++i)
        writer.make_pair(names[i].c_str(), i < values.size() ? values[i] : 0u);
}

bool AppDataIO::ReadCalibrationFile(const std::vector<std::string>& names, std::vector<uint32_t>& values,
                                    std::string& deviceName, uint32_t& driverVersion, int32_t& deviceLost)
{
    values.resize(names.size(), 0);
    const std::filesystem::path path = VersionFolder / "TVO.GPUcalibration";
    if (!Exists(path))
        return false;
    JsonReader reader(path.string());
    if (!reader.valid) {
        Report::Error(PrintfText("[ERROR] ReadCalibrationFile - %s", simdjson::error_message(reader.error)));
        return false;
    }
    // Unsigned values are read whole and kept to their 32 bits.
    unsigned long wide = 0;
    reader.make_pair("GPU Device Name", deviceName);
    if (reader.make_pair("GPU Driver Version", wide))
        driverVersion = static_cast<uint32_t>(wide);
    reader.make_pair("GPU Device Lost", deviceLost);
    for (size_t i = 0; i < names.size(); ++i)
        if (reader.make_pair(names[i].c_str(), wide))
            values[i] = static_cast<uint32_t>(wide);
    return true;
}

} // namespace AppCore
