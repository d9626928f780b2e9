// tarvo-server: the data server that ships with Tarvo. Its top: the engine's
// evaluator of published dashboards is installed before the server starts.
#include "dataserver/serve/ServerMain.h"
#include "serverengine/EngineEvaluator.h"

#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The evaluator's scratch folder is the process's own (the service runs
    // with a private temporary folder).
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    ServerEngine::EngineEvaluator evaluator((ec ? std::filesystem::path("/tmp") : temporary) /
                                            ("tarvo-server-" + std::to_string(::getpid())));
    DataServer::InstallDocumentEvaluator(&evaluator);
    const int code = DataServer::ServerMain(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                            ::isatty(STDOUT_FILENO) == 1);
    DataServer::InstallDocumentEvaluator(nullptr);
    return code;
}
