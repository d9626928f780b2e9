// Reading and writing "TVO_User.settings".
#include "app/UserSettingsData.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"
#include "core/system/ch_FileSystem.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <system_error>

namespace AppCore {

namespace {
const char* const kFileName = "TVO_User.settings";
const char* const kBadSuffix = ".bad";
}

std::string UserSettingsData::ToJson() const
{
    std::ostringstream out;
    {
        JsonWriter writer(out);
        UserSettingsData copy = *this;
        writer.make_pair("User", copy);
    }
    return out.str();
}

void UserSettingsData::ReadFromDisk(const std::filesystem::path& folder)
{
    try {
        const std::filesystem::path path = folder / kFileName;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return;
        JsonReader reader(path.string());
        if (!reader.valid) {
            // The next write replaces the file: keep what was there beside it
            // so that a damaged file can still be looked at or mended.
            std::filesystem::path kept = path;
            kept += kBadSuffix;
            std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, ec);
            Report::Error(PrintfText("[ERROR] Unable to read TVO_User.settings file - %s; the file was kept as %s", simdjson::error_message(reader.error), kept.filename().string().c_str()));
            return;
        }
        // A missing "User" leaves the record; a "User" of any kind replaces it.
        reader.make_pair("User", *this);
    } catch (const std::exception& e) {
        Report::Error(PrintfText("[ERROR] Unable to read TVO_User.settings file - %s", e.what()));
    }
}

void UserSettingsData::WriteToDisk(const std::filesystem::path& folder) const
{
    try {
        // Written beside the file and renamed over it: a failed write leaves
        // the previous file whole.
        std::string error;
        if (!FSWriteFileAtomically(folder / kFileName, ToJson(), error))
            Report::Error(PrintfText("[ERROR] Unable to write TVO_User.settings file - %s", error.c_str()));
    } catch (const std::exception& e) {
        Report::Error(PrintfText("[ERROR] Unable to write TVO_User.settings file - %s", e.what()));
    }
}

} // namespace AppCore
