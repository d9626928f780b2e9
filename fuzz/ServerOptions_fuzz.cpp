// libFuzzer target for the data server's settings file: the input is the
// file, read as the one --config names (first byte odd) or as the data
// folder's own "tarvo-server.conf". Whatever the bytes, reading ends with
// the options or a refusal that names the file; options that read are
// within the ranges the options state.
// Fuzz sources: dataserver wire media data core
#include "dataserver/serve/ServerMain.h"
#include "fuzz/ScratchFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_optionsFolder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_optionsFolder = fuzzsupport::MakeScratchFolder("options");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0 || size > 1 << 14)
        return 0;
    const bool chosen = data[0] & 1;
    const fs::path file = g_optionsFolder / (chosen ? "chosen.conf" : DataServer::kSettingsFile);
    fuzzsupport::WriteBytes(file, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const std::vector<std::string> arguments =
        chosen ? std::vector<std::string>{"--config", file.string()}
               : std::vector<std::string>{"--data", g_optionsFolder.string()};
    DataServer::ServerOptions options;
    std::string error;
    const bool read = DataServer::LoadOptions(arguments, options, error);
    if (!read) {
        // A refusal of the file says which file and why.
        if (error.empty())
            std::abort();
        return 0;
    }
    const long long signIn = std::chrono::milliseconds(options.listener.signInTime).count();
    if (signIn < 1 || signIn > 3'600'000 || options.listener.workers < 1 || options.listener.workers > 256 ||
        options.storeConnections < 1 || options.storeConnections > 1000 || options.server.limits.maxRows < 1 ||
        options.listener.certificateFile.empty() != options.listener.keyFile.empty())
        std::abort();
    return 0;
}
