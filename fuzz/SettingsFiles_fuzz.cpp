// libFuzzer target for the program's stored settings in the user folders:
// the first byte picks the file the rest of the input becomes (0 the run
// status "TVO.stat", 1 the user settings "TVO_User.settings", 2 the GPU
// calibration "TVO.GPUcalibration", 3 the server preferences "Default.theme"
// as its bytes, 4 the same with the rest enciphered under the preferences
// key as the program writes it), read by the hub as a start reads it. What
// was read, written again, must read back the same.
// Fuzz sources: app ui gpu data core
#include "app/user_AppDataIO.h"
#include "core/basics/chacha20.h"
#include "fuzz/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

AppCore::AppDataIO* g_hub = nullptr;
const char kFuzzKey[] = "the key of the fuzzed preferences";

// The preferences file of a stream as the program writes it: "TvN1", the
// nonce, then the stream enciphered under the key.
std::string SettingsFuzzEncipher(const std::string& plain)
{
    unsigned char key[256] = {};
    std::memcpy(key, kFuzzKey, sizeof kFuzzKey - 1);
    const uint64_t nonce = 0x0123456789abcdefull;
    ChaCha20 cipher;
    cipher.SetKey(key, sizeof key);
    cipher.SetIV(nonce);
    std::string out = "TvN1";
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>(nonce >> (8 * i));
    std::string body(plain.size(), '\0');
    cipher.Crypt(reinterpret_cast<const unsigned char*>(plain.data()), reinterpret_cast<unsigned char*>(body.data()),
                 plain.size());
    return out + body;
}

void SettingsFuzzStatus(AppCore::AppDataIO& hub)
{
    std::string project = "before";
    int32_t status = 7;
    bool unsaved = false;
    hub.ReadStatFile(project, status, unsaved);
    hub.CrashRecovery = false;
    hub.CheckStat();
}

void SettingsFuzzUser(AppCore::AppDataIO& hub)
{
    AppCore::UserSettingsData read;
    read.ReadFromDisk(hub.VersionFolder);
    read.WriteToDisk(hub.VersionFolder);
    AppCore::UserSettingsData again;
    again.Count = -5; // a record the file replaces whole
    again.ReadFromDisk(hub.VersionFolder);
    if (!(again == read))
        std::abort();
}

void SettingsFuzzCalibration(AppCore::AppDataIO& hub)
{
    const std::vector<std::string> names = {"SortBlock", "ScanBlock", "Subgroup"};
    std::vector<uint32_t> values;
    std::string device;
    uint32_t driver = 0;
    int32_t lost = 0;
    if (!hub.ReadCalibrationFile(names, values, device, driver, lost))
        return;
    if (values.size() != names.size())
        std::abort();
    hub.WriteCalibrationFile(names, values, device, driver, lost);
    std::vector<uint32_t> valuesAgain;
    std::string deviceAgain;
    uint32_t driverAgain = 0;
    int32_t lostAgain = 0;
    if (!hub.ReadCalibrationFile(names, valuesAgain, deviceAgain, driverAgain, lostAgain) || valuesAgain != values ||
        deviceAgain != device || driverAgain != driver || lostAgain != lost)
        std::abort();
}

void SettingsFuzzPreferences(AppCore::AppDataIO& hub)
{
    hub.ServerHost.clear();
    hub.ServerPort = 0;
    hub.ServerState = 0;
    hub.CheckPStat();
    hub.InitServerConfig();
    if (hub.ServerHost.empty())
        std::abort(); // the default server is offered at the least
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::MakeScratchHome("settings");
    ::unsetenv("TARVO_SERVER_ADDRESS");
    g_hub = new AppCore::AppDataIO("tarvo");
    g_hub->PreferencesKey = kFuzzKey;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    AppCore::AppDataIO& hub = *g_hub;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // Each file where the hub keeps it, and how a start reads it.
    const struct {
        fs::path file;
        bool encipher;
        void (*read)(AppCore::AppDataIO&);
    } files[] = {
        {hub.UserFolder / "TVO.stat", false, SettingsFuzzStatus},
        {hub.VersionFolder / "TVO_User.settings", false, SettingsFuzzUser},
        {hub.VersionFolder / "TVO.GPUcalibration", false, SettingsFuzzCalibration},
        {hub.UserFolder / "Default.theme", false, SettingsFuzzPreferences},
        {hub.UserFolder / "Default.theme", true, SettingsFuzzPreferences},
    };
    const auto& chosen = files[data[0] % std::size(files)];
    fuzzsupport::WriteBytes(chosen.file, chosen.encipher ? SettingsFuzzEncipher(rest) : rest);
    chosen.read(hub);
    // A damaged user settings file is kept beside it: not the next input's.
    std::error_code ec;
    fs::remove(hub.VersionFolder / "TVO_User.settings.bad", ec);
    return 0;
}
