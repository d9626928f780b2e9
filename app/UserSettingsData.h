// The user settings of "TVO_User.settings" in the version folder: a small
// record the application data hub owns and the settings page edits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace AppCore {

struct UserSettingsData {
    int32_t Analytics = 1;          // stored only; read and written back
    int32_t Count = 0;              // number of program starts
    bool TemplateDisp = true;       // stored only
    int64_t ServerDefaultLimit = -1; // row limit of server previews; <= 0 none
    int32_t LineMode = -1;          // line method of GPU-drawn maps; -1 automatic

    // Replaces the whole record from folder / "TVO_User.settings" when the
    // file holds a "User" member; keys missing inside it take the defaults.
    // A missing file leaves the record as it is. A file that is not JSON
    // leaves it too, with an error line, and is copied to
    // "TVO_User.settings.bad" before a later write replaces it.
    void ReadFromDisk(const std::filesystem::path& folder);
    // Writes folder / "TVO_User.settings", replacing the file whole: a write
    // that fails (error line on standard output) leaves the old file.
    void WriteToDisk(const std::filesystem::path& folder) const;
    // The file's bytes: one line of JSON without blanks or line break.
    std::string ToJson() const;

    // The five keys, for the JSON writer and reader alike.
    template <class Archive>
    void serialize(Archive& a)
    {
        a.make_pair("Analytics", Analytics);
        a.make_pair("Count", Count);
        a.make_pair("TemplateDisp", TemplateDisp);
        a.make_pair("ServerDefaultLimit", ServerDefaultLimit);
        a.make_pair("LineMode", LineMode);
    }

    bool operator==(const UserSettingsData&) const = default;
};

} // namespace AppCore
