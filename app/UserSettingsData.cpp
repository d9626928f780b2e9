// Reading and writing "TVO_User.settings".
#include "app/UserSettingsData.h"

#include "core/JsonReader.h"
#include "core/JsonWriter.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace AppCore {

namespace {
const char* const kFileName = "TVO_User.settings";
}

void UserSettingsData::ReadFromDisk(const std::filesystem::path& folder)
{
    try {
        const std::filesystem::path path = folder / kFileName;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return;
        JsonReader reader(path.string());
        // A missing "User" leaves the record; a "User" of any kind replaces it.
        reader.make_pair("User", *this);
    } catch (const std::exception& e) {
        std::printf("[ERROR] Unable to read TVO_User.settings file - %s\n", e.what());
    }
}

void UserSettingsData::WriteToDisk(const std::filesystem::path& folder) const
{
    try {
        std::ofstream out(folder / kFileName, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        {
            JsonWriter writer(out);
            UserSettingsData copy = *this;
            writer.make_pair("User", copy);
        }
        out.close();
        if (!out)
            std::printf("[ERROR] Unable to write TVO_User.settings file - %s\n", "the file could not be written");
    } catch (const std::exception& e) {
        std::printf("[ERROR] Unable to write TVO_User.settings file - %s\n", e.what());
    }
}

} // namespace AppCore
